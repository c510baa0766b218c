#pragma once

#include "db/ListQuery.h"
#include "db/RecordStatements.h"
#include "db/RecordTotals.h"
#include "db/StoredRecord.h"
#include "ledger/Outcome.h"

class QSqlDatabase;

// What an operation on a purchase or sale did, with what the window needs to follow it.
struct RecordOutcome : Outcome {
    qint64 newId = 0; // an added record
    bool productAdded = false; // a purchase's product joined the catalogue
    StoredRecord current; // ChangedMeanwhile: the record as stored now (exists false: deleted)
    // What the record counted in the totals before and after (a modify, a delete, a paid toggle), read in
    // the operation's transaction.
    RecordShare before;
    RecordShare after;

    RecordOutcome() = default;
    RecordOutcome(const Outcome& outcome)
        : Outcome(outcome)
    {
    }
};

// The rules of a book's purchases and sales. Each runs in one transaction on `db` (retried after a
// write conflict) and changes nothing unless it is done. `list` is the statement behind the list on
// screen (empty when none shows this table): the record's share of it is read with the change.
namespace RecordOperations
{
// A purchase; its product (catalogue `entry`, which may read code--name) joins the catalogue when it is
// new, and the product's purchase price becomes the record's unit price.
RecordOutcome
addPurchase(const QSqlDatabase& db, const RecordValues& values, const QString& entry, qint64* elapsedNs = nullptr);
// Changes purchase `id`, saved only over the record as the user saw it (`opened`; empty: as stored now).
RecordOutcome modifyPurchase(const QSqlDatabase& db,
                             qint64 id,
                             const StoredRecord& opened,
                             const RecordValues& values,
                             const QString& entry,
                             const ListQuery& list,
                             qint64* elapsedNs = nullptr);
// Only the catalogue: `entry` joins it when new, and its purchase price becomes `price`.
RecordOutcome rememberProduct(const QSqlDatabase& db, const QString& entry, const QString& price);

// A sale: refused when the book never bought the product (NotPurchased) or its stock does not cover the
// quantity (StockShort). The stock is tested inside the transaction under the product's lock, which
// every sale and purchase of it takes, so two tills never sell the same last units. The product's sale
// price becomes the record's unit price, also when the stock refuses the sale.
RecordOutcome addSale(const QSqlDatabase& db, const RecordValues& values, qint64* elapsedNs = nullptr);
// Changes sale `id` as modifyPurchase does; the stock test counts the record's own quantity back.
RecordOutcome modifySale(const QSqlDatabase& db,
                         qint64 id,
                         const StoredRecord& opened,
                         const RecordValues& values,
                         const ListQuery& list,
                         qint64* elapsedNs = nullptr);

// Deletes record `id` when it is still as the list showed it (`shown`).
RecordOutcome
deleteRecord(const QSqlDatabase& db, RecordTable table, qint64 id, const StoredRecord& shown, const ListQuery& list);
// Sets record `id` to `paid` (已付 or 未付) when it is still as the list showed it.
RecordOutcome setPaid(const QSqlDatabase& db,
                      RecordTable table,
                      qint64 id,
                      const StoredRecord& shown,
                      const QString& paid,
                      const ListQuery& list);
} // namespace RecordOperations
