/*
 * Qt Test suite for the ledger's query dialogs, driven through a real main window. Each test
 * builds a Shop, which opens the fixture database, pins the clock, logs in as admin and inserts
 * its rows. It then opens one query dialog, works its fields with focus changes, key-press events
 * and wheel events, and presses 查询. Results are read back from the main window's lists, its
 * summary text, the AppState query fields and the message boxes drained by MessageBox::takeShown.
 * The last test calls the QueryCriteria helpers directly to check bound parsing and criterion
 * building.
 */
#include "LedgerFixture.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/QueryStatements.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "queries/CQueryContactDlg.h"
#include "queries/CQueryProfitDlg.h"
#include "queries/CQueryPurchaseDlg.h"
#include "queries/CQuerySaleDlg.h"
#include "queries/CQueryStockDlg.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace
{
// A logged-in main window over a small book; "now" is 2024-03-15 14:30, so the start pickers open on
// 2024-3-1.
struct Shop {
    // Runs after the fixture member is built, because members are built in declaration order and
    // the fixture comes first. The window therefore opens over a database that already exists.
    Shop()
    {
        // The clock is pinned before the window is created, so every default date derived from
        // "now" is fixed. For example, the start picker of each dialog opens on 2024-3-1.
        Clock::setNowForTesting(QDateTime(QDate(2024, 3, 15), QTime(14, 30)));
        window = std::make_unique<CLedgerDlg>();
        window->resize(1400, 900);
        window->show();
        // Logs in as admin, the same user that record() writes by default, so the rows a test
        // inserts belong to the logged-in user.
        window->m_userCombo->setCurrentIndex(window->m_userCombo->findText(QStringLiteral("admin")));
        QTest::mouseClick(window->m_loginButton, Qt::LeftButton);
    }
    // One record; a null QVariant stores NULL.
    void record(const char* table,
                const QString& date,
                const QString& name,
                double number,
                double money,
                const QString& paid = QStringLiteral("已付"),
                const QVariant& person = QString(""),
                const QVariant& remark = QString(""),
                const QVariant& user = QStringLiteral("admin"))
    {
        // The table name is spliced in with arg() because SQL cannot bind a table name; the eight
        // values are bound to the placeholders in order. standby is always written as an empty
        // string, and "date" and "user" are written as quoted identifiers.
        fixture.exec(QStringLiteral("insert into %1 (\"date\", name, number, money, paid, person, remark, \"user\", "
                                    "standby) values (?, ?, ?, ?, ?, ?, ?, ?, '')")
                         .arg(QLatin1String(table)),
                     {date, name, number, money, paid, person, remark, user});
    }
    // Declared before window, so it is built first and destroyed last; the window is torn down
    // while its database is still there.
    LedgerFixture fixture;
    std::unique_ptr<CLedgerDlg> window;
};

// Opens a non-modal dialog parented to the main window and waits until it is active, because most
// tests rely on keyboard focus inside it. If activation times out, it only warns and the test goes
// on. Callers declare the result after their Shop, so the unique_ptr deletes the dialog before the
// parent window would delete it as a child.
template <typename Dialog>
std::unique_ptr<Dialog> openDialog(CLedgerDlg* window)
{
    auto dialog = std::make_unique<Dialog>(window);
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog.get())) {
        qWarning("the dialog did not become active");
    }
    return dialog;
}

// Keys as X11 delivers them: each with its text.
void typeKeys(QWidget* target, const QString& text)
{
    // Sends only a KeyPress, with Qt::Key_unknown and the character as text, and delivers it
    // synchronously. A field's key filter must therefore decide from the event text, not the key
    // code.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

// Gives the field the focus (a placeholder empties), types, and leaves it for the query button.
void enter(QueryDialogBase* dialog, QLineEdit* edit, const QString& text)
{
    // Focus comes first so the field's focus-in handling runs: an open-bound field that shows 无限
    // is emptied. selectAll then makes the typed text replace anything left.
    edit->setFocus();
    edit->selectAll();
    typeKeys(edit, text);
    // Moving focus to the query button fires the field's focus-out handling, for example putting
    // 无限 back in a field left empty, before the query runs.
    dialog->m_queryButton->setFocus();
}

void setDates(QueryDialogBase* dialog, const QDate& start, const QDate& end)
{
    // The no-date box must be cleared first. While it is checked the pickers are disabled, as
    // purchaseExample checks.
    dialog->m_noDateCheck->setChecked(false);
    dialog->m_startDate->setDate(start);
    dialog->m_endDate->setDate(end);
}

QList<MessageBox::Shown> query(QueryDialogBase* dialog)
{
    // Drains messages left over from earlier steps, so the list returned below holds only what
    // this click showed. An empty list means the query raised no message box.
    MessageBox::takeShown();
    QTest::mouseClick(dialog->m_queryButton, Qt::LeftButton);
    return MessageBox::takeShown();
}

// Collects one column of every row, top to bottom, as the list shows it.
QStringList column(const CRecordListCtrl* list, int col)
{
    QStringList texts;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        texts.append(list->GetItemText(row, col));
    }
    return texts;
}

