#include "db/ContactStatements.h"

namespace ContactStatements
{
ListQuery byName(const QString& name)
{
    return {QStringLiteral("select id, items, name, sex, company, mobilephone, telephone, QQ, E_mail, address, "
                           "other, remark from ADDRESS where name = ? order by id"),
            {name}};
}
} // namespace ContactStatements
