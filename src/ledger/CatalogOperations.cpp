/*
 * Adds, changes and deletes contacts and catalogue entries, each in its own transaction through
 * BookTransaction::run. A change or deletion first re-reads the stored row and refuses with
 * ChangedMeanwhile when it no longer matches what the user saw. A name is checked for use under a
 * lock before it is written. Each lambda fills a CatalogOutcome, and finished then copies the
 * transaction's kind, rule and reason onto it.
 */
#include "ledger/CatalogOperations.h"

#include "db/BookDatabase.h"
#include "db/ContactStatements.h"
#include "db/Dialect.h"
#include "db/RecordStatements.h"
#include "db/StoredRecord.h"
#include "ledger/BookSteps.h"
#include "ledger/BookTransaction.h"

#include <QSqlDatabase>

namespace
{
CatalogOutcome finished(CatalogOutcome gathered, const Outcome& outcome)
{
    // Only the verdict is overwritten; stillThere, current, change and newId keep what the last
    // attempt gathered.
    gathered.kind = outcome.kind;
    gathered.rule = outcome.rule;
    gathered.reason = outcome.reason;
    return gathered;
}

// In a change's transaction: refuses when contact `id` is no longer as `seen` (locked until the end).
bool contactAsSeen(QSqlDatabase& db, qint64 id, const QStringList& seen, CatalogOutcome* outcome, Outcome* step)
{
    *step = Outcome::fromError(readStoredContact(db, id, &outcome->stillThere, &outcome->current));
    // A non-empty change description means the stored contact differs from what was shown; it also
    // explains the refusal to the caller.
    if (step->done()) {
        outcome->change = describeContactChange(seen, outcome->stillThere, outcome->current);
        if (!outcome->change.isEmpty()) {
            *step = Outcome::refusal(Outcome::ChangedMeanwhile);
        }
    }
    return step->done();
}

CatalogOutcome saveContact(const QSqlDatabase& db, qint64 id, const QStringList& seen, const QStringList& contact)
{
    CatalogOutcome result;
    // The contact list must hold at least two fields; the second is the name that must be unique.
    const QString name = contact.at(1);
    const Outcome outcome = BookTransaction::run(db, [&](QSqlDatabase& database) -> Outcome {
        // The transaction can run this lambda again after a write conflict, so each attempt starts
        // from a fresh result.
        result = CatalogOutcome();
        Outcome step;
        // Id 0 means a new contact, which has no earlier state to compare.
        if (id != 0 && !contactAsSeen(database, id, seen, &result, &step)) {
            return step;
        }
        // The name lock serialises tills saving the same name, so the lookup below stays true
        // until commit.
        QString error = holdLock(database, ContactStatements::lockName(Dialect::engineOf(database), name));
        QVariant foundId;
        if (error.isEmpty()) {
            error = queryFirstValue(database, ContactStatements::byName(name), &foundId);
        }
        if (!error.isEmpty()) {
            return Outcome::fromError(error);
        }
        // Finding the contact's own id is allowed, so saving a contact under its unchanged name
        // passes.
        if (foundId.isValid() && foundId.toLongLong() != id) {
            return Outcome::refusal(Outcome::NameTaken);
        }
        // An insert reports the new contact's id through result.newId; an update leaves it 0.
        return Outcome::fromError(id == 0
                                      ? execInsert(database, ContactStatements::insertContact(contact), &result.newId)
                                      : execStatement(database, ContactStatements::updateContact(id, contact)));
    });
    return finished(result, outcome);
}

bool isProduct(TermStatements::Category category)
{
    return category == TermStatements::Products;
}

// `seen` empty: an added entry.
CatalogOutcome saveEntry(const QSqlDatabase& db,
                         TermStatements::Category category,
                         const QStringList& seen,
                         const CatalogOperations::Entry& entry)
{
    CatalogOutcome result;
    // A null QString marks an added entry; writeProduct tells adding from changing by isNull.
    const QString oldEntry = seen.isEmpty() ? QString() : seen.first();
    const Outcome outcome = BookTransaction::run(db, [&](QSqlDatabase& database) -> Outcome {
        // Cleared on each attempt, since a retried transaction runs this lambda again.
        result = CatalogOutcome();
        if (!seen.isEmpty()) {
            const QString error = readStoredEntry(database, category, oldEntry, &result.stillThere, &result.current);
            if (!error.isEmpty()) {
                return Outcome::fromError(error);
            }
            result.change = describeEntryChange(category, seen, result.stillThere, result.current);
            if (!result.change.isEmpty()) {
                return Outcome::refusal(Outcome::ChangedMeanwhile);
            }
        }
        const BookEngine engine = Dialect::engineOf(database);
        // A product locks only its own name; any other category locks all of its names at once.
        QString error = holdLock(database,
                                 isProduct(category) ? RecordStatements::lockProduct(engine, entry.content)
                                                     : TermStatements::lockNames(engine, category));
        QVariant found;
        if (error.isEmpty()) {
            // For a product, any entry other than oldEntry naming the same product counts as
            // taken. For other categories, the entry text itself is looked up.
            error = queryFirstValue(database,
                                    isProduct(category) ? TermStatements::otherEntryNaming(entry.content, oldEntry)
                                                        : TermStatements::nameEntry(category, entry.entry),
                                    &found);
        }
        if (!error.isEmpty()) {
            return Outcome::fromError(error);
        }
        if (found.isValid()) {
            return Outcome::refusal(Outcome::NameTaken);
        }
        // Products also carry a prices row, so they go through writeProduct instead of a single
        // statement.
        if (isProduct(category)) {
            return BookSteps::writeProduct(database, entry, oldEntry);
        }
        return Outcome::fromError(execStatement(database,
                                                oldEntry.isNull()
                                                    ? TermStatements::insertName(category, entry.entry)
                                                    : TermStatements::updateName(category, entry.entry, oldEntry)));
    });
    return finished(result, outcome);
}
} // namespace

