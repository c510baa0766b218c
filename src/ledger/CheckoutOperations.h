#pragma once

#include "ledger/Basket.h"
#include "ledger/Outcome.h"

#include <QList>

class QDate;
class QSqlDatabase;

// How a customer paid, in fen: cash received (change is given back from it), card, 扫码支付.
struct Payment {
    qint64 cash = 0;
    qint64 card = 0;
    qint64 scan = 0;

    qint64 paid() const { return cash + card + scan; }
    // The change due on `total`: what was paid beyond it, never more than the cash.
    qint64 changeFor(qint64 total) const;
    // Whether it covers `total` (cash beyond the total is change; card and 扫码 beyond it is not allowed).
    bool covers(qint64 total) const;
};

// Who sells where and when: the records' date, user and the receipt's till.
struct CounterSale {
    QString date; // 'YYYY-MM-DD HH:MM:SS'
    QString cashier; // the user name
    QString till;
};

struct CheckoutOutcome : Outcome {
    qint64 receiptNumber = 0;
    QList<qint64> recordIds; // in line order
    qint64 change = 0;
    QList<int> shortLines; // StockShort: the lines the stock no longer covers
};

// A line of a receipt as a return sees it: what it sold and what refunds took back already.
struct ReceiptLine {
    qint64 recordId = 0;
    QString name;
    qint64 sold = 0; // hundredths
    qint64 amount = 0; // fen, the record's amount
    qint64 price = 0; // fen, the record's unit price
    qint64 returned = 0; // hundredths, what refunds took back

    qint64 returnable() const { return sold - returned; }
};
struct ReceiptContents {
    bool found = false;
    qint64 number = 0;
    QString date;
    QString customer;
    QString till;
    QString cashier;
    qint64 total = 0; // fen; negative for a refund
    qint64 discount = 0;
    qint64 cash = 0;
    qint64 card = 0;
    qint64 scan = 0;
    qint64 change = 0;
    qint64 refundOf = 0; // a refund: the receipt it returned against
    bool isRefund = false; // a refund's own receipt: nothing to return against it
    QList<ReceiptLine> lines; // a refund's lines have negative quantities and amounts
};

// How a refund pays the customer back: as the receipt was paid, or by the way the cashier chose.
enum class RefundMethod {
    AsPaid, // the one way the receipt was paid; cash when it was paid in a mix
    Cash,
    Card,
    Scan, // 扫码支付
};

struct RefundOutcome : Outcome {
    qint64 receiptNumber = 0; // the refund's own receipt
    QList<qint64> recordIds;
    qint64 refunded = 0; // fen paid back
    QList<int> beyondLines; // BeyondSold: the lines asked for more than they can return
};

namespace CheckoutOperations
{
// Reads receipt `number` with what was returned of each line; the engine's error text, empty on success
// (a book that never had a checkout has no receipt: found stays false).
QString readReceipt(const QSqlDatabase& db, qint64 number, ReceiptContents* receipt);
// The receipts of the day `day`, by number, without their lines; the engine's error text, empty on success.
QString receiptsOfDay(const QSqlDatabase& db, const QDate& day, QList<ReceiptContents>* receipts);

// The one way receipt `receipt` was paid (cash less change, card or 扫码); nothing when it was paid in a
// mix. A receipt of nothing to pay counts as cash.
std::optional<RefundMethod> paidBy(const ReceiptContents& receipt);

// Takes back `quantities` (hundredths, one per line of receipt `number`, 0 for a line kept) in one
// transaction: sale records of negative quantity (the stock comes back), each refunding its share of the
// line's amount to the fen (all of a line returned refunds all of it), and a refund receipt that names
// the receipt it returns against and pays back by `method`, so that a card sale's refund leaves the
// drawer's cash alone. Refused with NoSuchReceipt, or with BeyondSold (naming the lines) when a line
// would return more than it sold less what was returned already.
RefundOutcome refund(const QSqlDatabase& db,
                     qint64 number,
                     const QList<qint64>& quantities,
                     const CounterSale& sale,
                     RefundMethod method = RefundMethod::AsPaid);

// Sells the whole basket in one transaction: each line becomes a sale record (its amount after its
// share of the whole discount), the receipt gets the next number of the book, and the stock of every
// line is tested inside the transaction under its product's lock (locks taken in the order of the
// products' names, so two baskets never wait on each other in a circle). Refused with StockShort,
// naming the lines, when the stock no longer covers them; then nothing is saved.
// *elapsedNs, when given, receives the time of its transaction.
CheckoutOutcome checkout(const QSqlDatabase& db,
                         const Basket& basket,
                         const Payment& payment,
                         const CounterSale& sale,
                         qint64* elapsedNs = nullptr);
} // namespace CheckoutOperations
