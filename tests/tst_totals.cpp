/*
 * Drives a ledger window through random user changes to one record list and checks, after each
 * change, that the summary, counters and rows it kept up to date equal what a full recount and a
 * refill produce. A fixture book is filled from a seeded generator. The window logs in and shows
 * purchases or sales, in one display range or under a query statement. Forty random add, modify,
 * delete or toggle steps then run. After each step the figures are snapshotted, recounted through
 * UpdateRecordCounts and the table's Sum method, and compared; deletes also compare every row with
 * a fresh fill, and only expected message boxes may appear.
 */
#include "LedgerFixture.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/MessageBox.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "records/CPurchaseRecordDlg.h"
#include "records/CSaleRecordDlg.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

namespace
{
// Products are cycled by record index when the book is filled and picked at random in the dialogs;
// the query further down selects only the first.
const QStringList kProducts = {"米", "面", "油"};

// A book of a quarter's purchases and sales with odd cents, returns and unpaid records.
void fillBook(LedgerFixture& fixture, QRandomGenerator& random)
{
    for (int i = 0; i < 60; ++i) {
        // Two of every three records are purchases (40 of 60); each third one is a sale.
        const bool purchase = i % 3 != 2;
        const QDate day = QDate(2026, 1, 1).addDays(random.bounded(74));
        // Purchases take 20 to 29 and sales only 1 to 3, so most random sales stay within stock.
        const double number = purchase ? 20 + random.bounded(10) : 1 + random.bounded(3);
        // Prices run from 0.995 to 5.985 in steps of 0.01; for example, a number of 3 at 0.995
        // gives an amount of 2.985, which the totals must round consistently.
        const double price = 0.995 + random.bounded(500) / 100.0; // sums with half cents
        // The hour is 10 + i % 10, which spreads records over different times. Every seventh
        // record has a negative number, a return, while its amount stays positive. About one in
        // four is unpaid.
        fixture.addRecord(purchase,
                          QStringLiteral("%1 %2:00:00").arg(day.toString("yyyy-MM-dd")).arg(10 + i % 10),
                          kProducts.at((i / 3) % 3),
                          i % 7 == 0 ? -number : number,
                          number * price,
                          random.bounded(4) == 0 ? "未付" : "已付");
    }
}

// Snapshot of what the window shows. The three counters are joined with | so that one string
// comparison reports all of them.
struct Figures {
    QString summary;
    QString counters;
    int rows = 0;
};

Figures figuresOf(CLedgerDlg& window)
{
    return {window.currentSummaryText(),
            window.m_strBuyCount + "|" + window.m_strSaleCount + "|" + window.m_strProfitTotal,
            window.m_recordList->GetItemCount()};
}

// Every row of the list as shown: its texts and its colour.
QStringList rowsShown(CLedgerDlg& window)
{
    QStringList rows;
    const CRecordListCtrl* list = window.m_recordList;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list->model()->columnCount(); ++column) {
            cells.append(list->GetItemText(row, column));
        }
        // The colour name is appended as a last cell, so comparing lists catches changes to text,
        // order or colour.
        cells.append(list->rowModel()->itemColor(row).name());
        rows.append(cells.join('|'));
    }
    return rows;
}

// Refills the list from its statement; this is the reference that a delete's rows are checked
// against.
void fillAgain(CLedgerDlg& window, RecordTable table)
{
    if (table == RecordTable::Purchases) {
        window.FillPurchaseList();
    } else {
        window.FillSaleList();
    }
}

void selectRow(CLedgerDlg& window, int row)
{
    window.SelectListRow(row);
}

// One random change through the commands and dialogs a user would use.
QString randomChange(CLedgerDlg& window, RecordTable table, QRandomGenerator& random)
{
    const int rows = window.m_recordList->GetItemCount();
    // With no rows only an add (kind 0) is possible, because the other kinds need a row to select.
    const int kind = rows == 0 ? 0 : int(random.bounded(4));
    const int row = rows == 0 ? 0 : int(random.bounded(rows));
    // For example "7.5" or "3"; the price is padded to two decimals, for example 13 and 7 give
    // "13.07".
    const QString number = QString::number(1 + random.bounded(9)) + (random.bounded(2) ? ".5" : "");
    const QString price = QStringLiteral("%1.%2").arg(random.bounded(20)).arg(random.bounded(100), 2, 10, QChar('0'));
    const int paid = int(random.bounded(2));
    // Up to 79 days in, so a modified record may move outside the display range or past the clock
    // set by the test.
    const QDateTime when(QDate(2026, 1, 1).addDays(random.bounded(80)), QTime(9, 30));
    auto fill = [&](RecordDialogBase* dialog) {
        dialog->m_nameCombo->setEditText(kProducts.at(int(random.bounded(3))));
        dialog->m_numberEdit->setText(number);
        dialog->m_priceEdit->setText(price);
        dialog->m_paidCombo->setCurrentIndex(paid);
    };
    switch (kind) {
    case 0: {
        std::unique_ptr<RecordDialogBase> dialog;
        if (table == RecordTable::Purchases) {
            dialog = std::make_unique<CPurchaseRecordDlg>(&window);
        } else {
            dialog = std::make_unique<CSaleRecordDlg>(&window);
        }
        // The dialog is shown before its fields are filled and saved, as a user would see it.
        dialog->show();
        fill(dialog.get());
        dialog->SaveRecord();
        return "add";
    }
    case 1:
        selectRow(window, row);
        // The callback is registered before ModifyRecord because the dialog opens inside that
        // call; a refused save leaves it visible, and rejecting it lets ModifyRecord return.
        whenShown<RecordDialogBase>([&](RecordDialogBase* dialog) {
            fill(dialog);
            dialog->m_dateEdit->setDateTime(when);
            dialog->SaveRecord();
            if (dialog->isVisible()) {
                dialog->reject(); // a sale the stock refused
            }
        });
        window.ModifyRecord();
        return "modify";
    case 2:
        selectRow(window, row);
        window.DeleteRecords(); // every question is answered 是

        return "delete";
    default:
        selectRow(window, row);
        window.TogglePaid();
        return "toggle";
    }
}
} // namespace

