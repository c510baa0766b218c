#include "db/Dialect.h"

#include <QRegularExpression>
#include <QSqlDatabase>

namespace Dialect
{
BookEngine engineOf(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") ? BookEngine::Server : BookEngine::File;
}

QString forEngine(const QString& sql, BookEngine engine)
{
    if (engine == BookEngine::File) {
        return sql;
    }
    static const QRegularExpression wholeCents(QStringLiteral("cast\\((.+?) as integer\\)"));
    QString text = sql;
    text.replace(wholeCents, QStringLiteral("trunc(\\1)::bigint"));
    text.replace(QStringLiteral("group by +name"), QStringLiteral("group by name"));
    text.replace(QStringLiteral(" like ?"), QStringLiteral(" ilike ?"));
    text.replace(QStringLiteral("order by rowid"), QStringLiteral("order by entry_order"));
    text.replace(QStringLiteral("instr("), QStringLiteral("strpos("));
    text.replace(QStringLiteral(" is not ?"), QStringLiteral(" is distinct from ?"));
    return text;
}

ListQuery writerLock(BookEngine engine, const QString& key)
{
    if (engine == BookEngine::File) {
        return {};
    }
    return {QStringLiteral("select pg_advisory_xact_lock(hashtext(?))"), {key}};
}
} // namespace Dialect
