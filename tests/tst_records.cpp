/*
 * Drives the ledger's record dialogs and main window through real widget events against a fixture
 * database, then checks both what the widgets show and what the tables hold. Each test builds a
 * Shop, which fixes the clock, seeds users, catalogue, price table, contacts and remarks, and then
 * opens and logs into the main window. Helpers open add or modify dialogs non-modally, choose
 * combo entries by clicking the popup, type character by character, and press save while
 * collecting the message boxes it raised. MessageBox records every box shown and answers from
 * answers queued with setNextAnswer, so each save or delete is followed by takeShown to read the
 * questions and refusals. Modal dialogs started from the main window are read from a zero-delay
 * timer that runs once their event loop spins.
 */
#include "LedgerFixture.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/CSortListCtrl.h"
#include "controls/MessageBox.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "records/CDetailListPage.h"
#include "records/CDetailRecordsDlg.h"
#include "records/CDetailTabCtrl.h"
#include "records/CPurchaseRecordDlg.h"
#include "records/CSaleRecordDlg.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <memory>

namespace
{
// Row colours the record list is expected to paint: the tests see red for an unpaid record, green
// for a negative one and black for a paid positive one, so these must equal the list's own values
// exactly for QCOMPARE to pass.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 150, 0);
const QColor kBlack(0, 0, 0);

// A logged-in main window over a book with a small catalogue; "now" is 2026-03-15 14:30 and the list
// shows last month (February).
struct Shop {
    // Seeding order matters: the clock and every table are filled before CLedgerDlg is built,
    // because the window and its dialogs read users, catalogue and prices from the book. The login
    // below clears the password for each user, admin included. table2 rows hold product, purchase
    // price, sale price and contact, as the dialogs' filled fields show: 可乐 brings 2.50 into a
    // purchase, 3.50 into a sale and 赵六 as contact.
    explicit Shop(const QString& user = QStringLiteral("admin"))
    {
        Clock::setNowForTesting(QDateTime(QDate(2026, 3, 15), QTime(14, 30)));
        fixture.addUser(QStringLiteral("张三"), Role::Normal, QString());
        fixture.addUser(QStringLiteral("李四"), Role::Salesperson, QString());
        // One catalogue entry carries a code prefix: the dialogs show 'A01--可乐' but records store
        // just '可乐', which several tests rely on.
        for (const char* entry : {"A01--可乐", "咖啡"}) {
            fixture.exec("insert into GOODS_ITEMS (items) values (?)", {QString::fromUtf8(entry)});
        }
        fixture.exec("insert into table2 (row1, row2, row3, row4) values ('可乐', '2.50', '3.50', '赵六')");
        fixture.exec("insert into table2 (row1, row2, row3, row4) values ('咖啡', '8', '12', '')");
        fixture.exec("insert into ADDRESS (name) values ('赵六')");
        fixture.exec("insert into REMARK_ITEMS (items) values ('批发')");
        window = std::make_unique<CLedgerDlg>();
        window->resize(1400, 900);
        window->show();
        // Picks the user by text; a name absent from the combo gives index -1, and no user is
        // selected.
        window->m_userCombo->setCurrentIndex(window->m_userCombo->findText(user));
        window->m_passwordEdit->clear();
        QTest::mouseClick(window->m_loginButton, Qt::LeftButton);
        // Ends on the purchase list, so tests that need sales, stock or profit switch views
        // themselves.
        window->ShowPurchases();
    }
    // Converts the scalar result with toInt, which gives 0 for anything not numeric.
    int count(const QString& sql, const QVariantList& values = {}) { return fixture.scalar(sql, values).toInt(); }
    // Declared before window, so the window is destroyed first, while the book it reads is still
    // there.
    LedgerFixture fixture;
    std::unique_ptr<CLedgerDlg> window;
};

// Opens a record dialog shown non-modally instead of run with exec, so the calling test keeps
// control and can fill fields and press buttons directly. The mode is stored before show(); add
// dialogs then carry the 添加 title and modify ones the 修改 title. A window that never becomes active
// only logs a warning, which leaves later focus-dependent checks to fail on their own.
template <typename Dialog>
std::unique_ptr<Dialog> openDialog(CLedgerDlg* window, int mode = RecordDialogBase::AddMode)
{
    auto dialog = std::make_unique<Dialog>(window);
    dialog->m_nMode = mode;
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog.get())) {
        qWarning("the dialog did not become active");
    }
    return dialog;
}

// Selects an entry the way a user does, by opening the popup and clicking its row, so the combo
// reacts as it would to a real choice; setEditText, used elsewhere, only sets the text. QVERIFY2
// returns from this helper only, so the calling test keeps running after a missing entry has been
// recorded as a failure.
void chooseEntry(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // Clicks the centre of the entry's rectangle inside the popup's viewport, which is where the
    // view takes mouse input.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(index, 0)).center());
}

// Types text key by key so every character passes through the edit's event handling and filters,
// unlike setText. The old content is first selected and removed with Delete.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text) {
        // Key_unknown with the character as the event text: the edit inserts the text, which also
        // covers Chinese characters that have no key code.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// Sets the three fields directly, without key events; the money field then follows from quantity
// and price.
void fillRecord(RecordDialogBase* dialog, const QString& name, const QString& number, const QString& price)
{
    dialog->m_nameCombo->setEditText(name);
    dialog->m_numberEdit->setText(number);
    dialog->m_priceEdit->setText(price);
}

// Returns only the boxes shown during this save, because the first takeShown drains anything
// earlier steps left behind.
QList<MessageBox::Shown> save(RecordDialogBase* dialog)
{
    MessageBox::takeShown();
    QTest::mouseClick(dialog->m_saveButton, Qt::LeftButton);
    return MessageBox::takeShown();
}

// A wheel turn of `delta` (vertical); `sideways` turns a horizontal wheel or tilt.
void wheel(QWidget* target, int delta, int sideways = 0)
{
    // The event gets local and global position, no pixel delta, and an angleDelta whose x is the
    // horizontal wheel and whose y is the vertical one; 120 is one notch, and a positive value
    // means turned away from the user.
    const QPoint at = target->rect().center();
    QWheelEvent event(at,
                      target->mapToGlobal(at),
                      QPoint(),
                      QPoint(sideways, delta),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    // Sent to the given widget directly, so the event reaches its handlers and filters as if the
    // pointer were over it.
    QApplication::sendEvent(target, &event);
}
} // namespace

// Each slot named X_data supplies the rows for which the slot X runs once, reading them through
// QFETCH.
class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void threePurchasesInARow();
    void productCodeAndNewProduct();
    void moneyFollowsQuantityAndPrice_data();
    void moneyFollowsQuantityAndPrice();
    void wheelStepsTheFocusedNumber_data();
    void wheelStepsTheFocusedNumber();
    void numericKeyFilter_data();
    void numericKeyFilter();
    void typingInsideANumberKeepsCaretAndUndo();
    void renameWarningInModifyMode_data();
    void renameWarningInModifyMode();
    void saleStockRules();
    void saleNeedsAPurchase();
    void textsSaveUnchanged();
    void roleRules();
    void addAndModifyThroughTheMainWindow();
    void deleteReselects_data();
    void deleteReselects();
    void multiDeleteStopsAtRefusal();
    void togglePaid();
    void typedPriceAndContactSurviveLeavingTheProduct_data();
    void typedPriceAndContactSurviveLeavingTheProduct();
    void catalogueListsOrder();
    void detailRecords();
    void absurdValuesRefused_data();
    void absurdValuesRefused();
};

