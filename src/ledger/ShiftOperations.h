#pragma once

#include "ledger/Outcome.h"

#include <QList>
#include <QString>
#include <optional>

class QDate;
class QSqlDatabase;

// What a cashier took, by cashier, in fen.
struct CashierTotals {
    QString cashier;
    qint64 receipts = 0; // sale receipts
    qint64 sales = 0; // their totals
    qint64 refunds = 0; // paid back (positive)
};

// The notes and coins of a drawer, 100 元 down to 1 角, in fen.
inline constexpr qint64 CashDenominations[] = {10000, 5000, 2000, 1000, 500, 100, 50, 10};

// A shift's figures: an X report (the open shift, now) or a Z report (as it was closed). Money in fen.
struct ShiftReport {
    bool found = false; // an X report of a till without an open shift finds nothing
    qint64 shift = 0; // the shift's id in the book
    qint64 zNumber = 0; // 0: an X report
    QString till;
    QString opened; // 'YYYY-MM-DD HH:MM:SS'
    QString openedBy;
    QString closed; // a Z report's close; an X report's time of reading
    QString closedBy;
    qint64 openingFloat = 0;
    qint64 receipts = 0; // sale receipts
    qint64 refundReceipts = 0;
    qint64 sales = 0; // the sale receipts' totals (after discounts)
    qint64 discounts = 0; // given on them
    qint64 refunds = 0; // paid back on refund receipts (positive)
    qint64 cashSales = 0; // cash received less change
    qint64 cashRefunds = 0; // cash paid back
    qint64 card = 0;
    qint64 scan = 0; // 扫码支付
    qint64 cardRefunds = 0; // paid back to a card (positive)
    qint64 scanRefunds = 0; // paid back by 扫码支付 (positive)
    qint64 cashIn = 0; // 存入
    qint64 cashOut = 0; // 取出 (positive)
    QList<CashierTotals> cashiers; // by name
    bool counted = false; // a Z report: the drawer was counted
    qint64 countedCash = 0;
    QString countedNotes; // the count by notes and coins as entered, empty when given as one sum
    // A Z report: the cash the drawer was expected to hold, as the close showed it. A reprint shows it as
    // stored, never computed again.
    std::optional<qint64> expectedAtClose;

    // What the sales, refunds and moves say the drawer holds.
    qint64 expectedCash() const
    {
        return expectedAtClose.value_or(openingFloat + cashSales - cashRefunds + cashIn - cashOut);
    }
    qint64 difference() const { return countedCash - expectedCash(); }
    qint64 netSales() const { return sales - refunds; }
};

// What a till's shift is now.
struct ShiftState {
    bool open = false;
    qint64 id = 0;
    QString opened;
    QString openedBy;
    qint64 openingFloat = 0;
};

struct ShiftCloseOutcome : Outcome {
    ShiftReport report; // Done: the Z report as stored
};

namespace ShiftOperations
{
// The open shift of `till`; the engine's error text, empty on success.
QString currentShift(const QSqlDatabase& db, const QString& till, ShiftState* state);
// Opens a shift on `till` with `openingFloat` in the drawer; refused with ShiftOpen when it has one.
Outcome openShift(const QSqlDatabase& db,
                  const QString& till,
                  const QString& cashier,
                  const QString& date,
                  qint64 openingFloat);
// Money put into (`amount` > 0) or taken from (< 0) the drawer of `till`'s open shift, with its reason;
// refused with NoOpenShift.
Outcome moveCash(const QSqlDatabase& db,
                 const QString& till,
                 const QString& cashier,
                 const QString& date,
                 qint64 amount,
                 const QString& reason);
// The X report of `till`'s open shift as of `now`; changes nothing. The engine's error text, empty on
// success (no open shift: report->found stays false).
QString readXReport(const QSqlDatabase& db, const QString& till, const QString& now, ShiftReport* report);
// Closes `till`'s shift with the drawer counted at `countedCash` (`countedNotes` the count by notes, or
// empty): the Z report gets the book's next Z number (across all tills) and is kept as it is returned.
// A receipt after the close belongs to the till's next shift. Refused with NoOpenShift.
ShiftCloseOutcome closeShift(const QSqlDatabase& db,
                             const QString& till,
                             const QString& cashier,
                             const QString& date,
                             qint64 countedCash,
                             const QString& countedNotes);
// The Z reports closed from day `from` to day `to` (both included), by number.
QString closedReports(const QSqlDatabase& db, const QDate& from, const QDate& to, QList<ShiftReport>* reports);
// Z report `zNumber` as it was closed; found stays false when the book has none of that number.
QString readZReport(const QSqlDatabase& db, qint64 zNumber, ShiftReport* report);
// The sum of the amounts of the records the receipts of shift `shift` made, in fen: what its sales less
// refunds come to in the sale list.
QString recordTotal(const QSqlDatabase& db, qint64 shift, qint64* total);

// The id of `till`'s open shift, opened with no float when it has none: for a receipt made inside a
// transaction that holds the receipt numbers' lock.
QString shiftForReceipt(const QSqlDatabase& db,
                        const QString& till,
                        const QString& cashier,
                        const QString& date,
                        qint64* shift);
} // namespace ShiftOperations
