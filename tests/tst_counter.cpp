// The counter's screen, driven by real key events: scans, keys, payment, refusals; on both engines.
#include "LedgerFixture.h"

#include "catalog/CTermDlg.h"
#include "config/GbkText.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/PrintDialogs.h"
#include "counter/CCheckoutDlg.h"
#include "counter/CCloseShiftDlg.h"
#include "counter/CPaymentDlg.h"
#include "counter/CReprintDlg.h"
#include "counter/CReturnDlg.h"
#include "counter/CShiftHistoryDlg.h"
#include "counter/CShiftReportDlg.h"
#include "counter/ReceiptPrinter.h"
#include "counter/ScannerInput.h"
#include "counter/ThisTill.h"
#include "db/BookDatabase.h"
#include "export/ReceiptLayout.h"
#include "ledger/RecordOperations.h"
#include "ledger/ShiftOperations.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "state/AppState.h"
#include "state/Clock.h"
#include "users/CConfirmPasswordDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{
// A book with three products (one under a retail barcode), a stock of 10 可乐 and 2 咖啡, and its window
// logged in as `user` (admin, or 李四 a 销售员) on the sale list.
struct Shop {
    explicit Shop(const char* user = "admin")
    {
        fixture.addUser("李四", "销售员", "");
        Clock::setNowForTesting(QDateTime(QDate(2026, 3, 15), QTime(14, 30)));
        for (const char* entry : {"6901234567892--可乐", "A01--咖啡", "茶"}) {
            fixture.exec("insert into GOODS_ITEMS (items) values (?)", {QString::fromUtf8(entry)});
        }
        fixture.exec("insert into ADDRESS (name) values ('赵六')");
        fixture.addRecord(true, "2026-03-01 09:00:00", "可乐", 10, 25, "已付", "2.50");
        fixture.addRecord(true, "2026-03-01 09:00:00", "咖啡", 2, 16, "已付", "8");
        fixture.exec("insert into table2 (row1, row2, row3, row4) values ('可乐', '2.50', '3.50', '')");
        fixture.exec("insert into table2 (row1, row2, row3, row4) values ('咖啡', '8', '12', '')");
        window = std::make_unique<CLedgerDlg>();
        window->resize(1200, 800);
        window->show();
        logIn(*window, user, "");
        window->m_nDisplayRange = RangeAll;
        window->ShowSales();
        checkout = std::make_unique<CCheckoutDlg>(window.get());
        checkout->show();
        checkout->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(checkout.get()));
        MessageBox::takeShown();
    }
    ~Shop() { Clock::setNowForTesting(QDateTime()); }
    int count(const QString& sql) { return fixture.scalar(sql).toInt(); }
    // Types `text` and Enter into `target`, `delayMs` between the keys, and lets held keys go.
    void type(QWidget* target, const QString& text, int delayMs = 0)
    {
        target->setFocus();
        for (const QChar c : text) {
            if (delayMs > 0) {
                QTest::qWait(delayMs);
            }
            // Characters beyond ASCII come as a keyboard or an input method gives them: text of no key.
            QTest::sendKeyEvent(QTest::Click,
                                target,
                                c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown,
                                QString(c),
                                Qt::NoModifier);
        }
        QTest::keyClick(target, Qt::Key_Return, Qt::NoModifier, delayMs);
        QTest::qWait(ScannerInput::BurstGapMs * 3);
    }
    QStringList basketLines()
    {
        QStringList lines;
        for (const BasketLine& line : checkout->basket().lines) {
            lines.append(QString("%1 %2").arg(line.entry).arg(line.quantity));
        }
        return lines;
    }

    LedgerFixture fixture;
    std::unique_ptr<CLedgerDlg> window;
    std::unique_ptr<CCheckoutDlg> checkout;
};
} // namespace

