// Several tills on one server book: real program processes (korvane-tilldriver) saving at the same time
// against a book on the test server.
#include "LedgerFixture.h"
#include "TestServerCluster.h"
#include "catalog/CContactDlg.h"
#include "catalog/CTermDlg.h"
#include "catalog/CTermsDlg.h"
#include "config/GbkText.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/CSortListCtrl.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "db/BookChanges.h"
#include "db/BookSchema.h"
#include "db/ListQuery.h"
#include "db/RecordStatements.h"
#include "db/ServerBook.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "records/CPurchaseRecordDlg.h"
#include "state/AppState.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <memory>

namespace
{
// A shop's server book in database `database` with admin and, when given, one purchase; each till gets
// a working folder of its own naming the book.
struct Shop {
    Shop(const QString& name, int tills)
        : database(name)
    {
        QString error;
        if (!testServer().start(&error)) {
            qFatal("no test server: %s", qPrintable(error));
        }
        {
            QSqlDatabase db = testServer().freshDatabase(name);
            makeServerTables(db);
            runScript(db, "insert into \"USER\" (userName, power, code) values ('admin', '管理员', '')");
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        for (int till = 0; till < tills; ++till) {
            const QString dir = fixture.file(QString("till%1").arg(till));
            QDir().mkpath(dir + "/data");
            GbkText::writeLineFile(dir + "/DatabaseSet.ini", {GbkText::encode("总店")});
            GbkText::writeLineFile(dir + "/set.ini", {"0", "admin", "3", "0", "0", "0"});
            QDir::setCurrent(dir);
            ServerBook::write("总店", {testServer().host(), 5432, name, testServer().user()}, &error);
            dirs.append(dir);
        }
        QDir::setCurrent(fixture.path());
    }
    ~Shop()
    {
        QSqlDatabase::removeDatabase("shop");
        testServer().dropDatabase(database);
    }
    QSqlDatabase book()
    {
        if (QSqlDatabase::contains("shop")) {
            return QSqlDatabase::database("shop");
        }
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "shop");
        db.setHostName(testServer().host());
        db.setUserName(testServer().user());
        db.setDatabaseName(database);
        db.open();
        return db;
    }
    QVariant value(const ListQuery& statement)
    {
        QVariant result;
        const QString error = queryFirstValue(book(), statement, &result);
        if (!error.isEmpty()) {
            qWarning("%s", qPrintable(error));
        }
        return result;
    }
    // Starts one driver per till with the given arguments and waits for all; their output lines.
    // An empty argument list leaves that till out.
    QList<QStringList> runTills(const QList<QStringList>& arguments)
    {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int till = 0; till < arguments.size(); ++till) {
            if (arguments.at(till).isEmpty()) {
                continue;
            }
            auto process = std::make_unique<QProcess>();
            process->setWorkingDirectory(dirs.at(till));
            process->start(LEDGER_TILLDRIVER, arguments.at(till));
            processes.push_back(std::move(process));
        }
        QList<QStringList> output;
        for (auto& process : processes) {
            process->waitForFinished(240000);
            if (process->exitCode() != 0) {
                qWarning("till: %s", process->readAllStandardError().constData());
            }
            output.append(QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts));
        }
        return output;
    }

    // The window of the first till, logged in as `user` on the purchases of 所有记录; nullptr when the
    // login fails. leaveTill() after it is gone.
    std::unique_ptr<CLedgerDlg> tillWindow(const QString& user)
    {
        QDir::setCurrent(dirs.at(0));
        AppState::instance().m_strWorkDir = dirs.at(0);
        AppState::instance().m_strBookName = "总店";
        auto window = std::make_unique<CLedgerDlg>();
        window->show();
        if (!logIn(*window, user, "")) {
            return nullptr;
        }
        window->m_nDisplayRange = RangeAll;
        window->ShowPurchases();
        return window;
    }
    void leaveTill()
    {
        UnregisterBookDataSource("总店");
        QDir::setCurrent(fixture.path());
    }

    QString database;
    LedgerFixture fixture{false};
    QStringList dirs;
};

