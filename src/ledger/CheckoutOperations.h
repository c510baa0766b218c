#pragma once

#include "ledger/Basket.h"
#include "ledger/Outcome.h"

#include <QList>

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

namespace CheckoutOperations
{
// Sells the whole basket in one transaction: each line becomes a sale record (its amount after its
// share of the whole discount), the receipt gets the next number of the book, and the stock of every
// line is tested inside the transaction under its product's lock (locks taken in the order of the
// products' names, so two baskets never wait on each other in a circle). Refused with StockShort,
// naming the lines, when the stock no longer covers them; then nothing is saved.
CheckoutOutcome checkout(const QSqlDatabase& db, const Basket& basket, const Payment& payment, const CounterSale& sale);
} // namespace CheckoutOperations
