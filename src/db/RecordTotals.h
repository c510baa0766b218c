#pragma once

#include "db/ListStatements.h"

#include <QHash>

class QSqlDatabase;

// What one purchase or sale record adds to the summary of the list on screen and to the counters of
// its table, in whole cents. Read just before and just after a change of that record, the two shares
// bring the totals up to date without reading any other record.
struct RecordShare {
    bool known = false; // the record was read; otherwise the counters need a full recount
    bool listKnown = false; // the list's statement answered; otherwise the summary needs a full recount
    bool inTable = false;
    bool inList = false; // the list's statement selects the record
    qint64 number = 0;
    qint64 money = 0;
    bool unpaid = false;

    // The share of a record that does not exist (before an add, after a delete).
    static RecordShare absent();
};

// Reads the share of record `id` of `table`. `list` is the statement behind the list on screen, or an
// empty statement when that list is not of this table. The engine's error text, empty on success; a
// list statement that cannot answer for one record leaves listKnown false.
QString
readRecordShare(const QSqlDatabase& db, RecordTable table, const ListQuery& list, qint64 id, RecordShare* share);

// The shares of records `ids` of `table` in two statements whatever their number, as readRecordShare
// reads one.
QString readRecordShares(const QSqlDatabase& db,
                         RecordTable table,
                         const ListQuery& list,
                         const QList<qint64>& ids,
                         QHash<qint64, RecordShare>* shares);

// Totals of a set of records: the rows a list statement selects, or a whole table.
struct RecordTotals {
    qint64 count = 0;
    qint64 number = 0;
    qint64 money = 0;
    qint64 unpaid = 0;

    // Takes out what `before` counted and adds what `after` counts; `inList` says which membership
    // applies (the list's, or the table's).
    void apply(const RecordShare& before, const RecordShare& after, bool inList);
    bool operator==(const RecordTotals&) const = default;
};