// Adds three purchases without closing the dialog. Each save must keep the dialog open with its
// date, append a row and select that row.
void TestRecords::threePurchasesInARow()
{
    Shop shop;
    CLedgerDlg* window = shop.window.get();
    shop.fixture.addRecord(true, "2026-02-10 10:00:00", "咖啡", 1, 8);
    chooseEntry(window->m_rangeCombo, "所有记录"); // the summary counts what the range holds
    QCOMPARE(window->m_recordList->GetItemCount(), 1);
    auto dialog = openDialog<CPurchaseRecordDlg>(window);
    QCOMPARE(dialog->windowTitle(), QString("添加进货记录"));
    QCOMPARE(dialog->m_saveButton->text(), QString("添加(&A)"));
    // The date is captured once; each of the three saves must leave it as it was, so all three
    // records share one date.
    const QDateTime shown = dialog->m_dateEdit->dateTime();
    for (int i = 1; i <= 3; ++i) {
        fillRecord(dialog.get(), "咖啡", QString::number(i), "8");
        QVERIFY(save(dialog.get()).isEmpty());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->m_dateEdit->dateTime(), shown);
        // With one seeded row, the list holds i + 1 rows after the i-th save, so the last index
        // equals i: 1, then 2, then 3.
        const int last = window->m_recordList->GetItemCount() - 1;
        QCOMPARE(last, i);
        QCOMPARE(window->m_recordList->selectedRowNumbers(), QList<int>{last});
        QCOMPARE(window->m_recordList->GetItemText(last, 3), QString("%1.00").arg(i));
        // Column 0 numbers rows from one, while the item data holds the zero-based index.
        QCOMPARE(window->m_recordList->GetItemText(last, 0), QString::number(last + 1));
        QCOMPARE(window->m_recordList->GetItemData(last), last);
        // The row carries the id the insert received.
        QCOMPARE(window->m_recordList->GetItemText(last, 10),
                 shop.fixture.scalar("select max(id) from BUY_IN").toString());
    }
    // id > 1 skips the seeded record; the three new records collapse to one distinct date because
    // the dialog kept its time.
    QCOMPARE(shop.count("select count(distinct \"date\") from BUY_IN where name = '咖啡' and id > 1"), 1);
    // The last save was 3 at 8, so its money is 24.
    QCOMPARE(shop.fixture.scalar("select money from BUY_IN order by id desc limit 1").toDouble(), 24.0);
    // Total quantity is the seeded 1 plus 1 + 2 + 3, which gives 7, shown with two decimals.
    QVERIFY(window->currentSummaryText().contains("进货总量:7.00"));
}

// Choosing a coded entry fills price and contact from table2 under the bare name. A new product
// typed by hand is added to the catalogue and to table2 on save.
void TestRecords::productCodeAndNewProduct()
{
    Shop shop;
    auto dialog = openDialog<CPurchaseRecordDlg>(shop.window.get());
    chooseEntry(dialog->m_nameCombo, "A01--可乐");
    // 2.50 is row2 of table2 for 可乐 and 赵六 is its row4; money equals the price, as one unit at
    // 2.50 gives.
    QCOMPARE(dialog->m_priceEdit->text(), QString("2.50"));
    QCOMPARE(dialog->m_personCombo->currentText(), QString("赵六"));
    QCOMPARE(dialog->m_moneyEdit->text(), QString("2.50"));
    const QList<MessageBox::Shown> shown = save(dialog.get());
    // QVERIFY2 prints the text of the first box if the save was refused.
    QVERIFY2(shown.isEmpty(), shown.isEmpty() ? "" : qPrintable(shown.first().text));
    // The name is stored without the 'A01--' prefix, and the catalogue keeps its two entries.
    QCOMPARE(shop.fixture.scalar("select name from BUY_IN").toString(), QString("可乐"));
    QCOMPARE(shop.count("select count(*) from GOODS_ITEMS"), 2);

    // A product typed for the first time joins the catalogue with its price.
    typeInto(dialog->m_nameCombo->lineEdit(), "雪碧");
    // typeInto goes through key events, so the combo sees the name as typed rather than chosen.
    QCOMPARE(dialog->m_nameCombo->currentText(), QString("雪碧"));
    QCOMPARE(dialog->m_priceEdit->text(), QString()); // unknown to table2: price and contact emptied
    QCOMPARE(dialog->m_personCombo->currentText(), QString());
    dialog->m_priceEdit->setText("2.4");
    const QList<MessageBox::Shown> second = save(dialog.get());
    QVERIFY2(second.isEmpty(), second.isEmpty() ? "" : qPrintable(second.first().text));
    QCOMPARE(shop.count("select count(*) from GOODS_ITEMS where items = '雪碧'"), 1);
    // The purchase price is kept as the text typed, '2.4', not reformatted.
    QCOMPARE(shop.fixture.scalar("select row2 from table2 where row1 = '雪碧'").toString(), QString("2.4"));
    // The open dialog's own product list receives the new name as well.
    QVERIFY(dialog->m_nameCombo->findText("雪碧") >= 0);

    auto next = openDialog<CPurchaseRecordDlg>(shop.window.get());
    chooseEntry(next->m_nameCombo, "雪碧");
    // A later dialog finds 雪碧 with the price just remembered.
    QCOMPARE(next->m_priceEdit->text(), QString("2.4"));

    // The record of A01--可乐 is stored as 可乐; modifying it does not add 可乐 beside A01--可乐.
    auto modify = std::make_unique<CPurchaseRecordDlg>(shop.window.get());
    modify->m_nMode = RecordDialogBase::ModifyMode;
    // min(id) is the first purchase saved above, the one of 可乐.
    modify->m_nRecordId = shop.fixture.scalar("select min(id) from BUY_IN").toLongLong();
    modify->m_strName = "可乐";
    modify->m_strNumber = "2";
    modify->m_strPrice = "2.60";
    modify->show();
    // In modify mode the m_str fields fill the dialog on show, and save updates that record in
    // place.
    QVERIFY(save(modify.get()).isEmpty());
    QCOMPARE(shop.fixture.scalar("select number from BUY_IN where id = ?", {modify->m_nRecordId}).toDouble(), 2.0);
    // like '%可乐' matches both 'A01--可乐' and '可乐', so a count of one shows that no bare duplicate
    // was added.
    QCOMPARE(shop.count("select count(*) from GOODS_ITEMS where items like '%可乐'"), 1);
    QCOMPARE(shop.count("select count(*) from table2 where row1 = '可乐'"), 1);
    // Modifying also rewrites the remembered purchase price in the single table2 row.
    QCOMPARE(shop.fixture.scalar("select row2 from table2 where row1 = '可乐'").toString(), QString("2.60"));
}