class TestTotals : public QObject
{
    Q_OBJECT
private slots:
    void singleChangesMatchAFullRecount_data();
    void singleChangesMatchAFullRecount();
};

void TestTotals::singleChangesMatchAFullRecount_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("range"); // a display range, or -1 for a query
    // Indexed by the range value, so the entries must follow the order of the range constants up
    // to RangeAll.
    const char* ranges[] = {"today", "latest 20", "within a month", "last month", "this month", "all"};
    for (int table = 0; table < 2; ++table) {
        const char* tableName = table == 0 ? "purchases" : "sales";
        for (int range = -1; range <= RangeAll; ++range) {
            QTest::addRow("%s, %s", tableName, range < 0 ? "query" : ranges[range]) << table << range;
        }
    }
}

void TestTotals::singleChangesMatchAFullRecount()
{
    QFETCH(int, table);
    QFETCH(int, range);
    const RecordTable recordTable = table == 0 ? RecordTable::Purchases : RecordTable::Sales;
    LedgerFixture fixture;
    // A fixed clock keeps the today, this-month and last-month ranges selecting the same records
    // on every run.
    Clock::setNowForTesting(QDateTime(QDate(2026, 3, 15), QTime(14, 30)));
    // Each data row gets its own reproducible sequence; for example, sales with range 2 add 12 to
    // the base seed.
    QRandomGenerator random(20261213 + quint32(table * 10 + range));
    fillBook(fixture, random);
    CLedgerDlg window;
    window.resize(1400, 900);
    window.show();
    QVERIFY(logIn(window, "admin", ""));
    // A query row uses RangeAll; its statement then replaces the list's selection.
    window.m_nDisplayRange = range < 0 ? RangeAll : range;
    if (recordTable == RecordTable::Purchases) {
        window.ShowPurchases();
    } else {
        window.ShowSales();
    }
    if (range < 0) {
        // A query's statement: one product, unpaid or paid, in a date range.
        AppState::instance().m_strListSql = {
            QStringLiteral("select * from %1 where name = ? and \"date\" between ? and ? order by \"date\" asc, id asc")
                .arg(ListStatements::tableName(recordTable)),
            {"米", "2026-01-10 00:00:00", "2026-03-01 23:59:59"}};
        if (recordTable == RecordTable::Purchases) {
            window.FillPurchaseList();
        } else {
            window.FillSaleList();
        }
    }
    // Messages raised during setup are discarded so that each step checks only its own.
    MessageBox::takeShown();
    for (int step = 0; step < 40; ++step) {
        const QString change = randomChange(window, recordTable, random);
        // Both snapshots are taken before the recount overwrites the window's figures.
        const Figures kept = figuresOf(window);
        const QStringList keptRows = rowsShown(window);
        // The same figures from a full recount; a delete words the summary as the fill does.
        window.UpdateRecordCounts();
        if (recordTable == RecordTable::Purchases) {
            window.SumPurchaseList();
        } else {
            window.SumSaleList();
        }
        const Figures recounted = figuresOf(window);
        QString keptSummary = kept.summary;
        if (change == "delete") {
            // The delete path labels the unpaid total differently from the recount, so the label
            // is aligned before the two are compared.
            keptSummary.replace("未付额:", "未付金额:");
        }
        const QString where = QStringLiteral("step %1 (%2)").arg(step).arg(change);
        QVERIFY2(keptSummary == recounted.summary, qPrintable(where + ": " + keptSummary + " != " + recounted.summary));
        QVERIFY2(kept.counters == recounted.counters,
                 qPrintable(where + ": " + kept.counters + " != " + recounted.counters));
        // After a delete the list shows what its statement selects (最近20条 takes in the next record),
        // numbered without a gap.
        if (change == "delete" && range == RangeLatest20) {
            // Under the latest-20 range, the rows kept after a delete must equal the count that
            // the statement selects.
            QCOMPARE(qint64(kept.rows), window.m_listTotals.count);
        }
        // After a delete the rows, their order, numbers and colours are exactly what a fill shows.
        if (change == "delete") {
            fillAgain(window, recordTable);
            const QStringList filled = rowsShown(window);
            // Loops to the longer list; value() yields an empty string past the end, so a missing
            // or extra row fails at its index.
            for (int row = 0; row < std::max(keptRows.size(), filled.size()); ++row) {
                QVERIFY2(keptRows.value(row) == filled.value(row),
                         qPrintable(QStringLiteral("%1, row %2: %3 != %4")
                                        .arg(where)
                                        .arg(row)
                                        .arg(keptRows.value(row), filled.value(row))));
            }
        }
        // Draining here leaves the next step with an empty message list.
        const auto shown = MessageBox::takeShown();
        for (const auto& message : shown) {
            // Only the delete questions and the refusals a random sale may meet.
            QVERIFY2(message.text.startsWith("销售数量不能大于库存量") || message.text.contains("已存在销售记录")
                         || message.text.startsWith("真的要删除"),
                     qPrintable(where + ": " + message.text));
        }
    }
}

QTEST_MAIN(TestTotals)
#include "tst_totals.moc"