class TestCounter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { MessageBox::enableTestMode(true); }
    void codesFindProducts_data();
    void codesFindProducts();
    void unknownCodeMayBeAddedByAnAdministrator_data();
    void unknownCodeMayBeAddedByAnAdministrator();
    void scansLandInTheBasketWhereverTheFocusIs_data();
    void scansLandInTheBasketWhereverTheFocusIs();
    void sellFromTheKeyboard();
    void stockShortRefusesTheWholeBasket();
    void receiptReachesANetworkPrinter();
    void printerThatRefusesLeavesTheSaleSaved();
    void receiptAsAPdfAtThePapersWidth_data();
    void receiptAsAPdfAtThePapersWidth();
    void returnAgainstAReceipt();
    void returnGoesBackTheWayItWasPaid();
    void typedInputIsRefusedNotCorrected_data();
    void typedInputIsRefusedNotCorrected();
    void shiftFromOpenToClose();
};

void TestCounter::codesFindProducts_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message"); // the start of the one message, or empty
    QTest::newRow("barcode") << QStringList{"6901234567892"} << QStringList{"6901234567892--可乐 100"} << "";
    QTest::newRow("again adds one") << QStringList{"6901234567892", "6901234567892"}
                                    << QStringList{"6901234567892--可乐 200"} << "";
    QTest::newRow("shop code and name") << QStringList{"A01", "茶", "可乐"}
                                        << QStringList{"A01--咖啡 100", "茶 100", "6901234567892--可乐 100"} << "";
    QTest::newRow("check digit wrong") << QStringList{"6901234567893"} << QStringList{}
                                       << "条码 6901234567893 的校验位不对";
}

void TestCounter::codesFindProducts()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    Shop shop;
    for (const QString& code : typed) {
        shop.type(shop.checkout->m_codeEdit, code);
    }
    QCOMPARE(shop.basketLines(), lines);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QVERIFY2(shown.first().text.startsWith(message), qPrintable(shown.first().text));
    }
    QVERIFY(shop.checkout->m_codeEdit->hasFocus());
    QVERIFY(shop.checkout->m_codeEdit->text().isEmpty());
}

void TestCounter::unknownCodeMayBeAddedByAnAdministrator_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("agree"); // to add the product
    QTest::addColumn<QStringList>("basket");
    QTest::addColumn<QString>("told"); // the start of what the cashier is told
    QTest::newRow("admin adds a scanned code")
        << "admin"
        << "4006381333931" << true << QStringList{"4006381333931--饼干 100"}
        << "没有找到代码或名称为“4006381333931”的商品。\n\n要把它登记为新商品吗？";
    QTest::newRow("admin adds a typed name") << "admin"
                                             << "饼干" << true << QStringList{"X9--饼干 100"}
                                             << "没有找到代码或名称为“饼干”的商品。\n\n要把它登记为新商品吗？";
    QTest::newRow("admin declines") << "admin"
                                    << "4006381333931" << false << QStringList{}
                                    << "没有找到代码或名称为“4006381333931”的商品。\n\n要把它登记为新商品吗？";
    QTest::newRow("销售员 is only told") << "李四"
                                         << "4006381333931" << true << QStringList{}
                                         << "没有找到代码或名称为“4006381333931”的商品。\n商品要先由管理员";
}

// A code the catalogue does not hold: an administrator may add the product there and then (the code or
// the name filled in as read), and the line is added at the sale price given; anyone else is told whom
// to ask.
void TestCounter::unknownCodeMayBeAddedByAnAdministrator()
{
    QFETCH(QString, user);
    QFETCH(QString, typed);
    QFETCH(bool, agree);
    QFETCH(QStringList, basket);
    QFETCH(QString, told);
    Shop shop(qPrintable(user));
    MessageBox::setNextAnswer(agree ? MessageBox::Yes : MessageBox::No);
    bool asked = false;
    whenShown<CTermDlg>(
        [&](CTermDlg* product) {
            if (product->m_codeEdit->text().isEmpty()) {
                product->m_codeEdit->setText("X9");
            }
            if (product->m_contentEdit->text().isEmpty()) {
                product->m_contentEdit->setText("饼干");
            }
            product->m_salePriceEdit->setText("6");
            QTest::mouseClick(product->m_saveButton, Qt::LeftButton);
        },
        &asked);
    shop.checkout->AddCode(typed);
    QCOMPARE(asked, agree && user == "admin");
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QVERIFY(!shown.isEmpty());
    QVERIFY2(shown.first().text.startsWith(told), qPrintable(shown.first().text));
    QCOMPARE(shop.basketLines(), basket);
    if (!basket.isEmpty()) {
        QCOMPARE(shop.checkout->basket().lines.first().price, 600);
        QCOMPARE(shop.count("select count(*) from GOODS_ITEMS"), 4);
        shop.type(shop.checkout->m_codeEdit, basket.first().section("--", 0, 0)); // found from now on
        QCOMPARE(shop.checkout->basket().lines.first().quantity, 200);
    }
}

