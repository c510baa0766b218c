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
    // LIKE as SQLite's: the case of ASCII letters only is ignored, and "\\" is a character like any other.
    static const QRegularExpression like(QStringLiteral("((?:\\w+\\.)?(?:\"[^\"]+\"|\\w+)) like \\?"));
    text.replace(like,
                 QStringLiteral("translate(\\1, '%1', '%2') like translate(?, '%1', '%2') escape ''")
                     .arg(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QStringLiteral("abcdefghijklmnopqrstuvwxyz")));
    // Ordered as SQLite orders: empty values (NULL) first, names by their characters' code points whatever
    // the database's collation.
    static const QRegularExpression byName(QStringLiteral("order by ((?:\\w+\\.)?name)\\b"));
    text.replace(byName, QStringLiteral("order by \\1 collate \"C\" nulls first"));
    text.replace(QStringLiteral("order by \"date\" asc"), QStringLiteral("order by \"date\" asc nulls first"));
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