int linesStarting(const QList<QStringList>& output, const QString& word)
{
    int count = 0;
    for (const QStringList& lines : output) {
        for (const QString& line : lines) {
            count += line.startsWith(word + ' ') ? 1 : 0;
        }
    }
    return count;
}
} // namespace

class TestTills : public QObject
{
    Q_OBJECT
private slots:
    void salesNeverTakeStockBelowZero();
    void concurrentAddsLoseNothing();
    void concurrentUsersGetIdsOfTheirOwn();
    void sameNewProductsFromTwoTills();
    void sameEntriesFromTwoTills_data();
    void sameEntriesFromTwoTills();
    void otherTillsFollowChanges();
    void staleChangesSaveNothing();
    void staleContactsAndEntriesSaveNothing();
    void listHeldWhileItIsWritten();
    void killedTillLosesNothingCommitted();
    void quietBookSaysNothing();
};

// Three tills sell the same product, one unit at a time, more than the stock holds: exactly the stock is
// sold, the rest refused, and the stock ends at zero.
void TestTills::salesNeverTakeStockBelowZero()
{
    Shop shop("tills_sales", 3);
    QVERIFY(execStatement(shop.book(),
                          {"insert into BUY_IN (\"date\", name, number, money, paid, \"user\") values "
                           "('2026-01-05 09:00:00', '可乐', 40, 80, '已付', 'admin')",
                           {}})
                .isEmpty());
    const auto output = shop.runTills({{"sell", "可乐", "20"}, {"sell", "可乐", "20"}, {"sell", "可乐", "20"}});
    QCOMPARE(linesStarting(output, "sold") + linesStarting(output, "refused"), 60);
    QCOMPARE(linesStarting(output, "sold"), 40);
    QCOMPARE(shop.value({"select count(*) from SALE_OUT", {}}).toInt(), 40);
    QCOMPARE(shop.value(RecordStatements::stockBalance("可乐")).toDouble(), 0.0);
}

// Two tills add purchases at the same time: every record is there once, with an id of its own.
void TestTills::concurrentAddsLoseNothing()
{
    Shop shop("tills_adds", 2);
    const auto output = shop.runTills({{"buy", "甲", "40"}, {"buy", "乙", "40"}});
    QCOMPARE(linesStarting(output, "bought"), 80);
    QCOMPARE(shop.value({"select count(*) from BUY_IN", {}}).toInt(), 80);
    QCOMPARE(shop.value({"select count(distinct id) from BUY_IN", {}}).toInt(), 80);
    QCOMPARE(shop.value({"select count(distinct name) from BUY_IN", {}}).toInt(), 80);
    QCOMPARE(shop.value({"select count(*) from GOODS_ITEMS", {}}).toInt(), 80);
}

// Two tills add users at the same time: each gets the smallest id free at that moment, none is refused
// and no id or name is there twice.
void TestTills::concurrentUsersGetIdsOfTheirOwn()
{
    Shop shop("tills_users", 2);
    const auto output = shop.runTills({{"users", "甲", "15"}, {"users", "乙", "15"}});
    QCOMPARE(linesStarting(output, "added"), 30);
    QCOMPARE(shop.value({"select count(*) from \"USER\"", {}}).toInt(), 31);
    QCOMPARE(shop.value({"select count(distinct userName) from \"USER\"", {}}).toInt(), 31);
    QCOMPARE(shop.value({"select max(id) from \"USER\"", {}}).toInt(), 31); // no gaps: always the smallest free
}

// Two tills buy the same new products at the same time: each product gets one catalogue entry.
void TestTills::sameNewProductsFromTwoTills()
{
    Shop shop("tills_products", 2);
    const auto output = shop.runTills({{"buy", "丁", "25"}, {"buy", "丁", "25"}});
    QCOMPARE(linesStarting(output, "bought"), 50);
    QCOMPARE(shop.value({"select count(*) from BUY_IN", {}}).toInt(), 50);
    QCOMPARE(shop.value({"select count(*) from GOODS_ITEMS", {}}).toInt(), 25);
    QCOMPARE(shop.value({"select count(*) from table2", {}}).toInt(), 25);
}