void TestCounter::scansLandInTheBasketWhereverTheFocusIs_data()
{
    QTest::addColumn<bool>("customerFocused");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("scanned");
    QTest::newRow("scanner, code field") << false << 0 << true;
    QTest::newRow("scanner, customer field") << true << 0 << true;
    QTest::newRow("by hand, customer field") << true << 120 << false;
}

// A burst of keys a few milliseconds apart is a scan, whichever field has the focus; the same keys typed
// by hand stay in the field they were typed into.
void TestCounter::scansLandInTheBasketWhereverTheFocusIs()
{
    QFETCH(bool, customerFocused);
    QFETCH(int, delayMs);
    QFETCH(bool, scanned);
    Shop shop;
    QLineEdit* customer = shop.checkout->m_customerCombo->lineEdit();
    shop.type(customerFocused ? static_cast<QWidget*>(customer) : shop.checkout->m_codeEdit, "A01", delayMs);
    QCOMPARE(shop.basketLines(), scanned ? QStringList{"A01--咖啡 100"} : QStringList{});
    QCOMPARE(customer->text(), customerFocused && !scanned ? QString("A01") : QString());
    QVERIFY(MessageBox::takeShown().isEmpty());
}

// Scan, change a quantity, give a discount on the whole sale, take cash and give change: the basket
// becomes sale records of one receipt, and the window's counters follow.
void TestCounter::sellFromTheKeyboard()
{
    Shop shop;
    const QString before = shop.window->m_strSaleCount;
    shop.type(shop.checkout->m_codeEdit, "6901234567892");
    shop.type(shop.checkout->m_codeEdit, "A01");
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_Up);
    MessageBox::setNextText("3");
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F2); // 可乐 × 3: 10.50
    MessageBox::setNextText("10%");
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F5); // 22.50 less 2.25
    QCOMPARE(shop.checkout->m_totalLabel->text(), QString("合计 ¥ 20.25"));
    bool paid = false;
    whenShown<CPaymentDlg>(
        [](CPaymentDlg* payment) {
            payment->m_cashEdit->selectAll();
            QTest::keyClicks(payment->m_cashEdit, "50");
            QCOMPARE(payment->m_changeLabel->text(), QString("找零：¥ 29.75"));
            QTest::keyClick(payment->m_cashEdit, Qt::Key_Return);
        },
        &paid);
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_Return); // Enter on the empty field pays
    QVERIFY(paid);
    QStringList asked;
    for (const MessageBox::Shown& shown : MessageBox::takeShown()) {
        asked.append(shown.text);
    }
    QCOMPARE(asked, (QStringList{"数量：", "整单优惠：输入金额（元），或百分比（如 10%）："})); // and no message

    QCOMPARE(shop.fixture.texts("select name from SALE_OUT order by id"), (QStringList{"可乐", "咖啡"}));
    QCOMPARE(shop.fixture.scalar("select number from SALE_OUT where name = '可乐'").toDouble(), 3.0);
    // Each line's amount less its share of the discount, to the fen; together the receipt's total.
    QCOMPARE(shop.fixture.scalar("select money from SALE_OUT where name = '可乐'").toDouble(), 9.45);
    QCOMPARE(shop.fixture.scalar("select money from SALE_OUT where name = '咖啡'").toDouble(), 10.80);
    QCOMPARE(shop.count("select total from RECEIPT"), 2025);
    QCOMPARE(shop.count("select change_given from RECEIPT"), 2975);
    QVERIFY(shop.checkout->basket().isEmpty());
    QVERIFY(shop.checkout->m_lastSaleLabel->text().contains("收据 1 号"));
    QCOMPARE(shop.window->m_strSaleCount.toInt(), before.toInt() + 2);
    // The sale list took the records in as a fill shows them.
    const auto listed = [&] {
        QStringList rows;
        for (int row = 0; row < shop.window->m_recordList->GetItemCount(); ++row) {
            QStringList cells;
            for (int column = 1; column <= 10; ++column) {
                cells.append(shop.window->m_recordList->GetItemText(row, column));
            }
            rows.append(cells.join('|'));
        }
        return rows;
    };
    const QStringList followed = listed();
    const QString summary = shop.window->m_strSummary;
    QCOMPARE(followed.size(), 2);
    shop.window->FillSaleList();
    QCOMPARE(listed(), followed);
    QCOMPARE(shop.window->m_strSummary, summary);
}

