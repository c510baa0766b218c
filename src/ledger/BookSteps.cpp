/*
 * Holds two product writes run inside a caller's transaction. The first stores a bought product
 * and its purchase price. The second adds or renames a catalogue entry and its prices. Each stops
 * at its first failing statement and returns that error as an Outcome.
 */
#include "ledger/BookSteps.h"

#include "db/BookDatabase.h"
#include "db/Dialect.h"
#include "db/RecordStatements.h"
#include "db/TermStatements.h"

#include <QSqlDatabase>

namespace BookSteps
{
Outcome rememberPurchasedProduct(QSqlDatabase& db, const QString& entry, const QString& price, bool* added)
{
    *added = false;
    // Prices are keyed by product name without its code, while the entry keeps the full text.
    const QString name = stripProductCode(entry);
    // Taking the lock before the existence check keeps two tills from both inserting the same
    // entry.
    QString error = holdLock(db, RecordStatements::lockProduct(Dialect::engineOf(db), name));
    QVariant found;
    if (error.isEmpty()) {
        error = queryFirstValue(db, RecordStatements::productEntryExists(entry), &found);
    }
    // An invalid value means the query found no row, so the entry is new.
    if (error.isEmpty() && !found.isValid()) {
        error = execStatement(db, RecordStatements::insertProductEntry(entry));
        if (error.isEmpty()) {
            error = execStatement(db, RecordStatements::insertProductPrices(name));
        }
        *added = error.isEmpty();
    }
    // The purchase price is set whether or not the entry was added, but only if no step before it
    // failed.
    return Outcome::fromError(error.isEmpty() ? execStatement(db, RecordStatements::setPurchasePrice(name, price))
                                              : error);
}

Outcome writeProduct(QSqlDatabase& db, const CatalogOperations::Entry& entry, const QString& oldEntry)
{
    // A null oldEntry means an added product; an empty but non-null one would go the update path.
    if (oldEntry.isNull()) {
        const QString error = execStatement(db, TermStatements::insertProductEntry(entry.entry));
        return Outcome::fromError(
            error.isEmpty() ? execStatement(
                db, TermStatements::insertProductPrices(entry.content, entry.buyPrice, entry.salePrice, entry.contact))
                            : error);
    }
    // The entry is renamed first, then its prices row, which is found by the old product name.
    QString error = execStatement(db, TermStatements::updateProductEntry(entry.entry, oldEntry));
    if (error.isEmpty()) {
        error = execStatement(
            db,
            TermStatements::updateProductPrices(
                entry.content, entry.buyPrice, entry.salePrice, entry.contact, stripProductCode(oldEntry)));
    }
    // A product that had no row of prices keeps what was entered for it.
    return Outcome::fromError(
        error.isEmpty() ? execStatement(
            db, TermStatements::addMissingProductPrices(entry.content, entry.buyPrice, entry.salePrice, entry.contact))
                        : error);
}
} // namespace BookSteps