namespace CatalogOperations
{
CatalogOutcome addContact(const QSqlDatabase& db, const QStringList& contact)
{
    return saveContact(db, 0, {}, contact);
}

CatalogOutcome modifyContact(const QSqlDatabase& db, qint64 id, const QStringList& seen, const QStringList& contact)
{
    return saveContact(db, id, seen, contact);
}

CatalogOutcome deleteContact(const QSqlDatabase& db, qint64 id, const QStringList& shown)
{
    CatalogOutcome result;
    const Outcome outcome = BookTransaction::run(db, [&](QSqlDatabase& database) -> Outcome {
        result = CatalogOutcome();
        Outcome step;
        // A deletion always checks the shown state, so a contact changed or removed meanwhile is
        // refused, not deleted.
        if (!contactAsSeen(database, id, shown, &result, &step)) {
            return step;
        }
        return Outcome::fromError(execStatement(database, ContactStatements::deleteContact(id)));
    });
    return finished(result, outcome);
}

CatalogOutcome addEntry(const QSqlDatabase& db, TermStatements::Category category, const Entry& entry)
{
    return saveEntry(db, category, {}, entry);
}

CatalogOutcome
modifyEntry(const QSqlDatabase& db, TermStatements::Category category, const QStringList& seen, const Entry& entry)
{
    return saveEntry(db, category, seen, entry);
}

CatalogOutcome deleteEntry(const QSqlDatabase& db, TermStatements::Category category, const QStringList& shown)
{
    CatalogOutcome result;
    // value(0) gives an empty string when shown is empty, instead of failing.
    const QString text = shown.value(0);
    const Outcome outcome = BookTransaction::run(db, [&](QSqlDatabase& database) -> Outcome {
        result = CatalogOutcome();
        const QString readError = readStoredEntry(database, category, text, &result.stillThere, &result.current);
        if (!readError.isEmpty()) {
            return Outcome::fromError(readError);
        }
        result.change = describeEntryChange(category, shown, result.stillThere, result.current);
        if (!result.change.isEmpty()) {
            return Outcome::refusal(Outcome::ChangedMeanwhile);
        }
        if (!isProduct(category)) {
            return Outcome::fromError(execStatement(database, TermStatements::deleteName(category, text)));
        }
        // The entry goes first, then its prices row, found by the product name without its code.
        const QString error = execStatement(database, TermStatements::deleteProductEntry(text));
        return Outcome::fromError(
            error.isEmpty() ? execStatement(database, TermStatements::deleteProductPrices(stripProductCode(text)))
                            : error);
    });
    return finished(result, outcome);
}
} // namespace CatalogOperations