void TestCounter::stockShortRefusesTheWholeBasket()
{
    Shop shop;
    shop.type(shop.checkout->m_codeEdit, "6901234567892");
    for (int i = 0; i < 3; ++i) {
        shop.type(shop.checkout->m_codeEdit, "A01"); // 3 of a stock of 2
    }
    whenShown<CPaymentDlg>([](CPaymentDlg* payment) { payment->Confirm(); });
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F12);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(
        shown.first().text,
        QString("以下商品的库存不够，这笔销售没有保存：\n第 2 行 A01--咖啡（数量 3.00）\n\n请修改数量，或先进货。"));
    QCOMPARE(shop.count("select count(*) from SALE_OUT"), 0);
    QCOMPARE(shop.basketLines(), (QStringList{"6901234567892--可乐 100", "A01--咖啡 300"}));
}

namespace
{
// What a receipt printer makes of ESC/POS bytes: the text lines (GB18030), whether the paper was cut and
// the drawer opened. Unknown commands fail the decoding.
struct Decoded {
    QStringList lines;
    bool chineseMode = false;
    bool cut = false;
    bool drawer = false;
    bool ok = true;
};

Decoded decodeEscPos(const QByteArray& bytes)
{
    Decoded decoded;
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\x1b' && i + 1 < bytes.size()) {
            const char command = bytes.at(i + 1);
            if (command == '@') {
                i += 1;
            } else if (command == 'd') {
                i += 2;
            } else if (command == 'p') {
                decoded.drawer = true;
                i += 4;
            } else {
                decoded.ok = false;
            }
        } else if (c == '\x1c' && i + 1 < bytes.size() && bytes.at(i + 1) == '&') {
            decoded.chineseMode = true;
            i += 1;
        } else if (c == '\x1d' && i + 1 < bytes.size() && bytes.at(i + 1) == 'V') {
            decoded.cut = true;
            i += 3;
        } else if (c == '\n') {
            decoded.lines.append(GbkText::decode(line));
            line.clear();
        } else {
            line += c;
        }
    }
    return decoded;
}

// The bytes of the next connection the printer gets, until the sender closes it; empty when none comes.
QByteArray receivedBy(QTcpServer& printer)
{
    if (!printer.waitForNewConnection(5000)) {
        return {};
    }
    QTcpSocket* connection = printer.nextPendingConnection();
    QByteArray bytes = connection->readAll();
    while (connection->state() == QAbstractSocket::ConnectedState && connection->waitForReadyRead(1000)) {
        bytes += connection->readAll();
    }
    return bytes;
}

// Sells one 可乐 for 5.00 cash through the screen.
void sellOne(Shop& shop)
{
    shop.type(shop.checkout->m_codeEdit, "6901234567892");
    whenShown<CPaymentDlg>([](CPaymentDlg* payment) {
        payment->m_cashEdit->setText("5");
        payment->Confirm();
    });
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F12);
}
} // namespace

