/*
 * Sells a basket, refunds part of a receipt and reads receipts back from the book. checkout and
 * refund each run one BookTransaction. Inside it they take the book's receipt-number lock, make
 * sure the receipt tables exist, write sale records, and then call saveReceipt, which numbers the
 * receipt, attaches it to the till's shift and links it to the records in order. A refund reads
 * its receipt through readReceipt, which spreads earlier returns over the lines, so returns are
 * measured against what is left. Results are filled inside the transaction's lambda and cleared
 * afterwards when the transaction did not end done.
 */
#include "ledger/CheckoutOperations.h"

#include "config/Fen.h"
#include "db/DateText.h"
#include "db/Dialect.h"
#include "db/EngineError.h"
#include "db/ReceiptStatements.h"
#include "db/RecordStatements.h"
#include "ledger/BookTransaction.h"
#include "ledger/ShiftOperations.h"

#include <QDate>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// For example, cash 100, card 0 and a total of 83 give 17. If the payment falls short of the
// total, the result is 0. It is never more than the cash, so with cash 0 and card 105 on a total
// of 100 it gives 0.
qint64 Payment::changeFor(qint64 total) const
{
    return std::clamp<qint64>(paid() - total, 0, cash);
}

// For example, a total of 100 paid with card 60 and cash 50 is covered (change 10). Card 120 with
// no cash is not, because only cash may go beyond the total.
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
    // Summing per product tests two lines of the same product together. Iterating the QMap takes
    // the locks in ascending name order.
    QMap<QString, qint64> wanted; // product → hundredths, ordered by name
    for (const BasketLine& line : basket.lines) {
        wanted[line.name] += line.quantity;
    }
    const BookEngine engine = Dialect::engineOf(db);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        // The lock comes before the balance is read, so the balance tested is the one read under
        // the lock.
        QString error = holdLock(db, RecordStatements::lockProduct(engine, it.key()));
        QVariant balance;
        if (error.isEmpty()) {
            error = queryFirstValue(db, RecordStatements::stockBalance(it.key()), &balance);
        }
        if (!error.isEmpty()) {
            return Outcome::fromError(error);
        }
        // The balance is turned into hundredths to match the summed quantities. For example, a
        // balance of 2.5 gives 250 against lines of 1.00 and 2.00 (300), so both lines are
        // reported.
        if (Fen::fromDouble(balance.toDouble()) < it.value()) {
            for (int i = 0; i < basket.lines.size(); ++i) {
                if (basket.lines.at(i).name == it.key()) {
                    // Every line that names the short product is listed, not just the first one.
                    shortLines->append(i);
                }
            }
        }
    }
    std::sort(shortLines->begin(), shortLines->end());
    return shortLines->isEmpty() ? Outcome::success() : Outcome::refusal(Outcome::StockShort);
}

// Keeps `receipt` (its sale filled in) with the records it made: the book's next number, the till's open
// shift, the receipt and one line per record. Inside a transaction that holds the receipt numbers' lock.
QString saveReceipt(const QSqlDatabase& db, ReceiptStatements::Receipt* receipt, const QList<qint64>& recordIds)
{
    // The number is read while the caller holds the receipt-number lock. It is assigned even when
    // the query failed; the returned error then stops everything after it.
    QVariant number;
    QString error = queryFirstValue(db, ReceiptStatements::nextNumber(), &number);
    receipt->number = number.toLongLong();
    if (error.isEmpty()) {
        // Finds the till's open shift for this cashier and date and stores it in receipt->shift.
        error = ShiftOperations::shiftForReceipt(db, receipt->till, receipt->cashier, receipt->date, &receipt->shift);
    }
    qint64 receiptId = 0;
    if (error.isEmpty()) {
        error = execInsert(db, ReceiptStatements::insertReceipt(*receipt), &receiptId);
    }
    // Receipt lines are numbered from 1 in the order of recordIds, which is basket line order for
    // a checkout.
    for (int i = 0; error.isEmpty() && i < recordIds.size(); ++i) {
        error = execStatement(db, ReceiptStatements::insertLine(receiptId, i + 1, recordIds.at(i)));
    }
    return error;
}
} // namespace

