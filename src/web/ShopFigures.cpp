/*
 * Reads the figures for the browser view's pages through the same list, query and receipt
 * statements the windows run, and converts amounts to whole cents. readDay chains its reads
 * through a step helper that stops at the first error. readStock puts alarm rows first.
 * readRecords sums the whole list before fetching one page of it. Each function returns the
 * engine's last error text, which is empty on success.
 */
#include "web/ShopFigures.h"

#include "config/Numbers.h"
#include "db/DateText.h"
#include "db/ListStatements.h"
#include "db/QueryStatements.h"
#include "db/ReceiptStatements.h"
#include "db/RowCursor.h"

#include <QSqlDatabase>

namespace
{
QString readSums(const QSqlDatabase& db, const ListQuery& list, ShopFigures::Sums* sums)
{
    RowCursor cursor(db, ListStatements::recordSums(list));
    // Only the first row is used. With no row, *sums keeps the zeros the caller's Day or
    // RecordPage started with.
    if (cursor.next()) {
        *sums = {cursor.integer(0), cursor.integer(1), cursor.integer(2), cursor.integer(3)};
    }
    return cursor.lastError();
}

// The profit query of the days from `start` to `end`, everything else open, as the query dialog makes it:
// the sum of its 盈利金额 column as the list's summary adds it up.
QString readProfit(const QSqlDatabase& db, const QDate& start, const QDate& end, qint64* profit)
{
    ProfitQuery query;
    query.dated = true;
    query.start = start;
    query.end = end;
    query.buyPerson = query.buyRemark = query.salePerson = query.saleRemark = query.user = query.name
        = QueryCriteria::FormatCriterion(QueryCriteria::Fuzzy, QueryCriteria::AllEntry);
    // Bounds of ±99999999 leave every amount, cost and profit inside the range, so only the dates
    // and the open text criteria filter.
    query.costLow = query.outLow = query.moneyLow = query.totalCostLow = query.profitLow = -99999999;
    query.costHigh = query.outHigh = query.moneyHigh = query.totalCostHigh = query.profitHigh = 99999999;
    RowCursor cursor(db, QueryStatements::profit(query));
    *profit = 0;
    while (cursor.next()) {
        *profit += toWholeCents(cursor.number(5));
    }
    return cursor.lastError();
}

// A record as the lists show it: date, product, quantity, unit price, money, paid, contact, remark, user
// (from the stored columns id, date, name, number, money, paid, person, remark, user, standby).
QStringList shownRecord(const RowCursor& cursor)
{
    return {DateText::displayFromStored(cursor.text(1)),
            cursor.text(2),
            formatCents(roundedToCents(cursor.number(3))),
            formatCents(roundedToCents(leadingDecimal(cursor.text(9)))),
            formatCents(roundedToCents(cursor.number(4))),
            cursor.text(5),
            cursor.text(6),
            cursor.text(7),
            cursor.text(8)};
}

// The last `count` records of a table, newest first.
QString readLast(const QSqlDatabase& db, RecordTable table, const DisplayDates& dates, QList<QStringList>* rows)
{
    RowCursor cursor(db, ListStatements::recordList(table, RangeLatest20, dates));
    while (cursor.next()) {
        // Prepending reverses the cursor's order, so the row the list yields last comes first.
        rows->prepend(shownRecord(cursor));
    }
    // Everything after the first ten is dropped. For example, 20 rows keep the 10 that were
    // prepended last.
    while (rows->size() > 10) {
        rows->removeLast();
    }
    return cursor.lastError();
}
} // namespace