// The receipt goes to a network printer as ESC/POS: Chinese mode, the shop, the lines, total, cash and
// change in GB18030, the paper cut and the drawer opened for cash.
void TestCounter::receiptReachesANetworkPrinter()
{
    Shop shop;
    QTcpServer printer;
    QVERIFY(printer.listen(QHostAddress::LocalHost));
    ReceiptPrinterSettings settings;
    settings.kind = ReceiptPrinterSettings::Network;
    settings.target = QString("127.0.0.1:%1").arg(printer.serverPort());
    settings.shopName = "美佳便利店";
    QString error;
    QVERIFY(settings.save(&error));
    sellOne(shop);
    QVERIFY(MessageBox::takeShown().isEmpty());
    const Decoded receipt = decodeEscPos(receivedBy(printer));
    QVERIFY(receipt.ok);
    QVERIFY(receipt.chineseMode);
    QVERIFY(receipt.cut);
    QVERIFY(receipt.drawer);
    QCOMPARE(receipt.lines.first(), QString(11, ' ') + "美佳便利店"); // centred on 32 columns
    QVERIFY(receipt.lines.contains("  1.00 × 3.50" + QString(14, ' ') + "3.50")); // × is double width
    QVERIFY(receipt.lines.contains("合计" + QString(24, ' ') + "3.50"));
    QVERIFY(receipt.lines.contains("找零" + QString(24, ' ') + "1.50"));
    for (const QString& line : receipt.lines) {
        QVERIFY2(ReceiptLayout::columnsOf(line) <= ReceiptLayout::NarrowColumns, qPrintable(line));
    }
    for (const QString& line : {QString("收据号：1"), QString("可乐")}) {
        QVERIFY2(receipt.lines.contains(line), qPrintable(line));
    }

    // F7 lists the day's receipts, the latest chosen: Enter prints it again from the book, marked as a
    // copy, without opening the drawer. PgUp shows the day before, which has none.
    QStringList listed;
    int dayBefore = -1;
    whenShown<CReprintDlg>([&](CReprintDlg* reprint) {
        for (int row = 0; row < reprint->m_receiptView->model()->rowCount(); ++row) {
            listed.append(reprint->m_receiptView->model()->index(row, 0).data().toString() + ' '
                          + reprint->m_receiptView->model()->index(row, 1).data().toString());
        }
        QTest::keyClick(reprint->m_numberEdit, Qt::Key_Return);
        QTest::keyClick(reprint->m_numberEdit, Qt::Key_PageUp);
        dayBefore = reprint->m_receiptView->model()->rowCount();
        QCOMPARE(reprint->m_dateEdit->date(), QDate(2026, 3, 14));
        reprint->reject();
    });
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F7);
    QCOMPARE(listed, QStringList{"1 14:30:00"});
    QCOMPARE(dayBefore, 0);
    const Decoded copy = decodeEscPos(receivedBy(printer));
    QVERIFY(copy.ok && copy.cut && !copy.drawer);
    QVERIFY(copy.lines.contains(QString(14, ' ') + "重印"));
    QVERIFY(copy.lines.contains("合计" + QString(24, ' ') + "3.50"));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

// A printer that is off: the cashier is told, and the sale stays saved.
void TestCounter::printerThatRefusesLeavesTheSaleSaved()
{
    Shop shop;
    quint16 port = 0;
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    ReceiptPrinterSettings settings;
    settings.kind = ReceiptPrinterSettings::Network;
    settings.target = QString("127.0.0.1:%1").arg(port);
    QString error;
    QVERIFY(settings.save(&error));
    sellOne(shop);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.startsWith(QString("收据没有打印出来：连接不上网络打印机 127.0.0.1:%1").arg(port)),
             qPrintable(shown.first().text));
    QVERIFY(shown.first().text.contains("这笔销售已经保存（收据 1 号）"));
    QCOMPARE(shop.count("select count(*) from SALE_OUT"), 1);
    QVERIFY(shop.checkout->basket().isEmpty());
}

void TestCounter::receiptAsAPdfAtThePapersWidth_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("pageWidth"); // points, as pdfinfo gives it
    QTest::newRow("58 mm") << 32 << "164";
    QTest::newRow("80 mm") << 48 << "227";
}

