/*
 * Carries out the book's purchase and sale changes, each inside BookTransaction::run, whose work
 * resets the gathered RecordOutcome first because a write conflict runs it again, and whose
 * returned Outcome decides whether anything is kept. A change to an existing record first passes
 * stillAsSeen, which reads the stored record, refuses ChangedMeanwhile when it differs from what
 * the user saw, and reads the record's share of the list as `before`; the write follows, then,
 * where the operation asks for it, the share `after`. Sales all go through saveSale, which tests
 * the purchase and the locked stock before writing. finished joins the gathered data with how the
 * transaction ended.
 */
#include "ledger/RecordOperations.h"

#include "config/Numbers.h"
#include "db/BookDatabase.h"
#include "db/Dialect.h"
#include "ledger/BookSteps.h"
#include "ledger/BookTransaction.h"

#include <QSqlDatabase>

namespace
{
// How a record the user saw is compared with the stored one: a dialog read it from the book, a list
// shows it as texts.
enum class Seen { AsStored, AsShown };

// In a change's transaction, before its writes: locks record `id` and refuses when it is no longer as
// `seen` (an empty `seen` takes it as it is now); reads what it counts now into outcome->before.
bool stillAsSeen(QSqlDatabase& db,
                 RecordTable table,
                 qint64 id,
                 StoredRecord seen,
                 Seen how,
                 const ListQuery& list,
                 RecordOutcome* outcome)
{
    // The stored record is kept in outcome->current, so a ChangedMeanwhile refusal carries the
    // record as stored now, with exists false when it was deleted.
    const QString error = readStoredRecord(db, table, id, &outcome->current);
    if (!error.isEmpty()) {
        *outcome = Outcome::fromError(error);
        return false;
    }
    // An empty `seen` is replaced by the current record, so the comparison below finds no change
    // and only a deleted record is refused.
    if (seen.values.isEmpty() && !seen.exists) {
        seen = outcome->current;
    }
    // AsStored compares the whole records with sameAs; AsShown counts a change only when
    // changedFields lists at least one field.
    const bool changed
        = how == Seen::AsStored ? !outcome->current.sameAs(seen) : !changedFields(seen, outcome->current).isEmpty();
    // A deleted record is refused even when `seen` was empty and so equals it.
    if (!outcome->current.exists || changed) {
        outcome->kind = Outcome::Refused;
        outcome->rule = Outcome::ChangedMeanwhile;
        return false;
    }
    // `before` is read only after the check passes; a refused change leaves it at its default.
    const QString shareError = readRecordShare(db, table, list, id, &outcome->before);
    if (!shareError.isEmpty()) {
        *outcome = Outcome::fromError(shareError);
        return false;
    }
    return true;
}

// The operation's result: what the transaction's work gathered, with how the transaction ended.
RecordOutcome finished(RecordOutcome gathered, const Outcome& outcome)
{
    // Only kind, rule and reason are taken from the transaction; newId, productAdded, current,
    // before and after stay as the work left them, so a refusal still shows the record as stored
    // now.
    gathered.kind = outcome.kind;
    gathered.rule = outcome.rule;
    gathered.reason = outcome.reason;
    return gathered;
}

Outcome readShareAfter(QSqlDatabase& db, RecordTable table, qint64 id, const ListQuery& list, RecordOutcome* outcome)
{
    // A failed read becomes Failed, so the change it follows is not kept.
    return Outcome::fromError(readRecordShare(db, table, list, id, &outcome->after));
}

// Under the product's lock: whether its stock covers `values` (a modify's own record, `opened`, counted
// back when it was of the same product).
Outcome testStock(QSqlDatabase& db, const RecordValues& values, const StoredRecord* opened)
{
    // The product's lock is held before the balance is read, so another sale or purchase of the
    // product waits until this transaction ends.
    QString error = holdLock(db, RecordStatements::lockProduct(Dialect::engineOf(db), values.name));
    QVariant balance;
    if (error.isEmpty()) {
        error = queryFirstValue(db, RecordStatements::stockBalance(values.name), &balance);
    }
    if (!error.isEmpty()) {
        return Outcome::fromError(error);
    }
    // Example: a balance of 5 and a sale of 3 leave 2, taken; a sale of 6 leaves −1, StockShort.
    double rest = leadingDecimal(balance.toString()) - values.number;
    // The changed sale's own quantity is added back only when it stays on the same product: a
    // balance of 5 with the old record of 2 and a new quantity of 6 gives 5 − 6 + 2 = 1, taken.
    // Moved to another product, the new product's stock must cover the whole quantity.
    if (opened && opened->name() == values.name) {
        rest += leadingDecimal(opened->number());
    }
    // Sums of two-decimal quantities carry binary noise; compare in cents.
    return roundedToCents(rest) >= 0 ? Outcome::success() : Outcome::refusal(Outcome::StockShort);
}

Outcome testPurchased(QSqlDatabase& db, const QString& name)
{
    QVariant purchased;
    // Any purchase of the name makes the value valid; without one it stays invalid and the sale is
    // NotPurchased.
    const QString error = queryFirstValue(db, RecordStatements::anyRecordOf(RecordTable::Purchases, name), &purchased);
    if (!error.isEmpty()) {
        return Outcome::fromError(error);
    }
    return purchased.isValid() ? Outcome::success() : Outcome::refusal(Outcome::NotPurchased);
}

// A sale, added (id 0) or changed; a refusal by the stock still remembers the sale price.
RecordOutcome saveSale(const QSqlDatabase& db,
                       qint64 id,
                       const StoredRecord& opened,
                       const RecordValues& values,
                       const ListQuery& list,
                       qint64* elapsedNs)
{
    RecordOutcome result;
    const Outcome outcome = BookTransaction::run(
        db,
        [&](QSqlDatabase& database) -> Outcome {
            result = RecordOutcome();
            // The purchase test comes first, so a sale of a never-bought product is NotPurchased
            // even when the record also changed meanwhile.
            Outcome step = testPurchased(database, values.name);
            if (!step.done()) {
                return step;
            }
            // After this check, result.current holds the stored record, which the stock test below
            // takes as `opened`.
            if (id != 0 && !stillAsSeen(database, RecordTable::Sales, id, opened, Seen::AsStored, list, &result)) {
                return result;
            }
            step = testStock(database, values, id != 0 ? &result.current : nullptr);
            if (!step.done()) {
                return step;
            }
            if (id == 0) {
                step = Outcome::fromError(
                    execInsert(database, RecordStatements::insertRecord(RecordTable::Sales, values), &result.newId));
            } else {
                step = Outcome::fromError(
                    execStatement(database, RecordStatements::updateRecord(RecordTable::Sales, id, values)));
            }
            // The sale price is set in the same transaction, only after the record was written.
            if (step.done()) {
                step = Outcome::fromError(
                    execStatement(database, RecordStatements::setSalePrice(values.name, values.unitPrice)));
            }
            // Only a change reads its share after; an add gives newId instead.
            if (step.done() && id != 0) {
                step = readShareAfter(database, RecordTable::Sales, id, list, &result);
            }
            return step;
        },
        elapsedNs);
    // The refusal undid the first transaction, price included, so the price is written again in a
    // transaction of its own; if that fails, its failure is returned in place of the refusal and
    // the gathered data are dropped.
    if (outcome.refused(Outcome::StockShort)) {
        // The price typed is remembered even though the sale was refused.
        const Outcome price = BookTransaction::run(db, [&](QSqlDatabase& database) {
            return Outcome::fromError(
                execStatement(database, RecordStatements::setSalePrice(values.name, values.unitPrice)));
        });
        if (price.failed()) {
            return price;
        }
    }
    return finished(result, outcome);
}
} // namespace