// Two tills enter the same contacts or remarks at the same time: each is in the book once, and the till
// that came second is told it exists.
void TestTills::sameEntriesFromTwoTills_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("count");
    QTest::newRow("contacts") << "contacts"
                              << "select count(*), count(distinct name) from ADDRESS";
    QTest::newRow("remarks") << "remarks"
                             << "select count(*), count(distinct items) from REMARK_ITEMS";
}

void TestTills::sameEntriesFromTwoTills()
{
    QFETCH(QString, mode);
    QFETCH(QString, count);
    Shop shop("tills_" + mode, 2);
    const auto output = shop.runTills({{mode, "戊", "20"}, {mode, "戊", "20"}});
    QCOMPARE(linesStarting(output, "added"), 20);
    QCOMPARE(linesStarting(output, "exists"), 20);
    QCOMPARE(shop.value({count, {}}).toInt(), 20);
    QCOMPARE(shop.value({count.replace("count(*), ", ""), {}}).toInt(), 20);
}

// A window on the server book follows what another till saves: its list, summary line and counters come up
// to date without a command, and equal what a fresh fill and count show; a user deleted elsewhere is
// logged out here.
void TestTills::otherTillsFollowChanges()
{
    Shop shop("tills_follow", 2);
    QVERIFY(
        execStatement(shop.book(), {"insert into \"USER\" (userName, power, code) values ('李四', '管理员', '')", {}})
            .isEmpty());
    {
        const std::unique_ptr<CLedgerDlg> window = shop.tillWindow("李四");
        QVERIFY(window);
        QCOMPARE(window->m_recordList->GetItemCount(), 0);
        auto recomputed = [&window](bool purchases) {
            const QString shown = window->currentSummaryText() + "|" + window->m_strBuyCount + "|"
                                  + window->m_strSaleCount + "|" + window->m_strProfitTotal;
            purchases ? window->FillPurchaseList() : window->FillSaleList();
            window->UpdateRecordCounts();
            const QString fresh = window->currentSummaryText() + "|" + window->m_strBuyCount + "|"
                                  + window->m_strSaleCount + "|" + window->m_strProfitTotal;
            return std::pair{shown, fresh};
        };

        shop.runTills({{}, {"buy", "甲", "5"}});
        QTRY_COMPARE_WITH_TIMEOUT(window->m_recordList->GetItemCount(), 5, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(window->m_strBuyCount, QString("5"), 3000);
        auto [shown, fresh] = recomputed(true);
        QCOMPARE(shown, fresh);

        // Another till modifies, moves, toggles and deletes records: each row follows where a fill puts it,
        // in the fill's colours, and the row the user selected stays selected.
        const auto shownRows = [&window] {
            QStringList rows;
            for (int row = 0; row < window->m_recordList->GetItemCount(); ++row) {
                QString line;
                for (int column = 0; column <= 10; ++column) {
                    line += window->m_recordList->GetItemText(row, column) + "|";
                }
                rows.append(line + window->m_recordList->rowModel()->itemColor(row).name());
            }
            return rows;
        };
        window->SelectListRow(4);
        const QString selectedId = window->m_recordList->GetItemText(4, 10);
        const QStringList changes = {
            "update BUY_IN set number = number + 0.25, money = 7.5 where id = 2",
            "update BUY_IN set \"date\" = '2020-01-01 08:00:00' where id = 4",
            "update BUY_IN set paid = '未付' where id = 1",
            "update BUY_IN set number = -3 where id = 1",
            "delete from BUY_IN where id = 3",
        };
        for (const QString& statement : changes) {
            const QStringList before = shownRows();
            QVERIFY(execStatement(shop.book(), {statement, {}}).isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(shownRows() != before, 3000);
            QCOMPARE(window->m_recordList->GetItemText(window->m_recordList->selectionMark(), 10), selectedId);
            const QStringList followed = shownRows();
            std::tie(shown, fresh) = recomputed(true);
            QCOMPARE(shown, fresh);
            QCOMPARE(followed, shownRows());
            window->SelectListRow(shownRows().indexOf(QRegularExpression(".*\\|" + selectedId + "\\|#.*")));
        }
        QCOMPARE(window->m_recordList->GetItemCount(), 4);
        QCOMPARE(window->m_recordList->GetItemText(0, 10), QString("4"));

        // Sales on the other till move the sale counter and the profit while the purchases stay on screen.
        shop.runTills({{}, {"sell", "甲-2", "1"}});
        QTRY_COMPARE_WITH_TIMEOUT(window->m_strSaleCount, QString("1"), 3000);
        std::tie(shown, fresh) = recomputed(true);
        QCOMPARE(shown, fresh);
        QCOMPARE(window->m_recordList->GetItemCount(), 4);

        // The user's role is changed on another computer: the caption names the new role at once.
        QVERIFY(execStatement(shop.book(), {"update \"USER\" set power = '普通用户' where userName = '李四'", {}})
                    .isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(window->windowTitle().endsWith("记录人:李四（普通用户）"), 3000);

        // The user is deleted on another computer: this window goes back to the login panel.
        MessageBox::takeShown();
        QVERIFY(execStatement(shop.book(), {"delete from \"USER\" where userName = '李四'", {}}).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!window->m_bLoggedIn, 3000);
        const auto said = MessageBox::takeShown();
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first().text, QString("用户“李四”已在另一台电脑上被删除，请重新登录。"));
        QCOMPARE(window->m_userCombo->count(), 1);
    }
    shop.leaveTill();
}

// Another till changes or deletes a record while this till shows it or has it open in 修改: this till's
// modify, paid toggle and delete save nothing, say what changed, and show the record as it is now; its
// summary and counters stay equal to a recount throughout.
void TestTills::staleChangesSaveNothing()
{
    Shop shop("tills_stale", 2);
    shop.runTills({{}, {"buy", "甲", "4"}});
    std::unique_ptr<CLedgerDlg> window = shop.tillWindow("admin");
    QVERIFY(window);
    QCOMPARE(window->m_recordList->GetItemCount(), 4);
    const auto rowOf = [&window](const char* id) {
        for (int row = 0; row < window->m_recordList->GetItemCount(); ++row) {
            if (window->m_recordList->GetItemText(row, 10) == QLatin1String(id)) {
                return row;
            }
        }
        return -1;
    };
    const auto stored = [&shop](const char* id) {
        return shop
            .value({QString("select concat_ws('|', number, paid, remark) from BUY_IN where id = %1").arg(id), {}})
            .toString();
    };
    // The window's own bookkeeping against a fresh count, once the other till's announcements are in.
    const auto totalsExact = [&window] {
        QTest::qWait(300);
        const QString shown
            = window->currentSummaryText() + "|" + window->m_strBuyCount + "|" + window->m_strProfitTotal;
        window->FillPurchaseList();
        window->UpdateRecordCounts();
        const QString fresh
            = window->currentSummaryText() + "|" + window->m_strBuyCount + "|" + window->m_strProfitTotal;
        if (shown != fresh) {
            qWarning("shown %s, recounted %s", qPrintable(shown), qPrintable(fresh));
        }
        return shown == fresh;
    };
    MessageBox::takeShown();

    // 修改 open while the other till changes the quantity: the remark typed here is not saved over it; the
    // dialog then shows the stored quantity, and a second save keeps both changes.
    window->SelectListRow(rowOf("1"));
    QList<MessageBox::Shown> said;
    QString numberShown;
    bool stayedOpen = false;
    bool seen = false;
    whenShown<CPurchaseRecordDlg>(
        [&](CPurchaseRecordDlg* dialog) {
            shop.runTills({{}, {"modify", "1", "10"}});
            dialog->m_remarkCombo->setEditText("柜台备注");
            said = click(dialog->m_saveButton);
            numberShown = dialog->m_numberEdit->text();
            stayedOpen = dialog->isVisible();
            QCOMPARE(stored("1"), QString("10|已付|"));
            dialog->m_remarkCombo->setEditText("柜台备注");
            QVERIFY(click(dialog->m_saveButton).isEmpty());
        },
        &seen);
    window->ModifyRecord();
    QVERIFY(seen);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().text.startsWith("这条记录已在另一台电脑上被修改：\n数量：1.00 → 10.00\n总金额：3.00 → 30.00"),
             qPrintable(said.first().text));
    QVERIFY(stayedOpen);
    QCOMPARE(numberShown, QString("10.00"));
    QCOMPARE(stored("1"), QString("10|已付|柜台备注"));
    QVERIFY(totalsExact());

    // 修改 open while the other till deletes the record: nothing is stored, the dialog closes.
    window->SelectListRow(rowOf("2"));
    whenShown<CPurchaseRecordDlg>(
        [&](CPurchaseRecordDlg* dialog) {
            shop.runTills({{}, {"delete", "2", "1"}});
            dialog->m_remarkCombo->setEditText("柜台备注");
            said = click(dialog->m_saveButton);
            stayedOpen = dialog->isVisible();
        },
        &seen);
    window->ModifyRecord();
    QVERIFY(seen);
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.first().text, QString("这条记录已在另一台电脑上被删除。\n\n修改没有保存。"));
    QVERIFY(!stayedOpen);
    QCOMPARE(shop.value({"select count(*) from BUY_IN", {}}).toInt(), 3);
    QVERIFY(totalsExact());
    QCOMPARE(window->m_recordList->GetItemCount(), 3);

    // The paid toggle and delete of a row whose record changed before the list caught up.
    shop.runTills({{}, {"modify", "3", "5"}});
    window->SelectListRow(rowOf("3"));
    window->TogglePaid();
    said = MessageBox::takeShown();
    QCOMPARE(said.size(), 1);
    QVERIFY2(
        said.first().text.startsWith("第 2 条记录没有改变付否。\n这条记录已在另一台电脑上被修改：\n数量：1.00 → 5.00"),
        qPrintable(said.first().text));
    QCOMPARE(stored("3"), QString("5|已付|"));
    QCOMPARE(window->m_recordList->GetItemText(rowOf("3"), 3), QString("5.00")); // the row shows it now
    QVERIFY(totalsExact());

    shop.runTills({{}, {"modify", "4", "7"}});
    window->SelectListRow(rowOf("4"));
    MessageBox::setNextAnswer(MessageBox::Yes);
    window->DeleteRecords();
    said = MessageBox::takeShown();
    QCOMPARE(said.size(), 2);
    QVERIFY2(said.at(1).text.startsWith("第 3 条记录没有删除。\n这条记录已在另一台电脑上被修改：\n数量：1.00 → 7.00"),
             qPrintable(said.at(1).text));
    QCOMPARE(stored("4"), QString("7|已付|"));
    QVERIFY(totalsExact());

    // The other deleted it before the list caught up.
    shop.runTills({{}, {"delete", "4", "1"}});
    window->SelectListRow(rowOf("4"));
    window->TogglePaid();
    said = MessageBox::takeShown();
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.first().text,
             QString("第 3 条记录没有改变付否。\n这条记录已在另一台电脑上被删除。\n\n列表现在显示它的当前内容。"));
    QCOMPARE(window->m_recordList->GetItemCount(), 2);
    QVERIFY(totalsExact());
    window.reset();
    shop.leaveTill();
}