// Money is quantity times price with two decimals. An empty field counts as zero, and only the
// leading number of '2kg' counts, so 2 x 3 gives 6.00.
void TestRecords::moneyFollowsQuantityAndPrice_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("money");
    QTest::newRow("3 x 2.5") << "3"
                             << "2.5"
                             << "7.50";
    QTest::newRow("price cleared") << "3"
                                   << ""
                                   << "0.00";
    QTest::newRow("quantity cleared") << ""
                                      << "2.5"
                                      << "0.00";
    QTest::newRow("negative quantity") << "-2"
                                       << "1.25"
                                       << "-2.50";
    QTest::newRow("leading number only") << "2kg"
                                         << "3"
                                         << "6.00";
}

void TestRecords::moneyFollowsQuantityAndPrice()
{
    QFETCH(QString, number);
    QFETCH(QString, price);
    QFETCH(QString, money);
    Shop shop;
    // Runs the same row through a purchase dialog (sale 0) and a sale dialog (sale 1).
    for (int sale = 0; sale < 2; ++sale) {
        std::unique_ptr<RecordDialogBase> dialog;
        if (sale) {
            dialog = openDialog<CSaleRecordDlg>(shop.window.get());
        } else {
            dialog = openDialog<CPurchaseRecordDlg>(shop.window.get());
        }
        dialog->m_numberEdit->setText(number);
        dialog->m_priceEdit->setText(price);
        QCOMPARE(dialog->m_moneyEdit->text(), money);
        // A total typed by hand stays until quantity or price change again.
        dialog->m_moneyEdit->setText("99");
        QCOMPARE(dialog->m_moneyEdit->text(), QString("99"));
    }
}

// Before each row the price is 2 and the quantity 1, then the row's field gets its start text;
// money is checked as quantity times price afterwards.
void TestRecords::wheelStepsTheFocusedNumber_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("money");
    // -120 is one notch toward the user. A step down from 1 is not taken: the text stays '1',
    // unformatted, and money stays 1 x 2.
    QTest::newRow("1 toward the user stays 1") << "number"
                                               << "1" << -120 << "1"
                                               << "2.00";
    // 1.5 less one gives 0.50, so money is 0.5 x 2 = 1.00.
    QTest::newRow("1.5 toward the user") << "number"
                                         << "1.5" << -120 << "0.50"
                                         << "1.00";
    // An empty quantity counts as 0 and steps up to 1.00.
    QTest::newRow("empty away from the user") << "number"
                                              << "" << 120 << "1.00"
                                              << "2.00";
    // The price goes from 2 up to 3, so money is 1 x 3.
    QTest::newRow("price away from the user") << "price"
                                              << "2" << 120 << "3.00"
                                              << "3.00";
    // A delta of 0 makes the test send 120 sideways instead, which changes nothing; 5 x 2 = 10.00
    // was already there.
    QTest::newRow("sideways wheel steps nothing") << "number"
                                                  << "5" << 0 << "5"
                                                  << "10.00";
    // Stepping the total changes only the total; quantity and price stay 1 and 2.
    QTest::newRow("total steps alone") << "money"
                                       << "5" << 120 << "6.00"
                                       << "6.00";
}

void TestRecords::wheelStepsTheFocusedNumber()
{
    QFETCH(QString, field);
    QFETCH(QString, start);
    QFETCH(int, delta);
    QFETCH(QString, result);
    QFETCH(QString, money);
    Shop shop;
    auto dialog = openDialog<CPurchaseRecordDlg>(shop.window.get());
    dialog->m_priceEdit->setText("2");
    dialog->m_numberEdit->setText("1");
    QLineEdit* edit = field == "number"  ? dialog->m_numberEdit
                      : field == "price" ? dialog->m_priceEdit
                                         : dialog->m_moneyEdit;
    edit->setText(start);
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    const QDateTime date = dialog->m_dateEdit->dateTime();
    // Sent to the remark combo rather than the edit: the step goes to the focused number wherever
    // the wheel turns over the dialog, and the date must not move.
    wheel(dialog->m_remarkCombo, delta, delta == 0 ? 120 : 0); // anywhere over the dialog
    QCOMPARE(edit->text(), result);
    QCOMPARE(dialog->m_moneyEdit->text(), money);
    QCOMPARE(dialog->m_dateEdit->dateTime(), date);
    // Without a number in focus the wheel steps the date field instead.
    dialog->m_nameCombo->setFocus();
    wheel(dialog->m_numberEdit, 120);
    QVERIFY(dialog->m_dateEdit->dateTime() != date);
    // The number stepped earlier keeps its value.
    QCOMPARE(edit->text(), result);
}

// Each row's keys go to an emptied quantity field in a sale dialog; text is what must remain
// afterwards.
void TestRecords::numericKeyFilter_data()
{
    QTest::addColumn<QStringList>("keys"); // "ime:X" commits X through an input method, "^V" pastes
    QTest::addColumn<QString>("text");
    QTest::newRow("digits, point, minus") << QStringList{"-", "1", "2", ".", "5"} << "-12.5";
    QTest::newRow("letters and comma swallowed") << QStringList{"1", "a", ",", "2"} << "12";
    // Both '。' and '．' are turned into a decimal point.
    QTest::newRow("full stop typed") << QStringList{"3", "。", "5"} << "3.5";
    QTest::newRow("full-width stop typed") << QStringList{"3", "．", "5"} << "3.5";
    QTest::newRow("full stop from an input method") << QStringList{"3", "ime:。", "5"} << "3.5";
    QTest::newRow("input method text filtered") << QStringList{"ime:二3"} << "3";
    QTest::newRow("paste swallowed") << QStringList{"1", "^V"} << "1";
    // '\b' is sent as a real Backspace key click, not as text.
    QTest::newRow("backspace passes") << QStringList{"1", "2", "\b"} << "1";
}