// Both from and to are included, so from 1 to 6 gives six cells.
QStringList row(const CRecordListCtrl* list, int r, int from, int to)
{
    QStringList texts;
    for (int col = from; col <= to; ++col) {
        texts.append(list->GetItemText(r, col));
    }
    return texts;
}
} // namespace

// Each private slot runs as one test, and each _data slot supplies the rows of the slot with the
// same name. Every test builds its own Shop, so no rows carry over between tests.
class TestQueries : public QObject
{
    Q_OBJECT
private slots:
    void dialogPerModule_data();
    void dialogPerModule();
    void purchaseExample();
    void reversedBounds_data();
    void reversedBounds();
    void allEntryInExactMode();
    void fuzzyMatchesInsideTexts();
    void nullTextsLeftOutByDefault();
    void apostropheAndProductCode();
    void stockAsOfEndDate();
    void profitOverSalesRange();
    void contactQuery();
    void placeholders_data();
    void placeholders();
    void keyFilter_data();
    void keyFilter();
    void wheel_data();
    void wheel();
    void contactQueryLeavesTheWheel();
    void queryTwiceKeepsDialogOpen();
    void badBoundRefused_data();
    void badBoundRefused();
    void boundsAndCriteria_data();
    void boundsAndCriteria();
};

void TestQueries::dialogPerModule_data()
{
    QTest::addColumn<int>("module");
    // Each module is paired with the caption of the modal dialog it opens. The chart module opens
    // none, so its expected caption is empty.
    QTest::addColumn<QString>("caption"); // empty: nothing opens
    QTest::newRow("purchases") << int(ModulePurchases) << "查询进货记录";
    QTest::newRow("sales") << int(ModuleSales) << "查询销售记录";
    QTest::newRow("stock") << int(ModuleStock) << "查询库存统计";
    QTest::newRow("profit") << int(ModuleProfit) << "查询盈利情况";
    QTest::newRow("contacts") << int(ModuleContacts) << "查询联系人";
    QTest::newRow("chart") << int(ModuleChart) << "";
}

