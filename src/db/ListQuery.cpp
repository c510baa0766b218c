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