// Through Qt's page printing the receipt is a page of the paper's width, the same lines in the same
// columns as on the roll; here a PDF per receipt in a folder.
void TestCounter::receiptAsAPdfAtThePapersWidth()
{
    QFETCH(int, columns);
    QFETCH(QString, pageWidth);
    Shop shop;
    QTemporaryDir folder;
    ReceiptPrinterSettings settings;
    settings.kind = ReceiptPrinterSettings::PdfFolder;
    settings.target = folder.path();
    settings.columns = columns;
    settings.shopName = "美佳便利店";
    QString error;
    QVERIFY(settings.save(&error));
    sellOne(shop);
    QVERIFY(MessageBox::takeShown().isEmpty());
    const QString path = folder.filePath("收据-1.pdf");
    QVERIFY(QFile::exists(path));
    QProcess info;
    info.start("pdfinfo", {path});
    QVERIFY(info.waitForFinished());
    const QString pageInfo = info.readAllStandardOutput();
    QVERIFY2(pageInfo.contains(QRegularExpression("Page size: +" + pageWidth + " x")), qPrintable(pageInfo));
    QProcess text;
    text.start("pdftotext", {"-layout", path, "-"});
    QVERIFY(text.waitForFinished());
    QStringList read = QString::fromUtf8(text.readAllStandardOutput()).split('\n');
    for (QString& line : read) {
        line = line.simplified();
    }
    for (const char* line : {"美佳便利店", "收据号：1", "可乐", "合计 3.50", "找零 1.50"}) {
        QVERIFY2(read.contains(line), qPrintable(line + ("\n" + read.join('\n'))));
    }
}

// F8 on the counter: the receipt found by its number, a quantity chosen with F2, F12 refunds it; a second
// return of the same units is refused.
void TestCounter::returnAgainstAReceipt()
{
    Shop shop;
    sellOne(shop);
    MessageBox::takeShown();
    bool shown = false;
    QStringList messages;
    whenShown<CReturnDlg>(
        [&](CReturnDlg* returns) {
            QTest::keyClicks(returns->m_numberEdit, "1");
            QTest::keyClick(returns->m_numberEdit, Qt::Key_Return);
            QCOMPARE(returns->receipt().lines.size(), 1);
            MessageBox::setNextText("1");
            QTest::keyClick(returns->m_numberEdit, Qt::Key_F2);
            QTest::keyClick(returns->m_numberEdit, Qt::Key_F12);
            MessageBox::setNextText("1");
            QTest::keyClick(returns->m_numberEdit, Qt::Key_F2); // nothing left to return
            QTest::keyClick(returns->m_numberEdit, Qt::Key_Return); // the receipt looked up again
            QTest::keyClick(returns->m_numberEdit, Qt::Key_F12);
            for (const MessageBox::Shown& message : MessageBox::takeShown()) {
                messages.append(message.text);
            }
            returns->reject();
        },
        &shown);
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F8);
    QVERIFY(shown);
    QCOMPARE(messages,
             (QStringList{"退货数量（最多 1.00）：",
                          "退货完成：退款 ¥ 3.50（现金），退货收据 2 号。",
                          "退货数量（最多 0.00）：",
                          "退货数量要在 0 到 0.00 之间。",
                          "收据 1 号的商品已经全部退过了，没有可以再退的。",
                          "收据 1 号的商品已经全部退过了，没有可以再退的。"}));
    QCOMPARE(shop.fixture.scalar("select number from SALE_OUT where number < 0").toDouble(), -1.0);
    QCOMPARE(shop.fixture.scalar("select remark from SALE_OUT where number < 0").toString(),
             QString("退货（收据 1 号）"));
}