void TestQueries::dialogPerModule()
{
    QFETCH(int, module);
    QFETCH(QString, caption);
    Shop shop;
    // Set directly rather than through a Show* call, so OpenQueryDialog picks its dialog from this
    // value alone.
    AppState::instance().m_nModule = module;
    QString shown;
    // Queued before the call so that, if OpenQueryDialog runs a modal loop, the timer fires inside
    // it, records the title and rejects the dialog so the call returns. If no loop runs,
    // processEvents fires the timer afterwards; it finds no modal widget and leaves shown empty.
    QTimer::singleShot(0, [&shown] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            shown = dialog->windowTitle();
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    shop.window->OpenQueryDialog();
    QCoreApplication::processEvents();
    QCOMPARE(shown, caption);
}

void TestQueries::purchaseExample()
{
    Shop shop;
    // Trace for 2024-3-1 to 2024-3-5, exact 米, at least 5, paid index 2. Kept: 10 on the 1st and 6
    // on the 5th at 20:00, because the end day runs to 23:59:59. Dropped: 3 for being below 5, the
    // 6th at midnight, the 已付 row, 糯米 and the 29th. Totals: 10+6 = 16 units and 50+30 = 80, all
    // unpaid.
    shop.record("BUY_IN", "2024-03-01 09:00:00", "米", 10, 50, "未付");
    shop.record("BUY_IN", "2024-03-03 10:00:00", "米", 3, 15, "未付"); // fewer than 5
    shop.record("BUY_IN", "2024-03-05 20:00:00", "米", 6, 30, "未付");
    shop.record("BUY_IN", "2024-03-06 00:00:00", "米", 8, 40, "未付"); // after the end day
    shop.record("BUY_IN", "2024-03-02 11:00:00", "米", 7, 35, "已付");
    shop.record("BUY_IN", "2024-03-02 12:00:00", "糯米", 9, 45, "未付"); // exact mode: another product
    shop.record("BUY_IN", "2024-02-29 23:59:59", "米", 9, 45, "未付"); // before the start day
    shop.window->ShowPurchases();
    auto dialog = openDialog<CQueryPurchaseDlg>(shop.window.get());
    QCOMPARE(dialog->windowTitle(), QString("查询进货记录"));
    // The dialog opens with the no-date box checked and the pickers disabled, yet already holding
    // the date derived from the pinned clock.
    QVERIFY(dialog->m_noDateCheck->isChecked() && !dialog->m_startDate->isEnabled());
    QCOMPARE(dialog->m_startDate->date(), QDate(2024, 3, 1));
    QCOMPARE(dialog->m_productCombo->currentText(), QString(" 选择全部"));
    setDates(dialog.get(), QDate(2024, 3, 1), QDate(2024, 3, 5));
    QVERIFY(dialog->m_startDate->isEnabled() && dialog->m_endDate->isEnabled());
    dialog->m_exactRadio->setChecked(true);
    dialog->m_productCombo->setEditText("米");
    enter(dialog.get(), dialog->m_numberLowEdit, "5");
    // Index 2 of the paid combo is the choice that keeps the 未付 rows and leaves out the 已付 row, as
    // the expected list shows.
    dialog->m_paidCombo->setCurrentIndex(2);
    QVERIFY(query(dialog.get()).isEmpty());
    // Column 3 holds the quantity and column 1 the date. The dates show in a different format from
    // the one stored, and the range in the summary is widened to whole days.
    const CRecordListCtrl* list = shop.window->m_recordList;
    QCOMPARE(column(list, 3), QStringList({"10.00", "6.00"}));
    QCOMPARE(column(list, 1), QStringList({"2024年3月1日 09:00:00", "2024年3月5日 20:00:00"}));
    const AppState& state = AppState::instance();
    QCOMPARE(state.m_strSummaryRange, QString("2024-3-1 00:00:00至2024-3-5 23:59:59"));
    QCOMPARE(state.m_strSummaryProduct, QString("米"));
    QCOMPARE(shop.window->currentSummaryText(),
             QString(" 商品:米  进货总量:16.00  进货总额:80.00  未付额:80.00  "
                     "汇总范围:2024-3-1 00:00:00至2024-3-5 23:59:59，共2条记录"));
    // A successful query leaves the dialog open, so the user can refine the query and run it
    // again.
    QVERIFY(dialog->isVisible());
}

void TestQueries::reversedBounds_data()
{
    QTest::addColumn<bool>("reversed");
    QTest::newRow("in order") << false;
    QTest::newRow("reversed") << true;
}

// A range given the other way round is the range between its two ends, for numbers and dates alike.
void TestQueries::reversedBounds()
{
    // In order, the query is 2024-3-2 to 2024-3-5 with quantities 5 to 8. Kept: 5 on the 3rd, 6 on
    // the 4th and 8 on the 5th at 20:00. Dropped: 10 for being too many, and the 6th for being
    // after the range. The rows list in date order.
    QFETCH(bool, reversed);
    Shop shop;
    shop.record("BUY_IN", "2024-03-01 09:00:00", "米", 10, 50); // too many
    shop.record("BUY_IN", "2024-03-03 10:00:00", "米", 5, 15);
    shop.record("BUY_IN", "2024-03-05 20:00:00", "米", 8, 30);
    shop.record("BUY_IN", "2024-03-04 08:00:00", "米", 6, 30);
    shop.record("BUY_IN", "2024-03-06 09:00:00", "米", 6, 30); // after the range
    shop.window->ShowPurchases();
    auto dialog = openDialog<CQueryPurchaseDlg>(shop.window.get());
    // Between 2024-3-3 00:00:00 and 2024-3-5 23:59:59, or its two ends the other way round: the engine
    // reads the range between the two ends it is given.
    if (reversed) {
        setDates(dialog.get(), QDate(2024, 3, 5), QDate(2024, 3, 2));
        enter(dialog.get(), dialog->m_numberLowEdit, "8");
        enter(dialog.get(), dialog->m_numberHighEdit, "5");
    } else {
        setDates(dialog.get(), QDate(2024, 3, 2), QDate(2024, 3, 5));
        enter(dialog.get(), dialog->m_numberLowEdit, "5");
        enter(dialog.get(), dialog->m_numberHighEdit, "8");
    }
    QVERIFY(query(dialog.get()).isEmpty());
    const CRecordListCtrl* list = shop.window->m_recordList;
    // Reversed, the dates are 2024-3-2 23:59:59 … 2024-3-5 00:00:00: the 5th's record at 20:00 is out.
    QCOMPARE(column(list, 3), reversed ? QStringList({"5.00", "6.00"}) : QStringList({"5.00", "6.00", "8.00"}));
}

void TestQueries::allEntryInExactMode()
{
    Shop shop;
    shop.record("SALE_OUT", "2024-03-01 09:00:00", "米", 1, 5, "已付", "", "批发");
    shop.record("SALE_OUT", "2024-03-02 09:00:00", "面", -2, -8, "未付", "王五", "");
    shop.window->ShowSales();
    auto dialog = openDialog<CQuerySaleDlg>(shop.window.get());
    // No date range and exact mode, with the product combo still on its all-entry. The summary
    // then reports 所有记录 and names the all-entry as the product.
    dialog->m_exactRadio->setChecked(true);
    QVERIFY(query(dialog.get()).isEmpty());
    // The all-entry never becomes = ' 选择全部': every row is there, the return too.
    QCOMPARE(column(shop.window->m_recordList, 2), QStringList({"米", "面"}));
    QCOMPARE(AppState::instance().m_strSummaryRange, QString("所有记录"));
    QCOMPARE(AppState::instance().m_strSummaryProduct, QString(" 选择全部"));
    // The return row counts with its negative values: 1 + (-2) = -1 units and 5 + (-8) = -3 in
    // money.
    QVERIFY(shop.window->currentSummaryText().startsWith(" 商品: 选择全部  销售总量:-1.00  销售总额:-3.00"));
}

void TestQueries::fuzzyMatchesInsideTexts()
{
    Shop shop;
    for (const char* user : {"ab", "ba", "cc"}) {
        // The user column is column 9. Each row gets a distinct product name and user, so matches
        // can be told apart.
        shop.record("BUY_IN", "2024-03-01 09:00:00", QString("货") + user, 1, 1, "已付", "", "", QString(user));
    }
    shop.window->ShowPurchases();
    auto dialog = openDialog<CQueryPurchaseDlg>(shop.window.get());
    // In fuzzy mode "a" matches anywhere inside a text, so it finds both ab and ba but not cc.
    dialog->m_userCombo->setEditText("a");
    QVERIFY(query(dialog.get()).isEmpty());
    QCOMPARE(column(shop.window->m_recordList, 9), QStringList({"ab", "ba"}));
    // The same text in exact mode matches no user.
    dialog->m_exactRadio->setChecked(true);
    query(dialog.get());
    QCOMPARE(shop.window->m_recordList->GetItemCount(), 0);
}

void TestQueries::nullTextsLeftOutByDefault()
{
    Shop shop;
    shop.record("BUY_IN", "2024-03-01 09:00:00", "米", 1, 1, "已付", "", "");
    shop.record("BUY_IN", "2024-03-02 09:00:00", "面", 1, 1, "已付", "", QVariant()); // remark NULL
    shop.window->ShowPurchases();
    auto dialog = openDialog<CQueryPurchaseDlg>(shop.window.get());
    // With every criterion left at its default, a LIKE comparison against NULL is never true in
    // SQL. The row whose remark is NULL therefore drops out, while the empty-string remark still
    // matches.
    query(dialog.get());
    QCOMPARE(column(shop.window->m_recordList, 2), QStringList({"米"}));
}

void TestQueries::apostropheAndProductCode()
{
    Shop shop;
    // The doubled apostrophes are SQL escaping and store B07--O'Neil's, a product code joined to a
    // name.
    shop.fixture.exec("insert into GOODS_ITEMS (items) values ('B07--O''Neil''s')");
    shop.record("BUY_IN", "2024-03-01 09:00:00", "O'Neil's", 1, 1);
    shop.record("BUY_IN", "2024-03-01 10:00:00", "Neil", 1, 1);
    shop.window->ShowPurchases();
    auto dialog = openDialog<CQueryPurchaseDlg>(shop.window.get());
    // Greater than 0 because index 0 of the combo holds the all-entry, so the real item appears
    // after it.
    QVERIFY(dialog->m_productCombo->findText("B07--O'Neil's") > 0);
    dialog->m_exactRadio->setChecked(true);
    // Choosing the coded entry in exact mode matches only the record named O'Neil's. The code part
    // is not compared with record names, and Neil is not matched even though it is contained in
    // the name.
    dialog->m_productCombo->setEditText("B07--O'Neil's");
    QVERIFY(query(dialog.get()).isEmpty());
    QCOMPARE(column(shop.window->m_recordList, 2), QStringList({"O'Neil's"}));
    // The summary names the product as it was chosen, code and all.
    QCOMPARE(AppState::instance().m_strSummaryProduct, QString("B07--O'Neil's"));
}

void TestQueries::stockAsOfEndDate()
{
    Shop shop;
    // Stock as of 2024-3-5, with purchases and sales counted from the beginning up to the end day.
    // 米: 10 bought, 4 sold, 6 left, and 6 × (50/10) = 30 in value. 面: 3 bought, 0 sold, 12 in
    // value. 盐 was never bought, so it gets no row. Totals: 13 in, 4 out, 9 left and 42 in value.
    shop.record("BUY_IN", "2024-01-10 09:00:00", "米", 10, 50);
    shop.record("BUY_IN", "2024-03-06 00:00:00", "米", 5, 25); // after the end day
    shop.record("SALE_OUT", "2024-03-05 23:00:00", "米", 4, 36);
    shop.record("SALE_OUT", "2024-03-06 08:00:00", "米", 2, 18); // after the end day
    shop.record("BUY_IN", "2024-02-01 09:00:00", "面", 3, 12); // never sold
    shop.record("SALE_OUT", "2024-03-01 09:00:00", "盐", 1, 2); // sold, never bought
    shop.window->ShowStock();
    auto dialog = openDialog<CQueryStockDlg>(shop.window.get());
    // The stock dialog's purchase bounds open as 0 for the lower and 无限 for the upper, unlike the
    // record dialogs.
    QCOMPARE(dialog->m_inLowEdit->text(), QString("0"));
    QCOMPARE(dialog->m_inHighEdit->text(), QString("无限"));
    setDates(dialog.get(), QDate(2024, 3, 1), QDate(2024, 3, 5));
    QVERIFY(query(dialog.get()).isEmpty());
    const CRecordListCtrl* list = shop.window->m_stockList;
    QCOMPARE(list->GetItemCount(), 2);
    // Sorted because the order of the stock rows is not part of what is checked.
    QStringList rows = {row(list, 0, 1, 6).join('|'), row(list, 1, 1, 6).join('|')};
    rows.sort();
    QCOMPARE(
        rows,
        QStringList({"米|10.00|4.00|6.00|30.00|2024-3-1至2024-3-5", "面|3.00|0.00|3.00|12.00|2024-3-1至2024-3-5"}));
    const AppState& state = AppState::instance();
    QVERIFY(state.m_bQueryDated);
    QCOMPARE(state.m_strQueryRange, QString("2024-3-1至2024-3-5"));
    // The list keeps the widened whole-day ends, even though its range column shows only the
    // dates.
    QCOMPARE(list->m_strRangeStart, QString("2024-3-1 00:00:00"));
    QCOMPARE(list->m_strRangeEnd, QString("2024-3-5 23:59:59"));
    QVERIFY(shop.window->currentSummaryText().startsWith(
        " 进货总量:13.00  销售总量:4.00  库存总余量:9.00  库存总金额:42.00 (2024-3-1至2024-3-5，共2条记录)"));

    // Without the date limit every record counts, and the list says so.
    dialog->m_noDateCheck->setChecked(true);
    query(dialog.get());
    QVERIFY(!state.m_bQueryDated);
    // Undated, the post-range rows count too: 米 has 10+5 = 15 in and 4+2 = 6 out, leaving 9.
    // Column 6 then reads 不指定日期 instead of a range.
    QStringList undated = {row(list, 0, 1, 4).join('|'), row(list, 1, 1, 4).join('|')};
    undated.sort();
    QCOMPARE(undated, QStringList({"米|15.00|6.00|9.00", "面|3.00|0.00|3.00"}));
    QCOMPARE(list->GetItemText(0, 6), QString("不指定日期"));
}

void TestQueries::profitOverSalesRange()
{
    Shop shop;
    // Only sales inside the range are counted. For 米: average cost 50/10 = 5, 4 sold for 36, cost
    // 4 × 5 = 20, profit 36 - 20 = 16. 面 sold nothing in the range, so it has no row.
    shop.record("BUY_IN", "2024-01-10 09:00:00", "米", 10, 50);
    shop.record("SALE_OUT", "2024-03-03 09:00:00", "米", 4, 36);
    shop.record("SALE_OUT", "2024-03-09 09:00:00", "米", 1, 9); // after the range
    shop.record("BUY_IN", "2024-01-10 09:00:00", "面", 5, 10);
    shop.record("SALE_OUT", "2024-02-20 09:00:00", "面", 2, 8); // no sale of 面 in the range
    shop.window->ShowProfit();
    auto dialog = openDialog<CQueryProfitDlg>(shop.window.get());
    // Defaults differ per bound: the profit lower bound is open and shows 无限, while the
    // average-cost lower bound starts at 0.
    QCOMPARE(dialog->m_profitLowEdit->text(), QString("无限"));
    QCOMPARE(dialog->m_costLowEdit->text(), QString("0"));
    setDates(dialog.get(), QDate(2024, 3, 1), QDate(2024, 3, 5));
    QVERIFY(query(dialog.get()).isEmpty());
    const CRecordListCtrl* list = shop.window->m_recordList;
    QCOMPARE(list->GetItemCount(), 1);
    QCOMPARE(row(list, 0, 1, 7), QStringList({"米", "5.00", "4.00", "36.00", "20.00", "16.00", "2024-3-1至2024-3-5"}));
    QCOMPARE(list->m_strRangeStart, QString("2024-3-1 00:00:00"));
    QVERIFY(shop.window->currentSummaryText().startsWith(
        " 销售总额:36.00  成本总额:20.00  盈利总额:16.00 (2024-3-1至2024-3-5，共1条记录)"));

    // Undated: every purchased product with its sales.
    dialog->m_noDateCheck->setChecked(true);
    query(dialog.get());
    // Undated, 面's sale on 2024-2-20 counts as well, so both purchased products get a row.
    QCOMPARE(list->GetItemCount(), 2);
}

void TestQueries::contactQuery()
{
    Shop shop;
    for (const auto& [name, sex, company] :
         {std::tuple{"张丽", "女", ""}, std::tuple{"张伟", "男", "饮料批发"}, std::tuple{"李娜", "女", "超市"}}) {
        shop.fixture.exec("insert into ADDRESS (items, name, sex, company, mobilephone, telephone, QQ, E_mail) "
                          "values ('客户', ?, ?, ?, '13800000000', '', '', '')",
                          {QString(name), QString(sex), QString(company)});
    }
    // This contact has NULL group and company, so the LIKE criteria on those fields never match
    // it, whatever name and sex are chosen.
    shop.fixture.exec("insert into ADDRESS (name, sex) values ('张红', '女')"); // NULL group and company
    shop.window->ShowContacts();
    auto dialog = openDialog<CQueryContactDlg>(shop.window.get());
    QCOMPARE(dialog->windowTitle(), QString("查询联系人"));
    QCOMPARE(dialog->m_nameCombo->itemText(0), QString(" 选择全部"));
    // Fuzzy "张" with 女 matches only 张丽: 张伟 is male, 李娜 lacks 张, and 张红 is left out by its NULL
    // fields.
    dialog->m_nameCombo->setEditText("张");
    dialog->m_sexCombo->setCurrentIndex(dialog->m_sexCombo->findText("女"));
    QVERIFY(query(dialog.get()).isEmpty());
    QCOMPARE(column(shop.window->m_recordList, 2), QStringList({"张丽"}));
    // Exact mode with 男.
    dialog->m_exactRadio->setChecked(true);
    // Index 0 is the all-entry. Even in exact mode it becomes a match-all pattern rather than a
    // comparison with its own text, so only the sex narrows the result.
    dialog->m_nameCombo->setCurrentIndex(0);
    dialog->m_sexCombo->setCurrentIndex(dialog->m_sexCombo->findText("男"));
    query(dialog.get());
    QCOMPARE(column(shop.window->m_recordList, 2), QStringList({"张伟"}));
}

void TestQueries::placeholders_data()
{
    QTest::addColumn<QString>("field"); // purchase: an open bound; stock: a lower bound with default 0
    QTest::addColumn<QString>("typed"); // empty: the field is left empty
    QTest::addColumn<QString>("whileFocused");
    QTest::addColumn<QString>("afterwards");
    // An open bound empties on focus and shows 无限 again if left empty. A lower bound that defaults
    // to 0 keeps its 0 on focus and gets it back when cleared.
    QTest::newRow("open bound empties, comes back") << "purchase"
                                                    << ""
                                                    << ""
                                                    << "无限";
    QTest::newRow("open bound keeps a number") << "purchase"
                                               << "5"
                                               << ""
                                               << "5";
    QTest::newRow("zero stays on focus") << "stock"
                                         << ""
                                         << "0"
                                         << "0";
    QTest::newRow("zero comes back when emptied") << "stock"
                                                  << "<clear>"
                                                  << "0"
                                                  << "0";
}

void TestQueries::placeholders()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, whileFocused);
    QFETCH(QString, afterwards);
    Shop shop;
    // The dialog is held through the base class so every branch can share the steps below.
    // Deleting through the base pointer works because QObject's destructor is virtual.
    std::unique_ptr<QueryDialogBase> dialog;
    QLineEdit* edit = nullptr;
    if (field == "purchase") {
        auto purchase = openDialog<CQueryPurchaseDlg>(shop.window.get());
        edit = purchase->m_moneyHighEdit;
        dialog = std::move(purchase);
    } else {
        auto stock = openDialog<CQueryStockDlg>(shop.window.get());
        edit = stock->m_balanceLowEdit;
        dialog = std::move(stock);
    }
    edit->setFocus();
    QCOMPARE(edit->text(), whileFocused);
    // <clear> empties the field directly, so the test can check that focus-out fills it again with
    // 0.
    if (typed == "<clear>") {
        edit->clear();
    } else {
        typeKeys(edit, typed);
    }
    dialog->m_queryButton->setFocus();
    QCOMPARE(edit->text(), afterwards);
}

