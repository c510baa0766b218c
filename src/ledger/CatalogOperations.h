#pragma once

#include "db/TermStatements.h"
#include "ledger/Outcome.h"

#include <QStringList>

class QSqlDatabase;

// What a change of a contact or a common-term entry did. Refused with ChangedMeanwhile when another
// till changed or deleted what the user saw (`change` says what, in Chinese; `current` is what the book
// holds now, `stillThere` false when it is gone), with NameTaken when the name is another's.
struct CatalogOutcome : Outcome {
    qint64 newId = 0;
    QString change;
    bool stillThere = true;
    QStringList current;
};

namespace CatalogOperations
{
// Adds a contact (its eleven fields, group to remark), refused when a contact has its name: the name
// is looked for under the lock every save of that name takes.
CatalogOutcome addContact(const QSqlDatabase& db, const QStringList& contact);
// Changes contact `id`, seen by the user as `seen`, to `contact`.
CatalogOutcome modifyContact(const QSqlDatabase& db, qint64 id, const QStringList& seen, const QStringList& contact);
// Deletes contact `id` when it is still as the list shows it (`shown`).
CatalogOutcome deleteContact(const QSqlDatabase& db, qint64 id, const QStringList& shown);

// A common-term entry as the user writes it: for a product, `entry` reads code--name and `content` is
// the name; the prices and contact only for a product.
struct Entry {
    QString entry;
    QString content;
    QString buyPrice;
    QString salePrice;
    QString contact;
};
// Adds an entry to `category`, refused when one of the same text (for a product: naming the same
// product) exists; looked for under the lock its saves take (a product's is the one its purchases take).
CatalogOutcome addEntry(const QSqlDatabase& db, TermStatements::Category category, const Entry& entry);
// Changes the entry the user saw as `seen` (text, and for a product its prices and contact).
CatalogOutcome
modifyEntry(const QSqlDatabase& db, TermStatements::Category category, const QStringList& seen, const Entry& entry);
// Deletes entry `shown.first()` when it is still as the list shows it (a product with its prices).
CatalogOutcome deleteEntry(const QSqlDatabase& db, TermStatements::Category category, const QStringList& shown);
} // namespace CatalogOperations
