#pragma once

#include "db/Dialect.h"
#include "db/ListQuery.h"
#include "db/ListStatements.h"

#include <QDate>

// One purchase or sale as it is written: quantity and total as numbers with two decimals, the unit
// price as the text typed (kept in [standby]).
struct RecordValues {
    QString date; // 'YYYY-MM-DD HH:MM:SS'
    QString name;
    double number = 0;
    double money = 0;
    QString paid;
    QString person;
    QString remark;
    QString user;
    QString unitPrice;
};

// The product a text of a product box names: catalogue entries may read code--name, and the name is the
// text after the first "--".
QString stripProductCode(const QString& text);

// Statements of the record dialogs and the record commands.
//
// Product names are compared exactly as stored (binary comparison: Latin letters keep their case). The
// stock and profit lists group that way, and so do the not-yet-purchased check, the stock test of a sale
// and every catalogue lookup, so "Cola" and "cola" are two products everywhere. Only the typing help of
// the combo boxes ignores the case of ASCII letters when it proposes an entry.
namespace RecordStatements
{
ListQuery insertRecord(RecordTable table, const RecordValues& values);
// Changes everything but the recording user.
ListQuery updateRecord(RecordTable table, qint64 id, const RecordValues& values);
ListQuery deleteRecord(RecordTable table, qint64 id);
// The record's stored columns "date", name, number, money, paid, person, remark, "user", standby; on a
// server its row stays locked until the transaction ends.
ListQuery lockedRecord(BookEngine engine, RecordTable table, qint64 id);
// Records `ids` (at least one) of `table`, unlocked: id, then the columns of lockedRecord.
ListQuery recordsWithIds(RecordTable table, const QList<qint64>& ids);
ListQuery setPaid(RecordTable table, qint64 id, const QString& paid);
// One row when the table holds a record of the product.
ListQuery anyRecordOf(RecordTable table, const QString& name);
// All purchased minus all sold quantity of the product: one row, one column.
ListQuery stockBalance(const QString& name);
// Every product's name with the sum of its quantities in `table`: name, sum.
ListQuery quantitiesByProduct(RecordTable table);
// Taken in a sale's transaction before its stock is tested, and in a purchase's before its catalogue entry
// is looked for: on a server every till's sale or purchase of the same product waits here until the
// other's transaction ends, so the test and the write are one step (no sale beyond the stock, no second
// catalogue entry). Empty on a file book (SQLite lets one connection write at a time).
ListQuery lockProduct(BookEngine engine, const QString& name);

// Every column of the product's records, in date order; with `dated`, only those between the start of
// `start` and the end of `end` (the range of the last dated stock or profit query).
ListQuery productRecords(RecordTable table, const QString& name, bool dated, const QDate& start, const QDate& end);

// Catalogue lists in table order: product entries, remarks, contact names.
ListQuery productEntries();
ListQuery remarkEntries();
ListQuery contactNames();
// The remembered prices of a product: row1 name, row2 purchase price, row3 sale price, row4 contact; for a
// sale only row1 and row3 (the others null).
ListQuery productPrices(const QString& name, RecordTable table);
// One row when the catalogue holds the entry; a plain name also finds its entry "code--name".
ListQuery productEntryExists(const QString& entry);
ListQuery insertProductEntry(const QString& entry);
ListQuery insertProductPrices(const QString& name);
ListQuery setPurchasePrice(const QString& name, const QString& price);
ListQuery setSalePrice(const QString& name, const QString& price);
} // namespace RecordStatements