void TestQueries::keyFilter_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    // Each row is a field, the characters typed into it and the text kept. Purchase and stock
    // fields keep digits only. Sale quantities also keep a minus but drop the point, so -3.5 gives
    // -35. Cost keeps the point but not the minus, and turns the full-width 。 into '.'. Profit
    // keeps the minus and the point, turns ． into '.', and drops the x.
    QTest::newRow("purchase: digits only") << "purchase"
                                           << "1a -.2"
                                           << "12";
    QTest::newRow("sale: minus") << "sale"
                                 << "-3.5"
                                 << "-35";
    QTest::newRow("stock: digits only") << "stock"
                                        << "-1.5"
                                        << "15";
    QTest::newRow("profit cost: point") << "cost"
                                        << "-12.5"
                                        << "12.5";
    QTest::newRow("profit cost: full stop") << "cost"
                                            << "12。5"
                                            << "12.5";
    QTest::newRow("profit: minus and point") << "profit"
                                             << "-1．5x"
                                             << "-1.5";
}

void TestQueries::keyFilter()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    Shop shop;
    std::unique_ptr<QueryDialogBase> dialog;
    QLineEdit* edit = nullptr;
    if (field == "purchase" || field == "sale") {
        // Both branches are converted to the shared CQueryRecordDlg so the conditional has one
        // type; m_numberLowEdit comes from that shared class.
        auto records = field == "purchase"
                           ? std::unique_ptr<CQueryRecordDlg>(openDialog<CQueryPurchaseDlg>(shop.window.get()))
                           : std::unique_ptr<CQueryRecordDlg>(openDialog<CQuerySaleDlg>(shop.window.get()));
        edit = records->m_numberLowEdit;
        dialog = std::move(records);
    } else if (field == "stock") {
        auto stock = openDialog<CQueryStockDlg>(shop.window.get());
        edit = stock->m_outHighEdit;
        dialog = std::move(stock);
    } else {
        auto profit = openDialog<CQueryProfitDlg>(shop.window.get());
        edit = field == "cost" ? profit->m_costHighEdit : profit->m_profitLowEdit;
        dialog = std::move(profit);
    }
    edit->setFocus();
    // The field starts empty on focus: the open bounds clear their 无限, and no field here holds a
    // lower-bound 0.
    QVERIFY(edit->text().isEmpty());
    typeKeys(edit, keys);
    QTEST(edit->text(), "text");
    // Editing keys pass: Delete with its X11 text, then Backspace.
    edit->setCursorPosition(0);
    // Delete and Backspace carry non-digit text (0x7f and \b), so the filter has to let editing
    // keys through by their key code. Delete at the start removes the first character and
    // Backspace at the end removes the last: -1.5 becomes 1., and 12 becomes empty.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
    QApplication::sendEvent(edit, &del);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    edit->end(false);
    QApplication::sendEvent(edit, &backspace);
    QFETCH(QString, text);
    QCOMPARE(edit->text(), text.mid(1).chopped(1));
}