// A card sale's return goes back to the card and leaves the drawer's cash alone; a sale paid in a mix asks
// how to pay back.
void TestCounter::returnGoesBackTheWayItWasPaid()
{
    Shop shop;
    const auto sell = [&](const char* cash, const char* card) {
        shop.type(shop.checkout->m_codeEdit, "6901234567892");
        whenShown<CPaymentDlg>([cash, card](CPaymentDlg* payment) {
            payment->m_cashEdit->setText(cash);
            payment->m_cardEdit->setText(card);
            payment->Confirm();
        });
        QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F12);
    };
    const auto returnOne = [&](const QString& receipt, const QString& way) {
        QStringList messages;
        whenShown<CReturnDlg>([&](CReturnDlg* returns) {
            QTest::keyClicks(returns->m_numberEdit, receipt);
            QTest::keyClick(returns->m_numberEdit, Qt::Key_Return);
            MessageBox::setNextText("1");
            QTest::keyClick(returns->m_numberEdit, Qt::Key_F2);
            if (!way.isEmpty()) {
                MessageBox::setNextText(way);
            }
            QTest::keyClick(returns->m_numberEdit, Qt::Key_F12);
            for (const MessageBox::Shown& message : MessageBox::takeShown()) {
                messages.append(message.text);
            }
            returns->reject();
        });
        QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F8);
        return messages;
    };
    sell("0", "3.50");
    sell("1", "2.50");
    MessageBox::takeShown();
    QCOMPARE(returnOne("1", QString()).value(1), QString("退货完成：退款 ¥ 3.50（退到卡上），退货收据 3 号。"));
    const QStringList mixed = returnOne("2", "扫码支付");
    QCOMPARE(mixed.value(1), QString("收据 2 号是混合付款的（现金 1.00，刷卡 2.50，扫码支付 0.00）。\n退款怎么退？"));
    QCOMPARE(mixed.value(2), QString("退货完成：退款 ¥ 3.50（扫码退回），退货收据 4 号。"));
    QCOMPARE(shop.fixture.texts("select cash || ' ' || card || ' ' || scan from RECEIPT where refund_of > 0 "
                                "order by number"),
             (QStringList{"0 -350 0", "0 0 -350"}));
    ShiftReport x;
    {
        BookConnection db;
        QVERIFY(OpenBookDatabase(&db, "mervalo"));
        QCOMPARE(ShiftOperations::readXReport(db.database(), ThisTill::name(), "2026-03-15 15:00:00", &x), QString());
    }
    QCOMPARE(x.expectedCash(), qint64(100)); // the cash of the mixed sale only
    QCOMPARE(x.cardRefunds, qint64(350));
    QCOMPARE(x.scanRefunds, qint64(350));
}

// What the cashier types is taken as typed or refused with a reason, never corrected without a word.
void TestCounter::typedInputIsRefusedNotCorrected_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("a price of three decimals") << int(Qt::Key_F3) << "1.234"
                                               << "“1.234”不是一个数，请输入数字，最多两位小数。";
    QTest::newRow("a discount beyond the line") << int(Qt::Key_F4) << "5"
                                                << "优惠 ¥ 5.00 超过了这一行的金额 ¥ 3.50。";
    QTest::newRow("a quantity of 0") << int(Qt::Key_F2) << "0"
                                     << "数量不能为 0。要去掉这一行，请按 Delete。";
    QTest::newRow("a quantity beyond the stock") << int(Qt::Key_F2) << "99999999"
                                                 << "库存不足：商品“可乐”只剩 10.00，不够销售 99999999.00。";
}

void TestCounter::typedInputIsRefusedNotCorrected()
{
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Shop shop;
    // Nothing in the basket: paying or changing a line says so.
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F12);
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key(key));
    QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).text, QString("购物篮是空的，请先扫描或输入商品。"));
    QCOMPARE(shown.at(1).text, QString("购物篮是空的，请先扫描或输入商品。"));

    shop.type(shop.checkout->m_codeEdit, "6901234567892");
    MessageBox::setNextText(typed);
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key(key));
    shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 2); // the question, then why the answer was refused
    QCOMPARE(shown.at(1).text, message);
    QCOMPARE(shop.basketLines(), QStringList{"6901234567892--可乐 100"});
    QCOMPARE(shop.checkout->basket().lines.first().price, qint64(350));
    QCOMPARE(shop.checkout->basket().lines.first().discount, qint64(0));
}

namespace
{
// Runs `act` on the first modal dialog of type D to appear while the test goes on (polled, so that a
// dialog opened after another one closes is caught too).
template <typename D>
void whenAppears(std::function<void(D*)> act)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start(10);
}
} // namespace

