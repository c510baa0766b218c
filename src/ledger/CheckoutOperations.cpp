#include "ledger/CheckoutOperations.h"

#include "config/Fen.h"
#include "db/Dialect.h"
#include "db/ReceiptStatements.h"
#include "db/RecordStatements.h"
#include "ledger/BookTransaction.h"

#include <QMap>
#include <QSqlDatabase>

qint64 Payment::changeFor(qint64 total) const
{
    return std::clamp<qint64>(paid() - total, 0, cash);
}

bool Payment::covers(qint64 total) const
{
    return paid() >= total && card + scan <= total;
}

namespace
{
// Under the products' locks, in the order of their names: the lines whose products' stock does not
// cover what the basket takes of them.
Outcome testStock(const QSqlDatabase& db, const Basket& basket, QList<int>* shortLines)
{
    QMap<QString, qint64> wanted; // product → hundredths, ordered by name
    for (const BasketLine& line : basket.lines) {
        wanted[line.name] += line.quantity;
    }
    const BookEngine engine = Dialect::engineOf(db);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        QString error = holdLock(db, RecordStatements::lockProduct(engine, it.key()));
        QVariant balance;
        if (error.isEmpty()) {
            error = queryFirstValue(db, RecordStatements::stockBalance(it.key()), &balance);
        }
        if (!error.isEmpty()) {
            return Outcome::fromError(error);
        }
        if (Fen::fromDouble(balance.toDouble()) < it.value()) {
            for (int i = 0; i < basket.lines.size(); ++i) {
                if (basket.lines.at(i).name == it.key()) {
                    shortLines->append(i);
                }
            }
        }
    }
    std::sort(shortLines->begin(), shortLines->end());
    return shortLines->isEmpty() ? Outcome::success() : Outcome::refusal(Outcome::StockShort);
}
} // namespace

namespace CheckoutOperations
{
CheckoutOutcome checkout(const QSqlDatabase& db, const Basket& basket, const Payment& payment, const CounterSale& sale)
{
    CheckoutOutcome result;
    const QList<qint64> amounts = basket.recordAmounts();
    const Outcome outcome = BookTransaction::run(db, [&](QSqlDatabase& database) -> Outcome {
        result = CheckoutOutcome();
        Outcome step = testStock(database, basket, &result.shortLines);
        if (!step.done()) {
            return step;
        }
        // Receipts are numbered under one lock of the book; taken before the receipt tables are made on a
        // book's first sale at the counter, two tills never make them at once.
        QString error = holdLock(database, ReceiptStatements::lockNumbers(Dialect::engineOf(database)));
        if (error.isEmpty()) {
            error = ReceiptStatements::ensureTables(database);
        }
        for (int i = 0; error.isEmpty() && i < basket.lines.size(); ++i) {
            const BasketLine& line = basket.lines.at(i);
            RecordValues values;
            values.date = sale.date;
            values.name = line.name;
            values.number = Fen::toDouble(line.quantity);
            values.money = Fen::toDouble(amounts.at(i));
            values.paid = QStringLiteral("已付");
            values.person = basket.customer;
            values.user = sale.cashier;
            // The unit price the record's amount comes to, to the fen.
            values.unitPrice
                = Fen::text(line.quantity != 0 ? qint64(qRound64(double(amounts.at(i)) * 100.0 / double(line.quantity)))
                                               : line.price);
            qint64 id = 0;
            error = execInsert(database, RecordStatements::insertRecord(RecordTable::Sales, values), &id);
            if (error.isEmpty()) {
                // The price the book remembers is the one the line was sold at.
                error = execStatement(database, RecordStatements::setSalePrice(line.name, Fen::text(line.price)));
            }
            result.recordIds.append(id);
        }
        ReceiptStatements::Receipt receipt;
        QVariant number;
        if (error.isEmpty()) {
            error = queryFirstValue(database, ReceiptStatements::nextNumber(), &number);
        }
        qint64 receiptId = 0;
        if (error.isEmpty()) {
            receipt.number = number.toLongLong();
            receipt.date = sale.date;
            receipt.till = sale.till;
            receipt.cashier = sale.cashier;
            receipt.customer = basket.customer;
            receipt.total = basket.total();
            receipt.discount = basket.lineDiscounts() + basket.wholeDiscount();
            receipt.cash = payment.cash;
            receipt.card = payment.card;
            receipt.scan = payment.scan;
            receipt.change = payment.changeFor(basket.total());
            error = execInsert(database, ReceiptStatements::insertReceipt(receipt), &receiptId);
        }
        for (int i = 0; error.isEmpty() && i < result.recordIds.size(); ++i) {
            error = execStatement(database, ReceiptStatements::insertLine(receiptId, i + 1, result.recordIds.at(i)));
        }
        result.receiptNumber = receipt.number;
        result.change = receipt.change;
        return Outcome::fromError(error);
    });
    result.kind = outcome.kind;
    result.rule = outcome.rule;
    result.reason = outcome.reason;
    if (!outcome.done() && !outcome.refused(Outcome::StockShort)) {
        result.shortLines.clear();
    }
    if (!outcome.done()) {
        result.recordIds.clear();
        result.receiptNumber = 0;
    }
    return result;
}
} // namespace CheckoutOperations