namespace ShopFigures
{
QString readDay(const QSqlDatabase& db, const QDateTime& now, bool withMoney, Day* day)
{
    *day = Day();
    // The dates are computed once, so the today and month lists and the receipt window all agree
    // on what today is.
    const DisplayDates dates = DisplayDates::from(now);
    const ListQuery today = ListStatements::recordList(RecordTable::Sales, RangeToday, dates);
    const ListQuery month = ListStatements::recordList(RecordTable::Sales, RangeThisMonth, dates);
    // The first read sets error directly. step runs each later read only while error is still
    // empty, so the first failure is returned and the reads after it are skipped.
    QString error = readSums(db, today, &day->salesToday);
    const auto step = [&error](const std::function<QString()>& read) {
        if (error.isEmpty()) {
            error = read();
        }
    };
    step([&] { return readSums(db, month, &day->salesMonth); });
    // returnsOf narrows the same today or month list to its returns, so returns are a subset of
    // the sums above.
    step([&] { return readSums(db, ListStatements::returnsOf(today), &day->returnsToday); });
    step([&] { return readSums(db, ListStatements::returnsOf(month), &day->returnsMonth); });
    // Without money, the two profits stay 0 and lastPurchases stays empty.
    day->withProfit = withMoney;
    if (withMoney) {
        const QDate date = now.date();
        step([&] { return readProfit(db, date, date, &day->profitToday); });
        step([&] { return readProfit(db, QDate(date.year(), date.month(), 1), date, &day->profitMonth); });
        step([&] { return readLast(db, RecordTable::Purchases, dates, &day->lastPurchases); });
    }
    step([&] { return readLast(db, RecordTable::Sales, dates, &day->lastSales); });
    bool receipts = false;
    // If this check fails, receipts stays false and error already holds the failure, so the hourly
    // query is skipped.
    step([&] { return ReceiptStatements::hasReceiptTables(db, &receipts); });
    if (receipts) {
        step([&] {
            // The window runs from the start of today to the start of tomorrow. Each row gives the
            // hour as text, the receipt count and the total.
            RowCursor cursor(db,
                             ReceiptStatements::receiptsPerHour(DateText::dayStart(now.date()),
                                                                DateText::dayStart(now.date().addDays(1))));
            while (cursor.next()) {
                day->receiptsPerHour.append({cursor.text(0).toInt(), cursor.integer(1), cursor.integer(2)});
            }
            return cursor.lastError();
        });
    }
    return error;
}

QString readStock(const QSqlDatabase& db, bool withMoney, bool alarmOn, int alarmLevel, QList<StockRow>* rows)
{
    rows->clear();
    RowCursor cursor(db, ListStatements::stockList(false, withMoney));
    QList<StockRow> low;
    QList<StockRow> rest;
    while (cursor.next()) {
        StockRow row;
        row.name = cursor.text(0);
        row.bought = toWholeCents(cursor.number(1));
        row.sold = toWholeCents(cursor.number(2));
        // The balance is rounded once and used for both the stored balance and the value. For
        // example, a column 4 of 2.5 times a balance of 3.00 gives 7.5, stored as 750.
        const double balance = roundedToCents(cursor.number(3));
        row.balance = toWholeCents(balance);
        row.value = withMoney ? toWholeCents(roundedToCents(cursor.number(4) * balance)) : 0;
        // As the list marks them: the balance's whole units below the threshold.
        row.alarm = alarmOn && leadingInteger(formatCents(balance)) < alarmLevel;
        (row.alarm ? low : rest).append(row);
    }
    *rows = low + rest;
    return cursor.lastError();
}

QString readRecords(const QSqlDatabase& db,
                    bool purchases,
                    int range,
                    const QDateTime& now,
                    int page,
                    int pageSize,
                    RecordPage* result)
{
    *result = RecordPage();
    const ListQuery list = ListStatements::recordList(
        purchases ? RecordTable::Purchases : RecordTable::Sales, range, DisplayDates::from(now));
    QString error = readSums(db, list, &result->sums);
    if (!error.isEmpty()) {
        return error;
    }
    // This is ceiling division with a minimum of 1. For example, 101 records at 50 per page give 3
    // pages, and 0 records give 1 page.
    result->pages = int(qMax<qint64>(1, (result->sums.count + pageSize - 1) / pageSize));
    // Without a page the newest rows show: the last page.
    result->page = page < 0 || page >= result->pages ? result->pages - 1 : page;
    // The offset is computed in 64 bits, so a large page times pageSize cannot overflow int.
    RowCursor cursor(db, ListStatements::pageOf(list, qint64(result->page) * pageSize, pageSize));
    while (cursor.next()) {
        result->rows.append(shownRecord(cursor));
        // Rows whose paid column reads 未付 are flagged, and the records page draws them in red.
        result->unpaid.append(cursor.text(5) == QStringLiteral("未付"));
    }
    return cursor.lastError();
}

} // namespace ShopFigures
