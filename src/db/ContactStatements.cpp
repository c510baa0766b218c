#include "db/ContactStatements.h"

namespace ContactStatements
{
ListQuery byName(const QString& name)
{
    return {QStringLiteral("select id, items, name, sex, company, mobilephone, telephone, QQ, E_mail, address, "
                           "other, remark from ADDRESS where name = ? order by id"),
            {name}};
}

ListQuery deleteContact(qint64 id)
{
    return {QStringLiteral("delete from ADDRESS where id = ?"), {id}};
}

ListQuery groupEntries()
{
    return {QStringLiteral("select items from ADDRESS_ITEMS order by rowid"), {}};
}
} // namespace ContactStatements
