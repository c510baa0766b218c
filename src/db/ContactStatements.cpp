/*
 * Builds each address-book statement as a ListQuery: SQL in the file book's spelling plus its
 * values in placeholder order. Only lockName and lockedContact differ by engine; Dialect rewrites
 * the rest when they run.
 */
#include "db/ContactStatements.h"

namespace ContactStatements
{
ListQuery byName(const QString& name)
{
    return {QStringLiteral("select id, items, name, sex, company, mobilephone, telephone, QQ, E_mail, address, "
                           "other, remark from ADDRESS where name = ? order by id"),
            {name}};
}

ListQuery idsAndNames()
{
    return {QStringLiteral("select id, name from ADDRESS order by id"), {}};
}

ListQuery lockName(BookEngine engine, const QString& name)
{
    // The same name always gives the same key, so two saves of one name meet on one advisory lock.
    // On a file book writerLock returns an empty ListQuery.
    return Dialect::writerLock(engine, QStringLiteral("korvane: contact ") + name);
}

ListQuery deleteContact(qint64 id)
{
    return {QStringLiteral("delete from ADDRESS where id = ?"), {id}};
}

ListQuery lockedContact(BookEngine engine, qint64 id)
{
    // Only a server gets " for update"; on a file book the statement is a plain read.
    return {QStringLiteral("select items, name, sex, company, mobilephone, telephone, QQ, E_mail, address, other, "
                           "remark from ADDRESS where id = ?%1")
                .arg(engine == BookEngine::Server ? QStringLiteral(" for update") : QString()),
            {id}};
}

ListQuery insertContact(const QStringList& values)
{
    // Each text is bound in list order, so the list must hold exactly eleven texts in column order
    // to match the eleven placeholders.
    QVariantList bound;
    for (const QString& value : values) {
        bound.append(value);
    }
    return {QStringLiteral("insert into ADDRESS (items, name, sex, company, mobilephone, telephone, QQ, E_mail, "
                           "address, other, remark) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            bound};
}

ListQuery updateContact(qint64 id, const QStringList& values)
{
    QVariantList bound;
    for (const QString& value : values) {
        bound.append(value);
    }
    // The id goes last because its placeholder is the final one, in the where clause, after the
    // eleven set columns.
    bound.append(id);
    return {QStringLiteral("update ADDRESS set items = ?, name = ?, sex = ?, company = ?, mobilephone = ?, "
                           "telephone = ?, QQ = ?, E_mail = ?, address = ?, other = ?, remark = ? where id = ?"),
            bound};
}

ListQuery groupEntries()
{
    // On a server Dialect turns "order by rowid" into "order by entry_order", so both engines list
    // the groups in the order they were entered.
    return {QStringLiteral("select items from ADDRESS_ITEMS order by rowid"), {}};
}
} // namespace ContactStatements
