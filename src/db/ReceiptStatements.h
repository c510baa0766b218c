#pragma once

#include "db/Dialect.h"
#include "db/ListQuery.h"

#include <QSqlDatabase>

// The counter's receipts: tables of their own beside the book's eight, which older readers of a book
// never look at. RECEIPT holds one sale at the counter (or a refund), RECEIPT_LINE the records it made.
// Money in whole fen.
namespace ReceiptStatements
{
// The statements that make the counter's tables in `engine`'s spelling (each "IF NOT EXISTS").
QStringList createStatements(BookEngine engine);
// Makes the counter's tables when the book has none yet (RECEIPT, RECEIPT_LINE, SHIFT, CASH_MOVE), and
// adds what tables of an earlier version lack; the engine's error text, empty on success.
QString ensureTables(const QSqlDatabase& db);

// The counter's tables in the order a copy of a book writes them, with their columns; `hasId` when the
// first column is a counter the engine hands out.
struct CounterTable {
    QString name;
    QStringList columns;
    bool hasId = true;
};
QList<CounterTable> counterTables();

// Taken before numbering a receipt: receipts are numbered one after another across all tills.
ListQuery lockNumbers(BookEngine engine);
// Whether the book has its receipt tables; the engine's error text, empty on success.
QString hasReceiptTables(const QSqlDatabase& db, bool* found);
// Whether the book has its shift tables (SHIFT, CASH_MOVE; made with the receipt tables or after them).
QString hasShiftTables(const QSqlDatabase& db, bool* found);
ListQuery nextNumber();

struct Receipt {
    qint64 number = 0;
    QString date; // 'YYYY-MM-DD HH:MM:SS', the date of its records
    QString till;
    QString cashier;
    QString customer;
    qint64 total = 0;
    qint64 discount = 0; // the lines' and the whole sale's
    qint64 cash = 0; // received in cash
    qint64 card = 0;
    qint64 scan = 0; // 扫码支付
    qint64 change = 0;
    qint64 refundOf = 0; // a refund: the number of the receipt it returns against
    qint64 shift = 0; // the till's shift it belongs to
};
ListQuery insertReceipt(const Receipt& receipt);
ListQuery insertLine(qint64 receiptId, int line, qint64 recordId);
// The receipt of a number: id, number, date, till, cashier, customer, total, discount, cash, card, scan,
// change_given, refund_of.
ListQuery receiptByNumber(qint64 number);
// The receipts dated from `from` up to but not including `to` ('YYYY-MM-DD HH:MM:SS'), by number:
// number, date, till, cashier, customer, total, refund_of.
ListQuery receiptsBetween(const QString& from, const QString& to);
// The sales receipts (refunds left out) dated from `from` up to but not including `to`, per hour of the
// day: hour ("00" to "23"), count, total in fen.
ListQuery receiptsPerHour(const QString& from, const QString& to);
// The records of a receipt, in line order: SALE_OUT's columns.
ListQuery receiptRecords(qint64 receiptId);
// What the refunds against receipt `number` returned, by product: name, sum of their (negative) numbers.
ListQuery returnedOf(qint64 number);
} // namespace ReceiptStatements