void TestRecords::numericKeyFilter()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    Shop shop;
    auto dialog = openDialog<CSaleRecordDlg>(shop.window.get());
    // Clipboard text that a paste would insert; the paste row expects '1' alone, which shows the
    // paste never reached the edit.
    QApplication::clipboard()->setText("99");
    QLineEdit* edit = dialog->m_numberEdit;
    edit->clear();
    edit->setFocus();
    for (const QString& key : keys) {
        if (key.startsWith("ime:")) {
            // An input method commit carries its text in the commit string rather than in a key
            // event, and the filter handles this path too: '二3' keeps only the 3.
            QInputMethodEvent commit;
            commit.setCommitString(key.mid(4));
            QApplication::sendEvent(edit, &commit);
        } else if (key == "^V") {
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (key == "\b") {
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else {
            // Plain keys go as Key_unknown with the character as their text, as typeInto sends
            // them.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
            QApplication::sendEvent(edit, &press);
        }
    }
    QCOMPARE(edit->text(), text);
}

// The numeric filter must leave editing inside the text working: caret moves, Delete, Backspace
// and Ctrl+Z undo all behave as in a plain edit, and money follows each change.
void TestRecords::typingInsideANumberKeepsCaretAndUndo()
{
    Shop shop;
    auto dialog = openDialog<CPurchaseRecordDlg>(shop.window.get());
    dialog->m_priceEdit->setText("2");
    QLineEdit* edit = dialog->m_numberEdit;
    edit->setText("12");
    edit->setFocus();
    // The caret sits between the 1 and the 2.
    edit->setCursorPosition(1);
    // Keys as X11 delivers them: each with its text, Delete carrying "\x7f" and Backspace "\b".
    auto press = [edit](Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(edit, &event);
    };
    // The 3 is inserted at the caret, giving '132' with the caret after the 3, and money 132 x 2 =
    // 264.00.
    press(Qt::Key_3, "3");
    QCOMPARE(edit->text(), QString("132"));
    QCOMPARE(edit->cursorPosition(), 2);
    QCOMPARE(dialog->m_moneyEdit->text(), QString("264.00"));
    // Delete removes the 2 after the caret, leaving '13'.
    press(Qt::Key_Delete, QString(QChar(0x7f)));
    QCOMPARE(edit->text(), QString("13"));
    // Backspace removes the 3 before the caret, leaving '1', so money is 2.00.
    press(Qt::Key_Backspace, "\b");
    QCOMPARE(edit->text(), QString("1"));
    QCOMPARE(dialog->m_moneyEdit->text(), QString("2.00"));
    // Ctrl+Z, with its control character 0x1a, undoes only the Backspace: the text is back to '13'
    // and money to 26.00, so the edit's undo history survived the filter.
    press(Qt::Key_Z, QString(QChar(0x1a)), Qt::ControlModifier);
    QCOMPARE(edit->text(), QString("13"));
    QCOMPARE(dialog->m_moneyEdit->text(), QString("26.00"));
}

// Modifies record 1, a purchase of 可乐 that also has a sale. A changed name asks before saving: 否
// keeps the old name and leaves the dialog open, while 是 stores the new name and accepts. The
// coded form counts as changed text, so it asks too but stores the bare 可乐.
void TestRecords::renameWarningInModifyMode_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("stored");
    QTest::newRow("same name") << "可乐" << true << false << "可乐";
    QTest::newRow("renamed, 否") << "百事" << false << true << "可乐";
    QTest::newRow("renamed, 是") << "百事" << true << true << "百事";
    QTest::newRow("same product in code form") << "A01--可乐" << true << true << "可乐";
}

void TestRecords::renameWarningInModifyMode()
{
    QFETCH(QString, newName);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(QString, stored);
    Shop shop;
    // One purchase and one sale of 可乐; the sale is what makes a rename ask.
    shop.fixture.addRecord(true, "2026-02-10 10:00:00", "可乐", 10, 25);
    shop.fixture.addRecord(false, "2026-02-11 10:00:00", "可乐", 1, 3.5);
    auto dialog = std::make_unique<CPurchaseRecordDlg>(shop.window.get());
    dialog->m_nMode = RecordDialogBase::ModifyMode;
    // The test relies on the first purchase in a fresh BUY_IN receiving id 1.
    dialog->m_nRecordId = 1;
    dialog->m_strName = "可乐";
    dialog->m_strNumber = "10.00";
    dialog->m_strPrice = "2.50";
    dialog->m_strMoney = "25.00";
    dialog->show();
    QCOMPARE(dialog->windowTitle(), QString("修改进货记录"));
    QCOMPARE(dialog->m_saveButton->text(), QString("修改(&M)"));
    QCOMPARE(dialog->m_nameCombo->currentText(), QString("可乐"));
    dialog->m_nameCombo->setEditText(newName);
    // The answer for the question the save may raise.
    MessageBox::setNextAnswer(answer ? MessageBox::Yes : MessageBox::No);
    const QList<MessageBox::Shown> shown = save(dialog.get());
    QCOMPARE(shown.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(shown.first().text, QString("商品“可乐”已存在销售记录，修改商品名会引起库存情况的紊乱，是否继续？"));
        QCOMPARE(shown.first().caption, QString("注意"));
        QCOMPARE(shown.first().icon, MessageBox::Warning);
        QCOMPARE(shown.first().icon, MessageBox::Warning);
        QCOMPARE(shown.first().buttons, MessageBox::Yes | MessageBox::No);
    }
    QCOMPARE(shop.fixture.scalar("select name from BUY_IN where id = 1").toString(), stored);
    // After 否 the result is Rejected and the dialog stays open for another try, as the isVisible
    // check confirms.
    QCOMPARE(dialog->result(), answer ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog->isVisible(), !answer);
    // A new name joins the catalogue even when the record kept its old one; 可乐 is A01--可乐 already.
    QCOMPARE(shop.count("select count(*) from GOODS_ITEMS"), newName == "百事" ? 3 : 2);
}