// A shift from the keyboard: the float when the screen opens, a sale, cash taken out with F6, the X
// report with F10, and F11 counting the drawer by notes; a difference beyond the limit wants an
// administrator (a 销售员's password does not do), and the Z report is kept in the book.
void TestCounter::shiftFromOpenToClose()
{
    Shop shop;
    MessageBox::setNextText("100");
    shop.checkout->EnsureShift();
    sellOne(shop); // 3.50, paid 5.00 in cash
    MessageBox::setNextText("-20");
    MessageBox::setNextText(" "); // no reason: nothing is recorded
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F6);
    QCOMPARE(MessageBox::takeShown().last().text, QString("请写明存入或取出的原因，没有记录这笔钱。"));
    MessageBox::setNextText("-20");
    MessageBox::setNextText("存银行");
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F6);
    QCOMPARE(shop.checkout->m_lastSaleLabel->text(), QString("已取出 ¥ 20.00"));

    QString xReport;
    whenAppears<CShiftReportDlg>([&](CShiftReportDlg* report) {
        xReport = report->m_textView->toPlainText();
        report->reject();
    });
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F10);
    QVERIFY2(xReport.contains(QRegularExpression("应有现金 +¥ 83.50")), qPrintable(xReport));
    QVERIFY(xReport.contains("X 报表（未日结）"));

    QStringList seen;
    QString zReport;
    whenAppears<CCloseShiftDlg>([&](CCloseShiftDlg* close) {
        // 50 + 20 + 10 + 3 × 1 元 = 83.00: five jiao short, beyond a limit of 0.20
        for (const auto& [note, count] : {std::pair{1, "1"}, {2, "1"}, {3, "1"}, {5, "3"}}) {
            QTest::keyClicks(close->m_noteEdits.at(note), count);
        }
        seen.append(close->m_countedLabel->text());
        seen.append(close->m_differenceLabel->text());
        whenAppears<CConfirmPasswordDlg>([&](CConfirmPasswordDlg* confirm) {
            confirm->m_userCombo->setCurrentText("李四");
            confirm->Confirm(); // a 销售员: refused
            confirm->m_userCombo->setCurrentText("admin");
            confirm->Confirm();
        });
        whenAppears<CShiftReportDlg>([&](CShiftReportDlg* report) {
            zReport = report->m_textView->toPlainText();
            report->reject();
        });
        QTest::keyClick(close->m_noteEdits.first(), Qt::Key_Return);
    });
    ReceiptPrinterSettings limit;
    limit.closeLimit = 20;
    QString error;
    QVERIFY(limit.save(&error));
    QTest::keyClick(shop.checkout->m_codeEdit, Qt::Key_F11);
    QCOMPARE(seen, (QStringList{"实点现金：¥ 83.00", "差额：¥ -0.50"}));
    QVERIFY2(zReport.contains("日结单 第 1 号"), qPrintable(zReport));
    QVERIFY(zReport.contains(QRegularExpression("差额 +¥ -0.50\n")));
    QVERIFY(zReport.contains("50元×1，20元×1，10元×1，1元×3"));
    QStringList messages;
    for (const MessageBox::Shown& shown : MessageBox::takeShown()) {
        messages.append(shown.text);
    }
    QVERIFY2(messages.contains("“李四”不是管理员，请由管理员确认。"), qPrintable(messages.join('\n')));
    QCOMPARE(shop.count("select z_number from SHIFT where closed is not null"), 1);
    QCOMPARE(shop.count("select count(*) from SHIFT where closed is null"), 0);
    QCOMPARE(shop.count("select count(*) from CASH_MOVE"), 1);
    QCOMPARE(shop.count("select count(*) from CASH_MOVE where amount = -2000"), 1);

    // 日结历史 lists it as it was closed, and prints it on an A4 page.
    CShiftHistoryDlg history(shop.window.get());
    QCOMPARE(history.m_reportView->model()->rowCount(), 1);
    QCOMPARE(history.m_reportView->model()->index(0, 7).data().toString(), QString("-0.50"));
    QTemporaryDir folder;
    PrintDialogs::setNextPrintFile(folder.filePath("z.pdf"));
    whenAppears<CShiftReportDlg>([](CShiftReportDlg* report) {
        report->PrintPage();
        report->reject();
    });
    QTest::keyClick(history.m_reportView, Qt::Key_Return);
    QProcess text;
    text.start("pdftotext", {"-layout", folder.filePath("z.pdf"), "-"});
    QVERIFY(text.waitForFinished());
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"日结单 第 1 号", "应有现金", "¥ 83.50", "实点现金", "¥ 83.00"}) {
        QVERIFY2(page.contains(expected), qPrintable(page));
    }
}

QTEST_MAIN(TestCounter)
#include "tst_counter.moc"