namespace CheckoutOperations
{
CheckoutOutcome checkout(const QSqlDatabase& db,
                         const Basket& basket,
                         const Payment& payment,
                         const CounterSale& sale,
                         qint64* elapsedNs)
{
    CheckoutOutcome result;
    // Each line's amount after its share of the discounts, indexed like basket.lines. It is
    // computed once, outside the lambda.
    const QList<qint64> amounts = basket.recordAmounts();
    const Outcome outcome = BookTransaction::run(
        db,
        [&](QSqlDatabase& database) -> Outcome {
            // Resetting here means a repeated run of the lambda starts with no lines or ids left
            // over from an earlier attempt.
            result = CheckoutOutcome();
            // The stock test comes before any write, so a StockShort refusal leaves nothing to
            // undo.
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
            // The loop stops at the first error. An id (0 when the insert failed) is still
            // appended, but the error fails the transaction and the ids are cleared after it.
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
                values.unitPrice = Fen::text(
                    line.quantity != 0 ? qint64(qRound64(double(amounts.at(i)) * 100.0 / double(line.quantity)))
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
            receipt.date = sale.date;
            receipt.till = sale.till;
            receipt.cashier = sale.cashier;
            receipt.customer = basket.customer;
            // The receipt's discount is the sum of the per-line discounts and the whole-basket
            // discount.
            receipt.total = basket.total();
            receipt.discount = basket.lineDiscounts() + basket.wholeDiscount();
            receipt.cash = payment.cash;
            receipt.card = payment.card;
            receipt.scan = payment.scan;
            // Change is worked out against the basket total, the same figure the receipt stores as
            // its total.
            receipt.change = payment.changeFor(basket.total());
            if (error.isEmpty()) {
                error = saveReceipt(database, &receipt, result.recordIds);
            }
            // These are copied even when an error occurred; they are zeroed below when the
            // transaction is not done.
            result.receiptNumber = receipt.number;
            result.change = receipt.change;
            return Outcome::fromError(error);
        },
        elapsedNs);
    result.kind = outcome.kind;
    result.rule = outcome.rule;
    result.reason = outcome.reason;
    // shortLines survives only a StockShort refusal. Any other failure or refusal clears it, so
    // the caller never sees stale lines.
    if (!outcome.done() && !outcome.refused(Outcome::StockShort)) {
        result.shortLines.clear();
    }
    if (!outcome.done()) {
        result.recordIds.clear();
        result.receiptNumber = 0;
    }
    return result;
}

// Clears the list first. When the receipt tables do not exist yet, it returns with an empty list
// and no error. The range runs from the start of `day` to the start of the next day.
QString receiptsOfDay(const QSqlDatabase& db, const QDate& day, QList<ReceiptContents>* receipts)
{
    receipts->clear();
    bool exists = false;
    const QString error = ReceiptStatements::hasReceiptTables(db, &exists);
    if (!error.isEmpty() || !exists) {
        return error;
    }
    QSqlQuery query;
    if (!runQuery(db,
                  ReceiptStatements::receiptsBetween(DateText::dayStart(day), DateText::dayStart(day.addDays(1))),
                  &query)) {
        return EngineError::describe(query.lastError());
    }
    while (query.next()) {
        ReceiptContents receipt;
        receipt.found = true;
        receipt.number = query.value(0).toLongLong();
        receipt.date = query.value(1).toString();
        receipt.till = query.value(2).toString();
        receipt.cashier = query.value(3).toString();
        receipt.customer = query.value(4).toString();
        receipt.total = query.value(5).toLongLong();
        // A sale has no refundOf (NULL), which is read as 0; any positive value marks the receipt
        // as a refund.
        receipt.refundOf = query.value(6).isNull() ? 0 : query.value(6).toLongLong();
        receipt.isRefund = receipt.refundOf > 0;
        receipts->append(receipt);
    }
    return QString();
}

// Column positions here differ from receiptsOfDay because the header query also returns the
// receipt's row id in column 0. That id is used to fetch the receipt's records.
QString readReceipt(const QSqlDatabase& db, qint64 number, ReceiptContents* receipt)
{
    *receipt = ReceiptContents();
    bool exists = false;
    QString error = ReceiptStatements::hasReceiptTables(db, &exists);
    if (!error.isEmpty() || !exists) {
        return error;
    }
    QSqlQuery header;
    if (!runQuery(db, ReceiptStatements::receiptByNumber(number), &header)) {
        return EngineError::describe(header.lastError());
    }
    // An unknown number is not an error: found stays false and the error text is empty.
    if (!header.next()) {
        return QString();
    }
    receipt->found = true;
    receipt->number = number;
    receipt->date = header.value(2).toString();
    receipt->customer = header.value(5).toString();
    receipt->till = header.value(3).toString();
    receipt->cashier = header.value(4).toString();
    receipt->total = header.value(6).toLongLong();
    receipt->discount = header.value(7).toLongLong();
    receipt->cash = header.value(8).toLongLong();
    receipt->card = header.value(9).toLongLong();
    receipt->scan = header.value(10).toLongLong();
    receipt->change = header.value(11).toLongLong();
    receipt->refundOf = header.value(12).isNull() ? 0 : header.value(12).toLongLong();
    receipt->isRefund = receipt->refundOf > 0;
    const qint64 receiptId = header.value(0).toLongLong();
    QSqlQuery records;
    if (!runQuery(db, ReceiptStatements::receiptRecords(receiptId), &records)) {
        return EngineError::describe(records.lastError());
    }
    while (records.next()) {
        ReceiptLine line;
        line.recordId = records.value(0).toLongLong();
        line.name = records.value(2).toString();
        line.sold = Fen::fromDouble(records.value(3).toDouble());
        line.amount = Fen::fromDouble(records.value(4).toDouble());
        // An unparsable unit-price text gives a price of 0.
        line.price = Fen::parse(records.value(9).toString()).value_or(0);
        receipt->lines.append(line);
    }
    // Each row names a product and a quantity that refunds took back, stored negative, so `back`
    // comes out positive. It is shared out over the receipt's lines of that product in order, each
    // line taking at most what it sold. For example, one row of -2.50 for tea against tea lines
    // sold 200 and 100 gives returned 200 and 50.
    QSqlQuery returned;
    if (!runQuery(db, ReceiptStatements::returnedOf(number), &returned)) {
        return EngineError::describe(returned.lastError());
    }
    while (returned.next()) {
        qint64 back = -Fen::fromDouble(returned.value(1).toDouble());
        for (ReceiptLine& line : receipt->lines) {
            if (line.name == returned.value(0).toString() && back > 0) {
                const qint64 share = std::min(back, line.sold);
                line.returned += share;
                back -= share;
            }
        }
    }
    return QString();
}

// Cash counts net of change. For example, cash 100 with change 20 and nothing else gives Cash.
// Cash 50 with card 50 gives nothing (a mix). Cash 20 with change 20 and card 80 skips the
// net-zero cash and gives Card.
std::optional<RefundMethod> paidBy(const ReceiptContents& receipt)
{
    const std::pair<RefundMethod, qint64> ways[] = {{RefundMethod::Cash, receipt.cash - receipt.change},
                                                    {RefundMethod::Card, receipt.card},
                                                    {RefundMethod::Scan, receipt.scan}};
    std::optional<RefundMethod> way;
    for (const auto& [method, amount] : ways) {
        if (amount == 0) {
            continue;
        }
        if (way) {
            return std::nullopt;
        }
        way = method;
    }
    return way.value_or(RefundMethod::Cash);
}

// Takes the same receipt-number lock as checkout before reading the receipt, so the returns it
// measures against cannot change until it has saved its own records.
RefundOutcome refund(const QSqlDatabase& db,
                     qint64 number,
                     const QList<qint64>& quantities,
                     const CounterSale& sale,
                     RefundMethod method)
{
    RefundOutcome result;
    const Outcome outcome = BookTransaction::run(db, [&](QSqlDatabase& database) -> Outcome {
        result = RefundOutcome();
        QString error = holdLock(database, ReceiptStatements::lockNumbers(Dialect::engineOf(database)));
        if (error.isEmpty()) {
            error = ReceiptStatements::ensureTables(database);
        }
        ReceiptContents receipt;
        if (error.isEmpty()) {
            error = readReceipt(database, number, &receipt);
        }
        if (!error.isEmpty()) {
            return Outcome::fromError(error);
        }
        // A refund's own receipt cannot be returned against, so it is treated like an unknown
        // number.
        if (!receipt.found || receipt.isRefund) {
            return Outcome::refusal(Outcome::NoSuchReceipt);
        }
        for (int i = 0; i < receipt.lines.size(); ++i) {
            // value(i) gives 0 when `quantities` is shorter than the receipt, so the lines past
            // its end are kept. A longer list is refused below without naming a line.
            const qint64 quantity = quantities.value(i);
            if (quantity < 0 || quantity > receipt.lines.at(i).returnable()) {
                result.beyondLines.append(i);
            }
        }
        if (!result.beyondLines.isEmpty() || quantities.size() > receipt.lines.size()) {
            return Outcome::refusal(Outcome::BeyondSold);
        }
        for (int i = 0; error.isEmpty() && i < receipt.lines.size(); ++i) {
            const ReceiptLine& line = receipt.lines.at(i);
            const qint64 quantity = quantities.value(i);
            if (quantity == 0) {
                continue;
            }
            // The amount of what was returned before and now, less what was refunded before: all of a
            // line returned refunds exactly its amount.
            const qint64 before = line.sold == 0 ? 0 : (line.amount * line.returned + line.sold / 2) / line.sold;
            const qint64 after
                = line.sold == 0 ? 0 : (line.amount * (line.returned + quantity) + line.sold / 2) / line.sold;
            const qint64 refunded = after - before;
            RecordValues values;
            values.date = sale.date;
            values.name = line.name;
            // The quantity and money are negative, so the record takes the stock and the takings
            // back. The unit price stays the one the line was sold at.
            values.number = -Fen::toDouble(quantity);
            values.money = -Fen::toDouble(refunded);
            values.paid = QStringLiteral("已付");
            values.person = receipt.customer;
            values.remark = QStringLiteral("退货（收据 %1 号）").arg(number);
            values.user = sale.cashier;
            values.unitPrice = Fen::text(line.price);
            qint64 id = 0;
            error = execInsert(database, RecordStatements::insertRecord(RecordTable::Sales, values), &id);
            result.recordIds.append(id);
            result.refunded += refunded;
        }
        // Every quantity was 0, so nothing was chosen; this is refused as BeyondSold with no lines
        // named.
        if (result.recordIds.isEmpty()) {
            return Outcome::refusal(Outcome::BeyondSold); // nothing chosen to return
        }
        ReceiptStatements::Receipt refundReceipt;
        refundReceipt.date = sale.date;
        refundReceipt.till = sale.till;
        refundReceipt.cashier = sale.cashier;
        refundReceipt.customer = receipt.customer;
        // The refund's total and the one payment field it uses are both negative, leaving the
        // other payment fields at 0.
        refundReceipt.total = -result.refunded;
        // AsPaid resolves through paidBy, and a mixed payment falls back to cash. The default
        // branch therefore handles Cash.
        switch (method == RefundMethod::AsPaid ? paidBy(receipt).value_or(RefundMethod::Cash) : method) {
        case RefundMethod::Card:
            refundReceipt.card = -result.refunded;
            break;
        case RefundMethod::Scan:
            refundReceipt.scan = -result.refunded;
            break;
        default:
            refundReceipt.cash = -result.refunded;
            break;
        }
        // Links the refund to the receipt it returns against, which marks it as a refund when it
        // is read back.
        refundReceipt.refundOf = number;
        if (error.isEmpty()) {
            error = saveReceipt(database, &refundReceipt, result.recordIds);
        }
        result.receiptNumber = refundReceipt.number;
        return Outcome::fromError(error);
    });
    result.kind = outcome.kind;
    result.rule = outcome.rule;
    result.reason = outcome.reason;
    // On refusal or error, nothing from inside the transaction is reported except beyondLines.
    if (!outcome.done()) {
        result.recordIds.clear();
        result.receiptNumber = 0;
        result.refunded = 0;
    }
    return result;
}
} // namespace CheckoutOperations
