#include "db/RecordTotals.h"

#include "db/RowCursor.h"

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
    share->inList = row.next() && share->inTable;
    if (!row.lastError().isEmpty()) {
        return row.lastError();
    }
    share->listKnown = true;
    return QString();
}

void RecordTotals::apply(const RecordShare& before, const RecordShare& after, bool inList)
{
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
