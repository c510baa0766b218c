/*
 * Builds each SQL statement of the common-term catalogue as a ListQuery, that is SQL text plus the
 * values bound to its placeholders, for callers to run. Product entries live in GOODS_ITEMS, and
 * their prices and contact live in table2 under the entry's name without its code. Groups and
 * remarks share one set of statements, and nameTable picks the table. Saves of groups and remarks
 * take lockNames first, then check with nameEntry before writing.
 */
#include "db/TermStatements.h"

namespace
{
// Any category other than Groups, Products included, gives REMARK_ITEMS.
QString nameTable(TermStatements::Category category)
{
    return category == TermStatements::Groups ? QStringLiteral("ADDRESS_ITEMS") : QStringLiteral("REMARK_ITEMS");
}

// The product name of an entry: the text after the first "--", or the whole entry.
const QString EntryName
    = QStringLiteral("(case when instr(items, '--') > 0 then substr(items, instr(items, '--') + 2) else items end)");
} // namespace

namespace TermStatements
{
ListQuery productsWithPrices()
{
    // For the entry "A01--Tea", EntryName gives "Tea". Each subquery then takes the column from
    // the lowest-id table2 row of "Tea", or NULL when there is no such row.
    const QString price = QStringLiteral("(select %1 from table2 where row1 = %2 order by id limit 1)");
    return {QStringLiteral("select items, %1, %2, %3 from GOODS_ITEMS order by rowid")
                .arg(price.arg(QStringLiteral("row2"), EntryName),
                     price.arg(QStringLiteral("row3"), EntryName),
                     price.arg(QStringLiteral("row4"), EntryName)),
            {}};
}

ListQuery productEntryWithPrices(const QString& entry)
{
    ListQuery all = productsWithPrices();
    // The subqueries end in "order by id", so only the outer " order by rowid" matches and becomes
    // the filter. The subqueries bind nothing, so `entry` is the only value.
    all.sql.replace(QStringLiteral(" order by rowid"), QStringLiteral(" where items = ?"));
    all.values.append(entry);
    return all;
}

ListQuery names(Category category)
{
    return {QStringLiteral("select items from %1 order by rowid").arg(nameTable(category)), {}};
}

ListQuery insertProductEntry(const QString& entry)
{
    return {QStringLiteral("insert into GOODS_ITEMS (items) values (?)"), {entry}};
}

ListQuery insertProductPrices(const QString& name, const QString& buy, const QString& sell, const QString& contact)
{
    return {QStringLiteral("insert into table2 (row1, row2, row3, row4) values (?, ?, ?, ?)"),
            {name, buy, sell, contact}};
}

ListQuery updateProductEntry(const QString& entry, const QString& oldEntry)
{
    return {QStringLiteral("update GOODS_ITEMS set items = ? where items = ?"), {entry, oldEntry}};
}

ListQuery updateProductPrices(const QString& name,
                              const QString& buy,
                              const QString& sell,
                              const QString& contact,
                              const QString& oldName)
{
    // This changes every table2 row of the old name, not only the first one that
    // productsWithPrices reads.
    return {QStringLiteral("update table2 set row1 = ?, row2 = ?, row3 = ?, row4 = ? where row1 = ?"),
            {name, buy, sell, contact, oldName}};
}

ListQuery addMissingProductPrices(const QString& name, const QString& buy, const QString& sell, const QString& contact)
{
    // The name is bound twice. The fifth value feeds the not-exists check, so the insert adds a
    // row only when the name has none yet.
    return {QStringLiteral("insert into table2 (row1, row2, row3, row4) select ?, ?, ?, ? "
                           "where not exists (select 1 from table2 where row1 = ?)"),
            {name, buy, sell, contact, name}};
}

ListQuery deleteProductEntry(const QString& entry)
{
    return {QStringLiteral("delete from GOODS_ITEMS where items = ?"), {entry}};
}

ListQuery deleteProductPrices(const QString& name)
{
    return {QStringLiteral("delete from table2 where row1 = ?"), {name}};
}

ListQuery otherEntryNaming(const QString& name, const QString& ownEntry)
{
    // Entries are compared by their name part, so "B02--Tea" and a plain "Tea" both name "Tea".
    return {QStringLiteral("select 1 from GOODS_ITEMS where %1 = ? and items is not ? limit 1").arg(EntryName),
            {name, ownEntry}};
}

ListQuery nameEntry(Category category, const QString& text)
{
    return {QStringLiteral("select 1 from %1 where items = ? limit 1").arg(nameTable(category)), {text}};
}

ListQuery lockNames(BookEngine engine, Category category)
{
    // The lock text includes the table, so groups and remarks never wait for each other.
    return Dialect::writerLock(engine, QStringLiteral("korvane: entries of ") + nameTable(category));
}

ListQuery insertName(Category category, const QString& text)
{
    return {QStringLiteral("insert into %1 (items) values (?)").arg(nameTable(category)), {text}};
}

ListQuery updateName(Category category, const QString& text, const QString& oldText)
{
    return {QStringLiteral("update %1 set items = ? where items = ?").arg(nameTable(category)), {text, oldText}};
}

ListQuery deleteName(Category category, const QString& text)
{
    return {QStringLiteral("delete from %1 where items = ?").arg(nameTable(category)), {text}};
}
} // namespace TermStatements