// The same for contacts and common-term entries another till changes or deletes.
void TestTills::staleContactsAndEntriesSaveNothing()
{
    Shop shop("tills_stale_entries", 1);
    const auto otherTill = [&shop](const QString& statement) {
        QVERIFY(execStatement(shop.book(), {statement, {}}).isEmpty());
    };
    otherTill(
        "insert into ADDRESS (items, name, sex, company, mobilephone) values ('朋友', '王五', '男', '甲公司', '139')");
    otherTill("insert into GOODS_ITEMS (items) values ('A01--可乐')");
    otherTill("insert into table2 (row1, row2, row3, row4) values ('可乐', '2.5', '3', '王五')");
    std::unique_ptr<CLedgerDlg> window = shop.tillWindow("admin");
    QVERIFY(window);
    window->ShowContacts();
    QCOMPARE(window->m_recordList->GetItemCount(), 1);
    MessageBox::takeShown();

    // 修改 open while the other till changes the company, then deletes the contact.
    window->SelectListRow(0);
    QList<MessageBox::Shown> changed;
    QList<MessageBox::Shown> deleted;
    QString companyShown;
    bool seen = false;
    whenShown<CContactDlg>(
        [&](CContactDlg* dialog) {
            otherTill("update ADDRESS set company = '乙公司' where name = '王五'");
            dialog->m_remarkEdit->setText("老客户");
            changed = click(dialog->m_saveButton);
            companyShown = dialog->m_companyEdit->text();
            otherTill("delete from ADDRESS where name = '王五'");
            deleted = click(dialog->m_saveButton);
            QVERIFY(!dialog->isVisible());
        },
        &seen);
    window->ModifyRecord();
    QVERIFY(seen);
    QCOMPARE(changed.size(), 1);
    QVERIFY2(
        changed.first().text.startsWith("此联系人已在另一台电脑上被修改：\n单位：甲公司 → 乙公司\n\n修改没有保存。"),
        qPrintable(changed.first().text));
    QCOMPARE(companyShown, QString("乙公司"));
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.first().text, QString("此联系人已在另一台电脑上被删除。\n\n修改没有保存。"));
    QCOMPARE(shop.value({"select count(*) from ADDRESS", {}}).toInt(), 0);

    // A delete of a contact changed since the list showed it.
    otherTill("insert into ADDRESS (items, name, sex, company, mobilephone) values ('朋友', '赵六', '女', '', '138')");
    window->FillContactList();
    otherTill("update ADDRESS set mobilephone = '137' where name = '赵六'");
    window->SelectListRow(0);
    MessageBox::setNextAnswer(MessageBox::Yes);
    window->DeleteRecords();
    changed = MessageBox::takeShown();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(
        changed.at(1).text,
        QString(
            "第 1 条记录没有删除。\n此联系人已在另一台电脑上被修改：\n手机：138 → 137\n\n列表现在显示它的当前内容。"));
    QCOMPARE(shop.value({"select mobilephone from ADDRESS", {}}).toString(), QString("137"));
    QCOMPARE(window->m_recordList->GetItemText(0, 5), QString("137"));

    // A product entry: its sale price changed while 修改 is open; then a delete of an entry renamed meanwhile.
    {
        CTermsDlg terms(window.get());
        terms.show();
        terms.m_productList->selectRow(0);
        whenShown<CTermDlg>(
            [&](CTermDlg* dialog) {
                otherTill("update table2 set row3 = '3.8' where row1 = '可乐'");
                dialog->m_buyPriceEdit->setText("2.6");
                changed = click(dialog->m_saveButton);
                companyShown = dialog->m_salePriceEdit->text();
                dialog->reject();
            },
            &seen);
        terms.ModifyTerm();
        QVERIFY(seen);
        QCOMPARE(changed.size(), 1);
        QVERIFY2(
            changed.first().text.startsWith("“A01--可乐”已在另一台电脑上被修改：\n销售价：3 → 3.8\n\n修改没有保存。"),
            qPrintable(changed.first().text));
        QCOMPARE(companyShown, QString("3.8"));
        QCOMPARE(shop.value({"select row2 from table2", {}}).toString(), QString("2.5"));

        otherTill("update GOODS_ITEMS set items = 'A02--可乐' where items = 'A01--可乐'");
        terms.m_productList->selectRow(0);
        MessageBox::setNextAnswer(MessageBox::Yes);
        terms.DeleteTerm();
        changed = MessageBox::takeShown();
        QCOMPARE(changed.size(), 2);
        QVERIFY2(changed.at(1).text.startsWith("“A01--可乐”已在另一台电脑上被修改或删除。"),
                 qPrintable(changed.at(1).text));
        QCOMPARE(shop.value({"select items from GOODS_ITEMS", {}}).toString(), QString("A02--可乐"));
    }
    window.reset();
    shop.leaveTill();
}