// Stock is the purchases minus the sales of a product. A sale above the stock is refused with a
// warning, in add mode and in modify mode.
void TestRecords::saleStockRules()
{
    Shop shop;
    CLedgerDlg* window = shop.window.get();
    // This gives a stock of 5 for 可乐.
    shop.fixture.addRecord(true, "2026-02-10 10:00:00", "可乐", 5, 12.5);
    window->ShowSales();
    auto dialog = openDialog<CSaleRecordDlg>(window);
    QCOMPARE(dialog->windowTitle(), QString("添加销售记录"));
    chooseEntry(dialog->m_nameCombo, "A01--可乐");
    QCOMPARE(dialog->m_priceEdit->text(), QString("3.50")); // the remembered sale price
    QCOMPARE(dialog->m_personCombo->currentText(), QString()); // a sale does not take the contact
    // Sells the whole stock of 5, leaving 0.
    dialog->m_numberEdit->setText("5");
    QVERIFY(save(dialog.get()).isEmpty());
    QCOMPARE(shop.fixture.scalar("select name from SALE_OUT").toString(), QString("可乐"));

    // A further 0.5 is above the stock of 0 and is refused.
    dialog->m_numberEdit->setText("0.5");
    dialog->m_priceEdit->setText("3.8");
    const QList<MessageBox::Shown> refused = save(dialog.get());
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().text, QString("销售数量不能大于库存量,无法进行添加操作,请修改销售数量或进货!"));
    QCOMPARE(refused.first().caption, QString("错误"));
    QCOMPARE(refused.first().icon, MessageBox::Warning);
    QCOMPARE(shop.count("select count(*) from SALE_OUT"), 1);
    // The sale price typed is remembered in table2 row3 although the record itself was refused.
    QCOMPARE(shop.fixture.scalar("select row3 from table2 where row1 = '可乐'").toString(), QString("3.8"));

    // Modify the sale of 5 (balance 0): 5 again is fine, 6 is refused.
    for (const auto& [number, accepted] : {std::pair{"5", true}, std::pair{"6", false}}) {
        window->ShowSales();
        auto modify = std::make_unique<CSaleRecordDlg>(window);
        modify->m_nMode = RecordDialogBase::ModifyMode;
        modify->m_nRecordId = shop.fixture.scalar("select id from SALE_OUT").toLongLong();
        modify->m_strName = "可乐";
        modify->m_strNumber = "5.00";
        modify->show();
        QCOMPARE(modify->windowTitle(), QString("修改销售记录"));
        modify->m_numberEdit->setText(number);
        const QList<MessageBox::Shown> shown = save(modify.get());
        QCOMPARE(shown.isEmpty(), accepted);
        if (!accepted) {
            QCOMPARE(shown.first().text, QString("销售数量不能大于库存量,无法进行修改操作,请修改销售数量或进货!"));
        }
        // A refusal leaves the dialog's result Rejected.
        QCOMPARE(modify->result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
    // Neither pass changed the stored 5: the first saved the same value, and the second was
    // refused.
    QCOMPARE(shop.fixture.scalar("select number from SALE_OUT").toDouble(), 5.0);

    // Changed to another product, the old quantity does not count into that product's stock.
    shop.fixture.addRecord(true, "2026-02-11 10:00:00", "咖啡", 1, 8);
    shop.fixture.addRecord(false, "2026-02-12 10:00:00", "咖啡", 1, 12); // balance 0
    window->ShowSales();
    auto modify = std::make_unique<CSaleRecordDlg>(window);
    modify->m_nMode = RecordDialogBase::ModifyMode;
    modify->m_nRecordId = shop.fixture.scalar("select min(id) from SALE_OUT").toLongLong();
    modify->m_strName = "可乐";
    modify->m_strNumber = "5.00";
    modify->show();
    // The old 5 belongs to 可乐, so the balance of 咖啡 stays 0, and 5 is refused.
    modify->m_nameCombo->setEditText("咖啡");
    modify->m_numberEdit->setText("5");
    const QList<MessageBox::Shown> shown = save(modify.get());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("销售数量不能大于库存量,无法进行修改操作,请修改销售数量或进货!"));
    // The refused modify leaves the name untouched.
    QCOMPARE(shop.fixture.scalar("select name from SALE_OUT where id = ?", {modify->m_nRecordId}).toString(),
             QString("可乐"));

    // A stock that cannot be read is a failure, not a refusal.
    QVERIFY(shop.fixture.makeBookUnreachable());
    MessageBox::takeShown();
    const QList<MessageBox::Shown> failure = save(modify.get());
    QCOMPARE(failure.size(), 1);
    // The message starts with the database-open failure text instead of the stock refusal.
    QVERIFY(failure.first().text.startsWith("不能打开数据库"));
}

// A sale needs a product name first, and then an earlier purchase of that product. Each refusal
// raises one box and saves nothing.
void TestRecords::saleNeedsAPurchase()
{
    Shop shop;
    shop.window->ShowSales();
    auto dialog = openDialog<CSaleRecordDlg>(shop.window.get());
    // The empty product name is checked before anything else.
    QCOMPARE(save(dialog.get()).first().text, QString("商品名称一项不能为空!"));
    fillRecord(dialog.get(), "咖啡", "1", "12");
    const QList<MessageBox::Shown> shown = save(dialog.get());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("商品 咖啡 还没有进货，请先添加进货再进行销售操作！"));
    // This refusal has no icon, unlike the stock warning.
    QCOMPARE(shown.first().icon, MessageBox::NoIcon);
    QCOMPARE(shop.count("select count(*) from SALE_OUT"), 0);
}

// Quotes, percent signs, underscores and SQL words in names and remarks must round-trip unchanged
// into the tables and the list.
void TestRecords::textsSaveUnchanged()
{
    Shop shop;
    auto dialog = openDialog<CPurchaseRecordDlg>(shop.window.get());
    const QString name = "Joe's 100% \"纯\" 果汁";
    const QString remark = "it's -- 50%_off; drop table BUY_IN";
    fillRecord(dialog.get(), name, "2", "1.5");
    dialog->m_remarkCombo->setEditText(remark);
    dialog->m_personCombo->setEditText("O'Brien");
    QVERIFY(save(dialog.get()).isEmpty());
    QCOMPARE(shop.fixture.scalar("select name from BUY_IN").toString(), name);
    QCOMPARE(shop.fixture.scalar("select remark from BUY_IN").toString(), remark);
    QCOMPARE(shop.fixture.scalar("select person from BUY_IN").toString(), QString("O'Brien"));
    // standby holds the price exactly as typed.
    QCOMPARE(shop.fixture.scalar("select standby from BUY_IN").toString(), QString("1.5"));
    // The quoted name is looked up in table2 through a bound value.
    QCOMPARE(shop.fixture.scalar("select row2 from table2 where row1 = ?", {name}).toString(), QString("1.5"));
    const int last = shop.window->m_recordList->GetItemCount() - 1;
    // List columns 2 and 8 show the name and the remark.
    QCOMPARE(shop.window->m_recordList->GetItemText(last, 2), name);
    QCOMPARE(shop.window->m_recordList->GetItemText(last, 8), remark);
}

// Normal users may add but may not modify or delete; a salesperson gets the terms button disabled.
void TestRecords::roleRules()
{
    {
        Shop shop("张三");
        shop.fixture.addRecord(true, "2026-02-10 10:00:00", "咖啡", 1, 8);
        shop.window->ShowPurchases();
        shop.window->m_recordList->selectRow(0);
        MessageBox::takeShown();
        // Three routes are tried, the window method, the list command and the delete button, and
        // each is refused with its own box.
        shop.window->ModifyRecord();
        emit shop.window->m_recordList->listCommand(CRecordListCtrl::CmdModifyRecord); // as a double click does
        QTest::mouseClick(shop.window->m_deleteButton, Qt::LeftButton);
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0).text, QString("普通用户无法进行修改操作！"));
        QCOMPARE(shown.at(1).text, QString("普通用户无法进行修改操作！"));
        QCOMPARE(shown.at(2).text, QString("普通用户无法进行删除操作！"));
        QCOMPARE(shown.at(2).icon, MessageBox::NoIcon);
        // The refusals left the one record in place.
        QCOMPARE(shop.count("select count(*) from BUY_IN"), 1);
        // Adding is open to every role.
        auto dialog = openDialog<CPurchaseRecordDlg>(shop.window.get());
        fillRecord(dialog.get(), "咖啡", "1", "8");
        QVERIFY(save(dialog.get()).isEmpty());
        QCOMPARE(shop.count("select count(*) from BUY_IN"), 2);
        // The name of the saving user goes into the record.
        QCOMPARE(shop.fixture.scalar("select \"user\" from BUY_IN order by id desc").toString(), QString("张三"));
    }
    for (const QString& user : {QString("李四"), QString("admin")}) {
        Shop shop(user);
        shop.window->ShowSales();
        auto dialog = openDialog<CSaleRecordDlg>(shop.window.get());
        // The button is enabled for admin and disabled only for 李四, the salesperson.
        QCOMPARE(dialog->m_termsButton->isEnabled(), user != "李四");
    }
}

