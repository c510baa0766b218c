#pragma once

#include "db/ListQuery.h"

// A till's shifts and the cash put into or taken from its drawer (tables made with the receipt tables).
// Money in whole fen.
namespace ShiftStatements
{
// The open shift of `till`: id, opened, opened_by, opening_float.
ListQuery openShiftOf(const QString& till);
ListQuery insertShift(const QString& till, const QString& opened, const QString& openedBy, qint64 openingFloat);
// The receipts of a shift: cashier, total, discount, cash, card, scan, change_given, refund_of.
ListQuery receiptsOf(qint64 shift);
// The records of a shift's receipts: the sum of their amounts (SALE_OUT.money).
ListQuery recordMoneyOf(qint64 shift);
ListQuery
insertCashMove(qint64 shift, const QString& date, const QString& cashier, qint64 amount, const QString& reason);
// A shift's cash moves: amount (positive put in, negative taken out).
ListQuery cashMovesOf(qint64 shift);
ListQuery nextZNumber();
// Closes shift `shift` when it is still open; the report as printed goes with it.
ListQuery
closeShift(qint64 shift, const QString& closed, const QString& closedBy, qint64 zNumber, const QString& report);
// Closed shifts closed from `from` up to but not including `to`, by Z number: report.
ListQuery closedBetween(const QString& from, const QString& to);
ListQuery closedReport(qint64 zNumber);
} // namespace ShiftStatements