void TestQueries::wheel_data()
{
    QTest::addColumn<QString>("field"); // low, high (purchase 数量), profit (盈利金额 lower), cost (平均成本 lower)
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("result");
    QTest::newRow("open bound forward") << "high"
                                        << "无限" << 120 << "1";
    QTest::newRow("open bound back") << "high"
                                     << "无限" << -120 << "无限";
    QTest::newRow("lower 1 back") << "low"
                                  << "1" << -120 << "0";
    QTest::newRow("lower 0 back") << "low"
                                  << "0" << -120 << "0";
    QTest::newRow("upper 1 back") << "high"
                                  << "1" << -120 << "1";
    QTest::newRow("upper 2 back") << "high"
                                  << "2" << -120 << "1";
    QTest::newRow("profit below zero") << "profit"
                                       << "0" << -120 << "-1";
    QTest::newRow("decimal steps its integer part") << "cost"
                                                    << "12.5" << 120 << "13";
    QTest::newRow("sideways wheel") << "high"
                                    << "5" << 0 << "5";
    QTest::newRow("past the int range") << "high"
                                        << "99999999999" << 120 << "100000000000";
    QTest::newRow("at the largest number") << "high"
                                           << "9223372036854775807" << 120 << "9223372036854775807";
    QTest::newRow("beyond the largest number") << "high"
                                               << "99999999999999999999" << 120 << "9223372036854775807";
    QTest::newRow("profit at the smallest number") << "profit"
                                                   << "-9223372036854775808" << -120 << "-9223372036854775808";
}