namespace RecordOperations
{
RecordOutcome addPurchase(const QSqlDatabase& db, const RecordValues& values, const QString& entry, qint64* elapsedNs)
{
    RecordOutcome result;
    const Outcome outcome = BookTransaction::run(
        db,
        [&](QSqlDatabase& database) {
            result = RecordOutcome();
            const Outcome inserted = Outcome::fromError(
                execInsert(database, RecordStatements::insertRecord(RecordTable::Purchases, values), &result.newId));
            // The catalogue step runs only after the insert succeeded and sets productAdded when
            // the product is new.
            return inserted.done()
                       ? BookSteps::rememberPurchasedProduct(database, entry, values.unitPrice, &result.productAdded)
                       : inserted;
        },
        elapsedNs);
    return finished(result, outcome);
}

RecordOutcome modifyPurchase(const QSqlDatabase& db,
                             qint64 id,
                             const StoredRecord& opened,
                             const RecordValues& values,
                             const QString& entry,
                             const ListQuery& list,
                             qint64* elapsedNs)
{
    RecordOutcome result;
    const Outcome outcome = BookTransaction::run(
        db,
        [&](QSqlDatabase& database) -> Outcome {
            result = RecordOutcome();
            // Refused or failed here, the outcome returned is result itself, with current filled.
            if (!stillAsSeen(database, RecordTable::Purchases, id, opened, Seen::AsStored, list, &result)) {
                return result;
            }
            Outcome step = Outcome::fromError(
                execStatement(database, RecordStatements::updateRecord(RecordTable::Purchases, id, values)));
            if (step.done()) {
                step = BookSteps::rememberPurchasedProduct(database, entry, values.unitPrice, &result.productAdded);
            }
            // The share after is read only when both the update and the catalogue step were done.
            return step.done() ? readShareAfter(database, RecordTable::Purchases, id, list, &result) : step;
        },
        elapsedNs);
    return finished(result, outcome);
}

RecordOutcome rememberProduct(const QSqlDatabase& db, const QString& entry, const QString& price)
{
    RecordOutcome result;
    // Only the catalogue step runs, so newId, current and the shares stay at their defaults.
    const Outcome outcome = BookTransaction::run(db, [&](QSqlDatabase& database) {
        return BookSteps::rememberPurchasedProduct(database, entry, price, &result.productAdded);
    });
    return finished(result, outcome);
}

RecordOutcome addSale(const QSqlDatabase& db, const RecordValues& values, qint64* elapsedNs)
{
    // Id 0 makes saveSale add: stillAsSeen and the share after are skipped, so an empty record and
    // list are enough.
    return saveSale(db, 0, StoredRecord(), values, ListQuery(), elapsedNs);
}

RecordOutcome modifySale(const QSqlDatabase& db,
                         qint64 id,
                         const StoredRecord& opened,
                         const RecordValues& values,
                         const ListQuery& list,
                         qint64* elapsedNs)
{
    return saveSale(db, id, opened, values, list, elapsedNs);
}

RecordOutcome
deleteRecord(const QSqlDatabase& db, RecordTable table, qint64 id, const StoredRecord& shown, const ListQuery& list)
{
    RecordOutcome result;
    const Outcome outcome = BookTransaction::run(db, [&](QSqlDatabase& database) -> Outcome {
        result = RecordOutcome();
        if (!stillAsSeen(database, table, id, shown, Seen::AsShown, list, &result)) {
            return result;
        }
        // The share after is set to absent before the delete, as the record no longer counts;
        // `before` came from stillAsSeen.
        result.after = RecordShare::absent();
        return Outcome::fromError(execStatement(database, RecordStatements::deleteRecord(table, id)));
    });
    return finished(result, outcome);
}

RecordOutcome setPaid(const QSqlDatabase& db,
                      RecordTable table,
                      qint64 id,
                      const StoredRecord& shown,
                      const QString& paid,
                      const ListQuery& list)
{
    RecordOutcome result;
    const Outcome outcome = BookTransaction::run(db, [&](QSqlDatabase& database) -> Outcome {
        result = RecordOutcome();
        if (!stillAsSeen(database, table, id, shown, Seen::AsShown, list, &result)) {
            return result;
        }
        const Outcome set = Outcome::fromError(execStatement(database, RecordStatements::setPaid(table, id, paid)));
        // The share after is read only when the paid state was written.
        return set.done() ? readShareAfter(database, table, id, list, &result) : set;
    });
    return finished(result, outcome);
}
} // namespace RecordOperations