// The add and modify buttons open modal dialogs, and the click does not return while one is open.
// Each zero-delay timer fires once the dialog's event loop runs, then reads the dialog and closes
// it.
void TestRecords::addAndModifyThroughTheMainWindow()
{
    Shop shop;
    CLedgerDlg* window = shop.window.get();
    shop.fixture.addRecord(true, "2026-02-10 10:00:00", "咖啡", 2, 16, "未付");
    window->ShowPurchases();
    QString caption;
    QTimer::singleShot(0, [&caption] {
        // activeModalWidget is the dialog the click opened; if no purchase dialog is modal,
        // caption stays empty and the compare below fails.
        if (auto* dialog = qobject_cast<CPurchaseRecordDlg*>(QApplication::activeModalWidget())) {
            caption = dialog->windowTitle();
            QTest::mouseClick(dialog->m_exitButton, Qt::LeftButton);
        }
    });
    QTest::mouseClick(window->m_addButton, Qt::LeftButton);
    QCOMPARE(caption, QString("添加进货记录"));

    window->m_recordList->selectRow(0);
    QStringList opened;
    QTimer::singleShot(0, [&opened] {
        auto* dialog = qobject_cast<CPurchaseRecordDlg*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        // Captures what the modify dialog loaded from the selected record before the test changes
        // it.
        opened = QStringList{dialog->m_nameCombo->currentText(),
                             dialog->m_numberEdit->text(),
                             dialog->m_priceEdit->text(),
                             dialog->m_moneyEdit->text(),
                             dialog->m_paidCombo->currentText(),
                             dialog->m_dateEdit->dateTime().toString("yyyy-MM-dd HH:mm:ss")};
        // -3 at the unchanged price of 8 gives -24.00.
        dialog->m_numberEdit->setText("-3");
        QTest::mouseClick(dialog->m_saveButton, Qt::LeftButton);
    });
    QTest::mouseClick(window->m_modifyButton, Qt::LeftButton);
    // The price, 16 / 2 = 8.00, comes from the record and is shown with two decimals.
    QCOMPARE(opened, QStringList({"咖啡", "2.00", "8.00", "16.00", "未付", "2026-02-10 10:00:00"}));
    CRecordListCtrl* list = window->m_recordList;
    QCOMPARE(list->GetItemText(0, 3), QString("-3.00"));
    QCOMPARE(list->GetItemText(0, 5), QString("-24.00"));
    QCOMPARE(list->ItemColor(0), kGreen); // negative wins over unpaid until the next fill
    QCOMPARE(list->selectedRowNumbers(), QList<int>{0});
    QCOMPARE(shop.fixture.scalar("select money from BUY_IN").toDouble(), -24.0);
    QVERIFY(window->currentSummaryText().contains("进货总量:-3.00"));
    window->FillPurchaseList();
    // After a full refill the unpaid state takes the colour, which is red.
    QCOMPARE(list->ItemColor(0), kRed);
}

// Five purchases are dated day 1 to 5, each with a quantity equal to its day. Deleting the last
// row selects the one before it; deleting any other row selects the row that moved into its place.
void TestRecords::deleteReselects_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("last of five") << 4 << 3;
    QTest::newRow("second of five") << 1 << 1;
}

void TestRecords::deleteReselects()
{
    QFETCH(int, row);
    QFETCH(int, selectedAfter);
    Shop shop;
    for (int day = 1; day <= 5; ++day) {
        // The day is padded to two digits, as in '2026-02-01', so the date text has a fixed width.
        shop.fixture.addRecord(true, QString("2026-02-%1 10:00:00").arg(day, 2, 10, QChar('0')), "咖啡", day, 8 * day);
    }
    CLedgerDlg* window = shop.window.get();
    window->ShowPurchases();
    window->m_recordList->selectRow(row);
    // The answer to the delete question is Yes.
    MessageBox::setNextAnswer(MessageBox::Yes);
    QTest::mouseClick(window->m_deleteButton, Qt::LeftButton);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("真的要删除第 %1 条记录吗？").arg(row + 1));
    QCOMPARE(shown.first().caption, QString("注意"));
    QCOMPARE(window->m_recordList->GetItemCount(), 4);
    // Row r holds quantity r + 1, so no record with that quantity should remain.
    QCOMPARE(shop.count("select count(*) from BUY_IN where number = ?", {row + 1}), 0);
    QCOMPARE(window->m_recordList->selectedRowNumbers(), QList<int>{selectedAfter});
}

// Deletes the selected rows from the bottom up and stops at the first product with sales for which
// the user refuses.
void TestRecords::multiDeleteStopsAtRefusal()
{
    Shop shop;
    shop.fixture.addRecord(true, "2026-02-01 10:00:00", "咖啡", 1, 8);
    shop.fixture.addRecord(true, "2026-02-02 10:00:00", "可乐", 10, 25);
    shop.fixture.addRecord(true, "2026-02-03 10:00:00", "雪碧", 1, 2);
    shop.fixture.addRecord(true, "2026-01-05 10:00:00", "雪碧", 1, 2); // outside the range shown
    shop.fixture.addRecord(false, "2026-02-04 10:00:00", "可乐", 1, 3.5);
    CLedgerDlg* window = shop.window.get();
    window->ShowPurchases();
    // Only the three February purchases are in the list.
    QCOMPARE(window->m_recordList->GetItemCount(), 3);
    window->m_recordList->selectAll();
    MessageBox::takeShown();
    MessageBox::setNextAnswer(MessageBox::Yes); // delete the selected records
    MessageBox::setNextAnswer(MessageBox::No); // but keep 可乐, which has sales
    window->DeleteRecords();
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).text, QString("真的要删除所选中的多条记录吗？"));
    QCOMPARE(shown.at(1).text, QString("商品“可乐”已存在销售记录，删除该商品的记录会引起库存情况的紊乱，是否继续？"));
    // Both questions are warnings offering Yes and No.
    for (const MessageBox::Shown& question : shown.mid(0, 2)) {
        QCOMPARE(question.icon, MessageBox::Warning);
        QCOMPARE(question.buttons, MessageBox::Yes | MessageBox::No);
    }
    // Bottom-up: 雪碧 of February went, 可乐 and everything above it stayed.
    QCOMPARE(shop.count("select count(*) from BUY_IN"), 3);
    QCOMPARE(shop.count("select count(*) from BUY_IN where \"date\" = '2026-02-03 10:00:00'"), 0);
    // The list now shows the whole table, January included.
    QCOMPARE(window->m_recordList->GetItemCount(), 3);
    // The January record now comes first, with its date shown in the list's long form.
    QCOMPARE(window->m_recordList->GetItemText(0, 1), QString("2026年1月5日 10:00:00"));
}