// Another till deletes a record while this window writes its list to a PDF: the PDF holds the list as it
// was when the writing began, and the window follows the change once it is done.
void TestTills::listHeldWhileItIsWritten()
{
    Shop shop("tills_pdf", 2);
    shop.runTills({{}, {"buy", "甲", "5"}});
    {
        const std::unique_ptr<CLedgerDlg> window = shop.tillWindow("admin");
        QVERIFY(window);
        QCOMPARE(window->m_recordList->GetItemCount(), 5);
        QVERIFY(execStatement(shop.book(), {"delete from BUY_IN where name = '甲-3'", {}}).isEmpty());
        QThread::msleep(300); // the announcement waits on the window's connection, unread
        const QString path = shop.fixture.file("list.pdf");
        FileDialog::setNextFileName(path);
        MessageBox::takeShown();
        window->ExportPdf();
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QCOMPARE(window->m_recordList->GetItemCount(), 5); // not yet followed
        QProcess reader;
        reader.start("pdftotext", {path, "-"});
        QVERIFY(reader.waitForFinished(30000));
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        for (const char* name : {"甲-1", "甲-2", "甲-3", "甲-4", "甲-5"}) {
            QVERIFY2(text.contains(QString::fromUtf8(name)), name);
        }
        QTRY_COMPARE_WITH_TIMEOUT(window->m_recordList->GetItemCount(), 4, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(window->m_strBuyCount, QString("4"), 3000);
    }
    shop.leaveTill();
}

// A till killed in the middle of its saves: every purchase it reported saved is in the book, at most the
// one it was saving when it died is there unreported, and the other till's window shows exactly the book.
void TestTills::killedTillLosesNothingCommitted()
{
    Shop shop("tills_kill", 2);
    {
        const std::unique_ptr<CLedgerDlg> window = shop.tillWindow("admin");
        QVERIFY(window);
        QProcess till;
        till.setWorkingDirectory(shop.dirs.at(1));
        till.start(LEDGER_TILLDRIVER, {"buy", "丙", "100000"});
        QByteArray output;
        while (output.count('\n') < 25 && till.waitForReadyRead(30000)) {
            output += till.readAllStandardOutput();
        }
        till.kill(); // SIGKILL, wherever it is
        till.waitForFinished(10000);
        output += till.readAllStandardOutput();
        const int reported = int(output.count("bought "));
        QVERIFY(reported >= 25);
        const int stored = shop.value({"select count(*) from BUY_IN", {}}).toInt();
        QVERIFY2(stored == reported || stored == reported + 1, qPrintable(QString("%1 %2").arg(reported).arg(stored)));
        QCOMPARE(shop.value({"select count(distinct name) from BUY_IN where name like '丙-%'", {}}).toInt(), stored);
        QCOMPARE(shop.value({"select count(*) from BUY_IN where substr(name, 3)::int <= ?", {reported}}).toInt(),
                 reported);
        QTRY_COMPARE_WITH_TIMEOUT(window->m_strBuyCount, QString::number(stored), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(window->m_recordList->GetItemCount(), stored, 5000);
    }
    shop.leaveTill();
}

// A listener on a book nobody changes reports nothing, also past its connection checks.
void TestTills::quietBookSaysNothing()
{
    Shop shop("tills_quiet", 1);
    QDir::setCurrent(shop.dirs.at(0));
    int reports = 0;
    {
        BookChangeListener listener("总店");
        QVERIFY(listener.isListening());
        connect(&listener, &BookChangeListener::changed, [&reports] { ++reports; });
        QTest::qWait(7000);
    }
    QCOMPARE(reports, 0);
    QDir::setCurrent(shop.fixture.path());
}

QTEST_MAIN(TestTills)
#include "tst_tills.moc"
