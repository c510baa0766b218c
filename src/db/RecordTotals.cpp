/*
 * Reads what records add to the totals and applies it. The readers first read each record's cents
 * from its table, then, when a list statement is given, ask ListStatements whether that list
 * selects the record. A list counts a record only if it is also in the table. RecordTotals::apply
 * takes out a before share and adds an after share.
 */
#include "db/RecordTotals.h"

#include "db/RowCursor.h"

// Both flags are set and nothing else is, so apply neither removes nor adds anything for this
// side.
RecordShare RecordShare::absent()
{
    RecordShare share;
    share.known = true;
    share.listKnown = true;
    return share;
}

QString readRecordShare(const QSqlDatabase& db, RecordTable table, const ListQuery& list, qint64 id, RecordShare* share)
{
    *share = RecordShare();
    RowCursor record(db, ListStatements::recordCents(table, id));
    if (!record.isValid()) {
        return record.lastError();
    }
    share->inTable = record.next();
    if (!record.lastError().isEmpty()) {
        return record.lastError();
    }
    if (share->inTable) {
        share->number = record.integer(0);
        share->money = record.integer(1);
        share->unpaid = record.integer(2) != 0;
    }
    share->known = true;
    if (list.sql.isEmpty()) {
        return QString();
    }
    const ListQuery member = ListStatements::listMember(list, id);
    if (member.sql.isEmpty()) {
        return QString(); // the list cannot answer for one record
    }
    RowCursor row(db, member);
    if (!row.isValid()) {
        return row.lastError();
    }
    // A row from the list for a record the table no longer holds is not counted.
    share->inList = row.next() && share->inTable;
    if (!row.lastError().isEmpty()) {
        return row.lastError();
    }
    share->listKnown = true;
    return QString();
}

QString readRecordShares(const QSqlDatabase& db,
                         RecordTable table,
                         const ListQuery& list,
                         const QList<qint64>& ids,
                         QHash<qint64, RecordShare>* shares)
{
    shares->clear();
    if (ids.isEmpty()) {
        return QString();
    }
    for (const qint64 id : ids) {
        (*shares)[id].known = true; // absent until read
    }
    RowCursor records(db, ListStatements::recordCentsOf(table, ids));
    if (!records.isValid()) {
        return records.lastError();
    }
    while (records.next()) {
        // Rows are matched to their entries by column 0, the id.
        RecordShare& share = (*shares)[records.integer(0)];
        share.inTable = true;
        share.number = records.integer(1);
        share.money = records.integer(2);
        share.unpaid = records.integer(3) != 0;
    }
    if (!records.lastError().isEmpty()) {
        return records.lastError();
    }
    if (list.sql.isEmpty()) {
        return QString();
    }
    const ListQuery members = ListStatements::listMembers(list, ids);
    if (members.sql.isEmpty()) {
        return QString();
    }
    RowCursor rows(db, members);
    if (!rows.isValid()) {
        return rows.lastError();
    }
    while (rows.next()) {
        RecordShare& share = (*shares)[rows.integer(0)];
        share.inList = share.inTable;
    }
    if (!rows.lastError().isEmpty()) {
        return rows.lastError();
    }
    // listKnown is set only after both statements have finished without error.
    for (RecordShare& share : *shares) {
        share.listKnown = true;
    }
    return QString();
}

void RecordTotals::apply(const RecordShare& before, const RecordShare& after, bool inList)
{
    // For example, a record of 5 units and 300 cents that is unpaid and leaves the list takes 1
    // from count, 5 from number, and 300 from both money and unpaid.
    if (inList ? before.inList : before.inTable) {
        count -= 1;
        number -= before.number;
        money -= before.money;
        unpaid -= before.unpaid ? before.money : 0;
    }
    if (inList ? after.inList : after.inTable) {
        count += 1;
        number += after.number;
        money += after.money;
        unpaid += after.unpaid ? after.money : 0;
    }
}