// Toggling flips 已付 and 未付 for each selected row, in the list and in the table, and recolours the
// rows.
void TestRecords::togglePaid()
{
    Shop shop;
    shop.fixture.addRecord(true, "2026-02-01 10:00:00", "咖啡", -1, -8, "已付");
    shop.fixture.addRecord(true, "2026-02-02 10:00:00", "可乐", 10, 25, "未付");
    CLedgerDlg* window = shop.window.get();
    window->ShowPurchases();
    CRecordListCtrl* list = window->m_recordList;
    // A negative quantity shows green while paid.
    QCOMPARE(list->ItemColor(0), kGreen);
    MessageBox::takeShown();
    // Without a selection, only a prompt appears.
    window->TogglePaid();
    QCOMPARE(MessageBox::takeShown().first().text, QString("请选择要修改的行!"));
    list->selectAll();
    emit list->listCommand(CRecordListCtrl::CmdTogglePaid);
    QCOMPARE(list->GetItemText(0, 6), QString("未付"));
    QCOMPARE(list->GetItemText(1, 6), QString("已付"));
    // Now unpaid, the negative row turns red, so after a toggle the unpaid state wins; the paid
    // positive row is black.
    QCOMPARE(list->ItemColor(0), kRed);
    QCOMPARE(list->ItemColor(1), kBlack);
    QCOMPARE(shop.fixture.scalar("select paid from BUY_IN where name = '咖啡'").toString(), QString("未付"));
    QCOMPARE(shop.fixture.scalar("select paid from BUY_IN where name = '可乐'").toString(), QString("已付"));
}

void TestRecords::typedPriceAndContactSurviveLeavingTheProduct_data()
{
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<bool>("enter"); // Enter in the product field instead of a click on the button
    QTest::newRow("purchase, leave and click") << true << false;
    QTest::newRow("purchase, enter") << true << true;
    QTest::newRow("sale, leave and click") << false << false;
    QTest::newRow("sale, enter") << false << true;
}

// Text typed into price and contact must survive the product field losing focus or taking Enter,
// even when the product text equals a catalogue entry.
void TestRecords::typedPriceAndContactSurviveLeavingTheProduct()
{
    QFETCH(bool, purchase);
    QFETCH(bool, enter);
    Shop shop;
    shop.fixture.addRecord(true, "2026-02-01 09:00:00", "可乐", 10, 25);
    CLedgerDlg* window = shop.window.get();
    if (!purchase) {
        window->ShowSales();
    }
    std::unique_ptr<RecordDialogBase> dialog;
    if (purchase) {
        dialog = openDialog<CPurchaseRecordDlg>(window);
    } else {
        dialog = openDialog<CSaleRecordDlg>(window);
    }
    // The text equals an entry without having been chosen from the list, as after a refill.
    dialog->m_nameCombo->setEditText("可乐");
    // Typed through key events, the way a user enters the price.
    typeInto(dialog->m_priceEdit, "9.9");
    dialog->m_personCombo->setEditText("王五");
    MessageBox::takeShown();
    dialog->m_nameCombo->setFocus();
    if (enter) {
        // Enter in the product field saves, just as the button does.
        QTest::keyClick(dialog->m_nameCombo, Qt::Key_Return);
    } else {
        dialog->m_remarkCombo->setFocus(); // leaving the product field
        QTest::mouseClick(dialog->m_saveButton, Qt::LeftButton);
    }
    // No refusal: the sale has the 10 units bought above to draw from.
    QVERIFY(MessageBox::takeShown().isEmpty());
    const QString table = purchase ? "BUY_IN" : "SALE_OUT";
    // 9.9 and 王五 win over the remembered prices of 2.50 or 3.50 and over 赵六.
    QCOMPARE(shop.fixture.scalar("select standby from " + table + " order by id desc limit 1").toString(),
             QString("9.9"));
    QCOMPARE(shop.fixture.scalar("select person from " + table + " order by id desc limit 1").toString(),
             QString("王五"));
}

namespace
{
// What one opening of the detail dialog showed, gathered inside its modal loop.
struct DetailView {
    QStringList tabs;
    QList<QStringList> sales;
    QList<QStringList> purchases;
    // Starts true, so a callback that never found the dialog makes the !closedByEnter check fail.
    bool closedByEnter = true;
    QStringList salesAfterSort; // 数量 column after a click on its header
};

// Reads every cell of a detail page's list, row by row, across all of the model's columns.
QList<QStringList> pageRows(const CDetailListPage* page)
{
    QList<QStringList> rows;
    for (int row = 0; row < page->m_list->GetItemCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < page->m_list->model()->columnCount(); ++column) {
            texts.append(page->m_list->GetItemText(row, column));
        }
        rows.append(texts);
    }
    return rows;
}

// Runs the list's 详细记录 command for the product in `row` of the shown list (-1: no row selected) and
// reads what the modal dialog shows.
DetailView showDetails(CRecordListCtrl* list, const QString& product)
{
    list->clearSelection();
    for (int row = 0; row < list->GetItemCount(); ++row) {
        if (list->GetItemText(row, 1) == product) {
            list->selectRow(row);
        }
    }
    DetailView view;
    // The timer runs once the command's modal dialog is open and its loop spins. It reads both
    // tabs, presses Enter, sorts the sale page by column 3 and closes the dialog with reject.
    QTimer::singleShot(0, [&view] {
        auto* dialog = qobject_cast<CDetailRecordsDlg*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        for (int i = 0; i < dialog->m_tabs->count(); ++i) {
            view.tabs.append(dialog->m_tabs->tabText(i));
        }
        // The sale tab is shown first.
        QCOMPARE(dialog->m_tabs->currentIndex(), 0);
        QCOMPARE(dialog->windowTitle(), QString("详细记录"));
        view.sales = pageRows(dialog->m_salePage);
        view.purchases = pageRows(dialog->m_purchasePage);
        // Enter must not close the dialog.
        QTest::keyClick(dialog, Qt::Key_Return);
        view.closedByEnter = !dialog->isVisible();
        dialog->m_salePage->m_list->SortByColumn(3);
        for (int row = 0; row < dialog->m_salePage->m_list->GetItemCount(); ++row) {
            view.salesAfterSort.append(dialog->m_salePage->m_list->GetItemText(row, 3));
        }
        // reject ends the modal loop, so the emit below returns.
        dialog->reject();
    });
    // Emitting the command runs the dialog modally; the call returns after reject.
    emit list->listCommand(CRecordListCtrl::CmdShowDetails);
    return view;
}
} // namespace

