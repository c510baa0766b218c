#include "db/ListQuery.h"

#include <QSqlError>
#include <QSqlQuery>

bool runQuery(const QSqlDatabase& db, const ListQuery& statement, QSqlQuery* query)
{
    *query = QSqlQuery(db);
    query->setForwardOnly(true);
    if (!query->prepare(statement.sql)) {
        return false;
    }
    for (const QVariant& value : statement.values) {
        query->addBindValue(value);
    }
    return query->exec();
}

QString execStatement(const QSqlDatabase& db, const ListQuery& statement)
{
    QSqlQuery query;
    if (runQuery(db, statement, &query)) {
        return QString();
    }
    const QString text = query.lastError().text();
    return text.isEmpty() ? QStringLiteral("SQL error") : text;
}

namespace
{
QString errorOf(const QSqlQuery& query)
{
    const QString text = query.lastError().text();
    return text.isEmpty() ? QStringLiteral("SQL error") : text;
}
} // namespace

QString execInsert(const QSqlDatabase& db, const ListQuery& statement, qint64* newId)
{
    QSqlQuery query;
    if (!runQuery(db, statement, &query)) {
        return errorOf(query);
    }
    *newId = query.lastInsertId().toLongLong();
    return QString();
}

QString queryFirstValue(const QSqlDatabase& db, const ListQuery& statement, QVariant* value)
{
    *value = QVariant();
    QSqlQuery query;
    if (!runQuery(db, statement, &query)) {
        return errorOf(query);
    }
    if (query.next()) {
        *value = query.value(0);
        if (!value->isValid() || value->isNull()) {
            *value = QVariant(QString()); // a row with an empty value still counts as found
        }
    }
    return QString();
}