void TestQueries::wheel()
{
    QFETCH(QString, field);
    QFETCH(QString, start);
    QFETCH(int, delta);
    Shop shop;
    std::unique_ptr<QueryDialogBase> dialog;
    QLineEdit* edit = nullptr;
    if (field == "low" || field == "high") {
        auto purchase = openDialog<CQueryPurchaseDlg>(shop.window.get());
        edit = field == "low" ? purchase->m_numberLowEdit : purchase->m_numberHighEdit;
        dialog = std::move(purchase);
    } else {
        auto profit = openDialog<CQueryProfitDlg>(shop.window.get());
        edit = field == "profit" ? profit->m_profitLowEdit : profit->m_costLowEdit;
        dialog = std::move(profit);
    }
    edit->setFocus();
    edit->setText(start);
    // Captured so the final check can prove that the wheel moved only the focused number, not the
    // end date.
    const QDate endDate = dialog->m_endDate->date();
    // The wheel goes to the exit button, not the field. The dialog still steps the focused number
    // field, so where the pointer is does not matter.
    const QPoint at = dialog->m_exitButton->rect().center();
    QWheelEvent event(at,
                      dialog->m_exitButton->mapToGlobal(at),
                      QPoint(),
                      delta == 0 ? QPoint(120, 0) : QPoint(0, delta),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(dialog->m_exitButton, &event);
    QTEST(edit->text(), "result");
    QCOMPARE(dialog->m_endDate->date(), endDate); // a number in focus: the dates stay
}

// The contact query has no dates and no numbers: its controls keep the wheel for themselves.
void TestQueries::contactQueryLeavesTheWheel()
{
    Shop shop;
    shop.window->ShowContacts();
    auto dialog = openDialog<CQueryContactDlg>(shop.window.get());
    // With no number field and no date in this dialog, the combo's own wheel handling runs. One
    // notch down moves the sex combo from index 0 to index 1.
    dialog->m_sexCombo->setFocus();
    QCOMPARE(dialog->m_sexCombo->currentIndex(), 0);
    const QPoint at = dialog->m_sexCombo->rect().center();
    QWheelEvent event(at,
                      dialog->m_sexCombo->mapToGlobal(at),
                      QPoint(),
                      QPoint(0, -120),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(dialog->m_sexCombo, &event);
    QCOMPARE(dialog->m_sexCombo->currentIndex(), 1);
}

void TestQueries::queryTwiceKeepsDialogOpen()
{
    Shop shop;
    shop.record("BUY_IN", "2024-03-01 09:00:00", "米", 1, 1);
    shop.record("BUY_IN", "2024-03-02 09:00:00", "面", 1, 1);
    shop.window->ShowPurchases();
    auto dialog = openDialog<CQueryPurchaseDlg>(shop.window.get());
    dialog->m_productCombo->setEditText("米");
    query(dialog.get());
    QCOMPARE(column(shop.window->m_recordList, 2), QStringList({"米"}));
    dialog->m_productCombo->setEditText("面");
    // Return in the combo triggers the default button, so this runs a second query on 面 without
    // the dialog closing.
    QTest::keyClick(dialog->m_productCombo, Qt::Key_Return); // 查询 is the default button
    QCOMPARE(column(shop.window->m_recordList, 2), QStringList({"面"}));
    QVERIFY(dialog->isVisible());
    // Only the exit button hides the dialog.
    QTest::mouseClick(dialog->m_exitButton, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
}

void TestQueries::badBoundRefused_data()
{
    QTest::addColumn<QString>("dialogKind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // A field's text is refused when it is not a number. The message quotes the field's label and
    // its text, and the message box caption is 错误.
    QTest::newRow("two points") << "profit"
                                << "1.2.3"
                                << "平均成本的下限“1.2.3”不是有效的数字，请修改后再查询。";
    QTest::newRow("a lone minus") << "sale"
                                  << "-"
                                  << "数量的下限“-”不是有效的数字，请修改后再查询。";
    // Return is pressed while the empty stock lower bound still has focus, so its focus-out never
    // restores the 0 and the empty text reaches the query.
    QTest::newRow("empty, Enter before leaving") << "stock"
                                                 << ""
                                                 << "进货数量的下限“”不是有效的数字，请修改后再查询。";
}

void TestQueries::badBoundRefused()
{
    QFETCH(QString, dialogKind);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Shop shop;
    shop.record("BUY_IN", "2024-03-01 09:00:00", "米", 1, 1);
    shop.record("SALE_OUT", "2024-03-01 09:00:00", "米", 1, 1);
    std::unique_ptr<QueryDialogBase> dialog;
    QLineEdit* edit = nullptr;
    if (dialogKind == "profit") {
        shop.window->ShowProfit();
        auto profit = openDialog<CQueryProfitDlg>(shop.window.get());
        edit = profit->m_costLowEdit;
        dialog = std::move(profit);
    } else if (dialogKind == "sale") {
        shop.window->ShowSales();
        auto sale = openDialog<CQuerySaleDlg>(shop.window.get());
        edit = sale->m_numberLowEdit;
        dialog = std::move(sale);
    } else {
        shop.window->ShowStock();
        auto stock = openDialog<CQueryStockDlg>(shop.window.get());
        edit = stock->m_inLowEdit;
        dialog = std::move(stock);
    }
    // Captured before editing, so the checks below prove that a refused query leaves both the
    // list's SQL and the summary untouched.
    const ListQuery before = AppState::instance().m_strListSql;
    const QString summary = shop.window->currentSummaryText();
    edit->setText(text);
    edit->setFocus();
    MessageBox::takeShown();
    // Return without leaving the field means the query is refused with the text exactly as set,
    // and focus goes back to the offending field.
    QTest::keyClick(edit, Qt::Key_Return);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, message);
    QCOMPARE(shown.first().caption, QString("错误"));
    QCOMPARE(AppState::instance().m_strListSql, before);
    QCOMPARE(shop.window->currentSummaryText(), summary);
    QVERIFY(edit->hasFocus());
}

void TestQueries::boundsAndCriteria_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QVariant>("bound"); // invalid: refused
    // An open bound reads as ±99999999, with the sign depending on which end it is. Integers,
    // decimals and negatives parse as themselves. Empty text, a second point and a lone minus give
    // no value.
    QTest::newRow("open lower") << "无限" << false << QVariant(-99999999.0);
    QTest::newRow("open upper") << "无限" << true << QVariant(99999999.0);
    QTest::newRow("integer") << "5" << false << QVariant(5.0);
    QTest::newRow("decimal") << "12.5" << true << QVariant(12.5);
    QTest::newRow("negative") << "-3" << false << QVariant(-3.0);
    QTest::newRow("empty") << "" << false << QVariant();
    QTest::newRow("two points") << "1.2.3" << false << QVariant();
    QTest::newRow("minus alone") << "-" << false << QVariant();
}

void TestQueries::boundsAndCriteria()
{
    QFETCH(QString, text);
    QFETCH(bool, upper);
    QFETCH(QVariant, bound);
    // A plain function call that needs no Shop; upper only decides which sign 无限 takes.
    const std::optional<double> value = QueryCriteria::FormatBound(text, upper);
    QCOMPARE(value.has_value(), bound.isValid());
    if (value) {
        QCOMPARE(*value, bound.toDouble());
    }
    using QueryCriteria::FormatCriterion;
    // The all-entry turns into like ? with the pattern %%, which matches any non-NULL text even in
    // exact mode. Any other exact text becomes = ?. These criterion checks repeat for every data
    // row.
    QCOMPARE(FormatCriterion(QueryCriteria::Exact, " 选择全部").condition, QString("like ?"));
    QCOMPARE(FormatCriterion(QueryCriteria::Exact, " 选择全部").value, QString("%%"));
    QCOMPARE(FormatCriterion(QueryCriteria::Exact, "米").condition, QString("= ?"));
    // In fuzzy mode the text is wrapped in % on both sides, and its own % is not escaped.
    QCOMPARE(FormatCriterion(QueryCriteria::Fuzzy, "5%").value, QString("%5%%")); // stays a wildcard
}

// QTEST_MAIN creates the application object and runs each slot of TestQueries. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestQueries)
#include "tst_queries.moc"