// Detail records list one product's sales and purchases from the stock list or the profit list,
// limited to the dated query's range when there is one.
void TestRecords::detailRecords()
{
    Shop shop;
    CLedgerDlg* window = shop.window.get();
    shop.fixture.addRecord(true, "2026-02-10 10:00:00", "可乐", 10, 25, "已付", "2.5");
    shop.fixture.addRecord(true, "2026-03-05 10:00:00", "可乐", 4, 10, "未付", "2.5");
    shop.fixture.addRecord(false, "2026-02-11 09:30:00", "可乐", 3, 10.5, "已付", "3.5");
    shop.fixture.addRecord(false, "2026-03-10 16:00:00", "可乐", 1, 3.6, "已付", "3.6");
    shop.fixture.addRecord(false, "2026-03-11 16:00:00", "可乐", 2, 7, "已付", "3.5");
    shop.fixture.addRecord(true, "2026-03-01 08:00:00", "雪碧", 6, 12);
    shop.fixture.addRecord(true, "2026-03-01 08:00:00", "O'Neil", 2, 4);
    shop.fixture.addRecord(false, "2026-03-02 08:00:00", "O'Neil", 1, 3);
    window->ShowStock();

    const DetailView cola = showDetails(window->m_stockList, "可乐");
    QCOMPARE(cola.tabs, QStringList({"销售详细表", "进货详细表"}));
    // All three sales of 可乐 appear, across February and March.
    QCOMPARE(cola.sales.size(), 3);
    // The columns are id, date, name, quantity, price, money, paid, two empty columns and user.
    // The price is shown with two decimals, while money keeps the stored '10.5'.
    QCOMPARE(cola.sales.first(),
             QStringList({shop.fixture.scalar("select min(id) from SALE_OUT").toString(),
                          "2026年2月11日",
                          "可乐",
                          "3",
                          "3.50",
                          "10.5",
                          "已付",
                          "",
                          "",
                          "admin"}));
    QCOMPARE(cola.purchases.size(), 2);
    // Purchases come in date order, the second being the one of 5 March.
    QCOMPARE(cola.purchases.at(1).mid(1, 6), QStringList({"2026年3月5日", "可乐", "4", "2.50", "10", "未付"}));
    QVERIFY(!cola.closedByEnter);
    // Sorting on the quantity column turns 3, 1, 2 into 1, 2, 3.
    QCOMPARE(cola.salesAfterSort, QStringList({"1", "2", "3"}));

    // Bought, never sold: an empty sale page.
    const DetailView sprite = showDetails(window->m_stockList, "雪碧");
    QVERIFY(sprite.sales.isEmpty());
    QCOMPARE(sprite.purchases.size(), 1);

    // A name with an apostrophe.
    const DetailView quoted = showDetails(window->m_stockList, "O'Neil");
    QCOMPARE(quoted.sales.size(), 1);
    QCOMPARE(quoted.purchases.size(), 1);

    // No row chosen: both pages empty.
    const DetailView none = showDetails(window->m_stockList, QString());
    QCOMPARE(none.tabs.size(), 2);
    QVERIFY(none.sales.isEmpty() && none.purchases.isEmpty());

    // After a dated stock query only the records of its range (here 2026-3-1 to 2026-3-10).
    AppState::instance().m_bQueryDated = true;
    window->m_stockList->m_strRangeStart = "2026-3-1 00:00:00";
    window->m_stockList->m_strRangeEnd = "2026-3-10 23:59:59";
    const DetailView dated = showDetails(window->m_stockList, "可乐");
    // Only the sale of 10 March and the purchase of 5 March fall between 1 and 10 March; the sale
    // of 11 March is outside.
    QCOMPARE(dated.sales.size(), 1);
    QCOMPARE(dated.sales.first().at(1), QString("2026年3月10日"));
    QCOMPARE(dated.purchases.size(), 1);

    // From the profit list the record list's range is used.
    window->ShowProfit();
    // Showing the profit list clears the dated flag.
    QVERIFY(!AppState::instance().m_bQueryDated);
    const DetailView profit = showDetails(window->m_recordList, "可乐");
    QCOMPARE(profit.sales.size(), 3);
}

// The dialog's product and contact combos come sorted, while remarks keep their insertion order.
void TestRecords::catalogueListsOrder()
{
    Shop shop;
    for (const char* entry : {"雪碧", "Banana", "apple"}) {
        shop.fixture.exec("insert into GOODS_ITEMS (items) values (?)", {QString::fromUtf8(entry)});
    }
    for (const char* name : {"Zoe", "阿明"}) {
        shop.fixture.exec("insert into ADDRESS (name) values (?)", {QString::fromUtf8(name)});
    }
    shop.fixture.exec("insert into REMARK_ITEMS (items) values ('零售')");
    auto dialog = openDialog<CSaleRecordDlg>(shop.window.get());
    auto entries = [](const QComboBox* combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) {
            texts.append(combo->itemText(i));
        }
        return texts;
    };
    // Products and contacts sorted (GBK bytes, ASCII letters without case); remarks in table order.
    QCOMPARE(entries(dialog->m_nameCombo), QStringList({"A01--可乐", "apple", "Banana", "咖啡", "雪碧"}));
    QCOMPARE(entries(dialog->m_personCombo), QStringList({"Zoe", "阿明", "赵六"}));
    QCOMPARE(entries(dialog->m_remarkCombo), QStringList({"批发", "零售"}));
}

// A quantity, price or total whose absolute value reaches 10000000000000 is refused with a warning
// naming that field.
void TestRecords::absurdValuesRefused_data()
{
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("field"); // empty: saved
    // Twenty nines are far above the limit.
    QTest::newRow("20-digit quantity") << true << "99999999999999999999"
                                       << "1"
                                       << "数量";
    // Refused by the range check before the sale's purchase check, since 雪碧 was never bought.
    QTest::newRow("sale quantity") << false << "-99999999999999999999"
                                   << "1"
                                   << "数量";
    // A value exactly at the limit is refused, because it must be strictly below.
    QTest::newRow("price at the limit") << true << "1"
                                        << "10000000000000"
                                        << "单价";
    // 10000000 x 10000000 = 100000000000000 exceeds the limit in the total, though each factor is
    // within range.
    QTest::newRow("total beyond") << true << "10000000"
                                  << "10000000"
                                  << "总金额";
    // Just under the limit with a price of 0: the total is 0, the record is saved, and the summary
    // keeps both decimals.
    QTest::newRow("largest quantity") << true << "9999999999999.99"
                                      << "0"
                                      << "";
}

void TestRecords::absurdValuesRefused()
{
    QFETCH(bool, purchase);
    QFETCH(QString, number);
    QFETCH(QString, price);
    QFETCH(QString, field);
    Shop shop;
    CLedgerDlg* window = shop.window.get();
    // All records are shown, so the summary covers the saved row.
    chooseEntry(window->m_rangeCombo, "所有记录");
    if (!purchase) {
        window->ShowSales();
    }
    std::unique_ptr<RecordDialogBase> dialog;
    if (purchase) {
        dialog = openDialog<CPurchaseRecordDlg>(window);
    } else {
        dialog = openDialog<CSaleRecordDlg>(window);
    }
    fillRecord(dialog.get(), "雪碧", number, price);
    const auto shown = save(dialog.get());
    const int saved = shop.count(purchase ? "select count(*) from BUY_IN" : "select count(*) from SALE_OUT");
    if (field.isEmpty()) {
        QVERIFY(shown.isEmpty());
        QCOMPARE(saved, 1);
        QVERIFY2(window->currentSummaryText().contains("进货总量:9999999999999.99"),
                 qPrintable(window->currentSummaryText()));
        return;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, field + "超出范围，绝对值必须小于 10000000000000，请修改后再保存。");
    QCOMPARE(shown.first().icon, MessageBox::Warning);
    QCOMPARE(saved, 0);
}

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
