/*
 * Builds the parameterised statements for a till's shifts as ListQuery values, each holding SQL
 * text and its bound values in placeholder order; nothing here runs them. A shift is found open by
 * its till and collects cash moves and receipts while closed is null. It is closed once, with its
 * Z number and printed report, after which closed reports are listed by Z number.
 */
#include "db/ShiftStatements.h"

namespace ShiftStatements
{
ListQuery openShiftOf(const QString& till)
{
    return {QStringLiteral("select id, opened, opened_by, opening_float from SHIFT where till = ? and closed is null"),
            {till}};
}

ListQuery insertShift(const QString& till, const QString& opened, const QString& openedBy, qint64 openingFloat)
{
    return {QStringLiteral("insert into SHIFT (till, opened, opened_by, opening_float) values (?, ?, ?, ?)"),
            {till, opened, openedBy, openingFloat}};
}

ListQuery receiptsOf(qint64 shift)
{
    return {QStringLiteral("select cashier, total, discount, cash, card, scan, change_given, refund_of from RECEIPT "
                           "where shift = ? order by number"),
            {shift}};
}

// Sums the SALE_OUT.money of the records reached through the shift's receipt lines; coalesce turns
// a shift with no lines into 0 instead of NULL.
ListQuery recordMoneyOf(qint64 shift)
{
    return {QStringLiteral("select coalesce(sum(s.money), 0) from RECEIPT r join RECEIPT_LINE l on l.receipt = r.id "
                           "join SALE_OUT s on s.id = l.record where r.shift = ?"),
            {shift}};
}

ListQuery
insertCashMove(qint64 shift, const QString& date, const QString& cashier, qint64 amount, const QString& reason)
{
    return {QStringLiteral("insert into CASH_MOVE (shift, \"date\", cashier, amount, reason) values (?, ?, ?, ?, ?)"),
            {shift, date, cashier, amount, reason}};
}

ListQuery cashMovesOf(qint64 shift)
{
    return {QStringLiteral("select amount from CASH_MOVE where shift = ? order by id"), {shift}};
}

ListQuery nextZNumber()
{
    // The next Z number counts across every shift of every till; with none numbered yet, coalesce
    // makes it 0 + 1 = 1.
    return {QStringLiteral("select coalesce(max(z_number), 0) + 1 from SHIFT"), {}};
}

ListQuery
closeShift(qint64 shift, const QString& closed, const QString& closedBy, qint64 zNumber, const QString& report)
{
    // Because of the closed is null test, a shift that is already closed is not touched again: a
    // second close updates no row.
    return {QStringLiteral("update SHIFT set closed = ?, closed_by = ?, z_number = ?, report = ? where id = ? and "
                           "closed is null"),
            {closed, closedBy, zNumber, report, shift}};
}

ListQuery closedBetween(const QString& from, const QString& to)
{
    // A half-open range: a shift closed exactly at `to` falls into the next range.
    return {QStringLiteral("select report from SHIFT where closed >= ? and closed < ? and z_number is not null "
                           "order by z_number"),
            {from, to}};
}

ListQuery closedReport(qint64 zNumber)
{
    return {QStringLiteral("select report from SHIFT where z_number = ?"), {zNumber}};
}
} // namespace ShiftStatements
