/*
 * Builds the statements of the record dialogs and commands as ListQuery pairs of SQL text and
 * bound values; running them is left to the caller. The record statements put the table name from
 * ListStatements::tableName into the text and bind every value, so typed text never becomes SQL.
 * The catalogue and price statements read and write GOODS_ITEMS, REMARK_ITEMS, ADDRESS and table2.
 * Locking differs by engine: lockedRecord adds "for update" only on the server, and lockProduct
 * leaves the locking statement to Dialect.
 */
#include "db/RecordStatements.h"

#include "db/Dialect.h"

#include "db/DateText.h"

// Cuts at the first "--" only, so "A12--Cola" gives "Cola" and "A--B--C" gives "B--C"; a text
// without "--" comes back whole.
QString stripProductCode(const QString& text)
{
    const qsizetype at = text.indexOf(QStringLiteral("--"));
    return at < 0 ? text : text.mid(at + 2);
}

namespace RecordStatements
{
ListQuery insertRecord(RecordTable table, const RecordValues& v)
{
    // The nine values are bound in the order of the column list, and the typed unit price goes
    // into standby.
    return {QStringLiteral("insert into %1 (\"date\", name, number, money, paid, person, remark, \"user\", standby) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(ListStatements::tableName(table)),
            {v.date, v.name, v.number, v.money, v.paid, v.person, v.remark, v.user, v.unitPrice}};
}

ListQuery updateRecord(RecordTable table, qint64 id, const RecordValues& v)
{
    // "user" is not in the set list, so the recording user stays; id is bound last to match the
    // where clause.
    return {QStringLiteral("update %1 set \"date\" = ?, name = ?, number = ?, money = ?, paid = ?, person = ?, "
                           "remark = ?, standby = ? where id = ?")
                .arg(ListStatements::tableName(table)),
            {v.date, v.name, v.number, v.money, v.paid, v.person, v.remark, v.unitPrice, id}};
}

ListQuery deleteRecord(RecordTable table, qint64 id)
{
    return {QStringLiteral("delete from %1 where id = ?").arg(ListStatements::tableName(table)), {id}};
}

ListQuery lockedRecord(BookEngine engine, RecordTable table, qint64 id)
{
    // %2 is empty on a file book, so the same select runs there without a row lock.
    return {QStringLiteral("select \"date\", name, number, money, paid, person, remark, \"user\", standby from %1 "
                           "where id = ?%2")
                .arg(ListStatements::tableName(table),
                     engine == BookEngine::Server ? QStringLiteral(" for update") : QString()),
            {id}};
}

ListQuery recordsWithIds(RecordTable table, const QList<qint64>& ids)
{
    // There is one "?" per id, and the ids are bound in the same order; two ids give "in (?,?)".
    QVariantList values;
    for (const qint64 id : ids) {
        values.append(id);
    }
    return {
        QStringLiteral("select id, \"date\", name, number, money, paid, person, remark, \"user\", standby from %1 "
                       "where id in (%2)")
            .arg(ListStatements::tableName(table), QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(','))),
        values};
}

ListQuery setPaid(RecordTable table, qint64 id, const QString& paid)
{
    return {QStringLiteral("update %1 set paid = ? where id = ?").arg(ListStatements::tableName(table)), {paid, id}};
}

ListQuery anyRecordOf(RecordTable table, const QString& name)
{
    // Only whether a row exists matters, so the search stops at the first match.
    return {QStringLiteral("select id from %1 where name = ? limit 1").arg(ListStatements::tableName(table)), {name}};
}

ListQuery stockBalance(const QString& name)
{
    // Both sums come from the (name, number, money) indexes without touching the tables.
    return {QStringLiteral("select (select coalesce(sum(number), 0.0) from BUY_IN where name = ?) - "
                           "(select coalesce(sum(number), 0.0) from SALE_OUT where name = ?)"),
            {name, name}};
}

ListQuery quantitiesByProduct(RecordTable table)
{
    // A product whose quantities are all NULL still gets a row with 0.0.
    return {QStringLiteral("select name, coalesce(sum(number), 0.0) from %1 group by name")
                .arg(ListStatements::tableName(table)),
            {}};
}

ListQuery lockProduct(BookEngine engine, const QString& name)
{
    return Dialect::writerLock(engine, name);
}

ListQuery productRecords(RecordTable table, const QString& name, bool dated, const QDate& start, const QDate& end)
{
    // The id breaks ties between records of the same date, so their order is fixed.
    const QString from = QStringLiteral("select * from ") + ListStatements::tableName(table);
    const QString order = QStringLiteral(" order by \"date\" asc, id asc");
    if (!dated) {
        return {from + QStringLiteral(" where name = ?") + order, {name}};
    }
    // The name is bound first, then the two ends rangeEnds gives for the day start of `start` and
    // the day end of `end`, in the order of the placeholders.
    return {from + QStringLiteral(" where name = ? and \"date\" between ? and ?") + order,
            QVariantList{name} + rangeEnds(DateText::dayStart(start), DateText::dayEnd(end))};
}

ListQuery productEntries()
{
    // Ordering by rowid keeps the entries in table order.
    return {QStringLiteral("select items from GOODS_ITEMS order by rowid"), {}};
}

ListQuery remarkEntries()
{
    return {QStringLiteral("select items from REMARK_ITEMS order by rowid"), {}};
}

ListQuery contactNames()
{
    return {QStringLiteral("select name from ADDRESS order by id"), {}};
}

ListQuery productPrices(const QString& name, RecordTable table)
{
    // A sale needs only the sale price: what a product costs and who supplies it stay unread (a salesperson
    // may not read them on a book the server guards).
    return {table == RecordTable::Purchases
                ? QStringLiteral("select row1, row2, row3, row4 from table2 where row1 = ? order by id limit 1")
                : QStringLiteral("select row1, null, row3, null from table2 where row1 = ? order by id limit 1"),
            {name}};
}

ListQuery productEntryExists(const QString& entry)
{
    // An entry holding "--" must match whole. A plain "Cola" goes to the second statement, which
    // finds "Cola" itself or "A12--Cola" by the text after its first "--".
    if (entry.contains(QStringLiteral("--"))) {
        return {QStringLiteral("select 1 from GOODS_ITEMS where items = ? limit 1"), {entry}};
    }
    // A plain name is also the product of an entry "code--name" (the name after the first "--").
    return {QStringLiteral("select 1 from GOODS_ITEMS where items = ? "
                           "or (instr(items, '--') > 0 and substr(items, instr(items, '--') + 2) = ?) limit 1"),
            {entry, entry}};
}

ListQuery insertProductEntry(const QString& entry)
{
    return {QStringLiteral("insert into GOODS_ITEMS (items) values (?)"), {entry}};
}

ListQuery insertProductPrices(const QString& name)
{
    // Only the name is written, and the prices stay empty until setPurchasePrice or setSalePrice
    // fill them.
    return {QStringLiteral("insert into table2 (row1) values (?)"), {name}};
}

ListQuery setPurchasePrice(const QString& name, const QString& price)
{
    // This changes every table2 row of the name, while productPrices reads only the one with the
    // lowest id.
    return {QStringLiteral("update table2 set row2 = ? where row1 = ?"), {price, name}};
}

ListQuery setSalePrice(const QString& name, const QString& price)
{
    return {QStringLiteral("update table2 set row3 = ? where row1 = ?"), {price, name}};
}
} // namespace RecordStatements
