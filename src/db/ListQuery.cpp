#include "db/ListQuery.h"

#include "db/Dialect.h"
#include "db/EngineError.h"
#include "db/RowCursor.h"

#include <QSqlError>
#include <QSqlQuery>

namespace
{
QString errorOf(const QSqlQuery& query)
{
    return EngineError::describe(query.lastError());
}

// On a server, a statement run through Qt's driver costs three round trips (PREPARE, EXECUTE and
// DEALLOCATE), which a till on a busy machine pays in waits for the server's process each time. A
// statement run to its end here is sent once, with its values as parameters: one round trip.
bool sentAtOnce(const QSqlDatabase& db)
{
    return Dialect::engineOf(db) == BookEngine::Server && RowCursor::serverConnectionFree(db);
}

// Runs `statement` on a server to its end; when asked, whether it gave a row and its first value (an
// invalid variant for NULL). The engine's error explained, empty on success.
QString
runOnServer(const QSqlDatabase& db, const ListQuery& statement, bool* found = nullptr, QVariant* first = nullptr)
{
    RowCursor cursor(db, statement);
    const bool row = cursor.next();
    if (found) {
        *found = row;
    }
    if (row && first) {
        *first = cursor.value(0);
    }
    while (row && cursor.next()) { }
    return cursor.lastError();
}
} // namespace

bool runQuery(const QSqlDatabase& db, const ListQuery& statement, QSqlQuery* query)
{
    *query = QSqlQuery(db);
    query->setForwardOnly(true);
    if (!query->prepare(Dialect::forEngine(statement.sql, Dialect::engineOf(db)))) {
        return false;
    }
    for (const QVariant& value : statement.values) {
        query->addBindValue(value);
    }
    return query->exec();
}

QString execStatement(const QSqlDatabase& db, const ListQuery& statement)
{
    if (sentAtOnce(db)) {
        return runOnServer(db, statement);
    }
    QSqlQuery query;
    if (runQuery(db, statement, &query)) {
        return QString();
    }
    return errorOf(query);
}

QString execInsert(const QSqlDatabase& db, const ListQuery& statement, qint64* newId)
{
    // A server gives no id of the last insert on its own: the statement returns it.
    if (sentAtOnce(db)) {
        bool found = false;
        QVariant id;
        const QString error
            = runOnServer(db, {statement.sql + QStringLiteral(" returning id"), statement.values}, &found, &id);
        *newId = error.isEmpty() && found ? id.toLongLong() : 0;
        return error;
    }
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
    if (sentAtOnce(db)) {
        bool found = false;
        QVariant first;
        const QString error = runOnServer(db, statement, &found, &first);
        if (error.isEmpty() && found) {
            // A row with an empty value still counts as found.
            *value = first.isValid() && !first.isNull() ? first : QVariant(QString());
        }
        return error;
    }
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

QString holdLock(const QSqlDatabase& db, const ListQuery& lock)
{
    QVariant ignored;
    return lock.sql.isEmpty() ? QString() : queryFirstValue(db, lock, &ignored);
}

QString queryTexts(const QSqlDatabase& db, const ListQuery& statement, QStringList* texts)
{
    texts->clear();
    QSqlQuery query;
    if (!runQuery(db, statement, &query)) {
        return errorOf(query);
    }
    while (query.next()) {
        texts->append(query.value(0).toString());
    }
    return QString();
}

QVariantList rangeEnds(const QVariant& first, const QVariant& second)
{
    const bool numbers = first.typeId() != QMetaType::QString && second.typeId() != QMetaType::QString;
    const bool reversed = numbers ? first.toDouble() > second.toDouble() : first.toString() > second.toString();
    return reversed ? QVariantList{second, first} : QVariantList{first, second};
}

QString queryRows(const QSqlDatabase& db,
                  const ListQuery& statement,
                  int columns,
                  const std::function<void(const QStringList& row)>& take)
{
    QSqlQuery query;
    if (!runQuery(db, statement, &query)) {
        return errorOf(query);
    }
    QStringList row;
    while (query.next()) {
        row.clear();
        for (int c = 0; c < columns; ++c) {
            row.append(query.value(c).toString());
        }
        take(row);
    }
    return query.lastError().isValid() ? errorOf(query) : QString();
}

RepeatedStatement::RepeatedStatement(const QSqlDatabase& db)
    : m_db(db)
{
}

RepeatedStatement::~RepeatedStatement()
{
    delete m_query;
}

QString RepeatedStatement::exec(const ListQuery& statement, qint64* newId)
{
    const bool server = Dialect::engineOf(m_db) == BookEngine::Server;
    const bool returning = server && newId;
    const QString sql = statement.sql + (returning ? QStringLiteral(" returning id") : QString());
    if (!m_query || sql != m_sql) {
        delete m_query;
        m_query = new QSqlQuery(m_db);
        m_query->setForwardOnly(true);
        m_sql = sql;
        if (!m_query->prepare(Dialect::forEngine(sql, Dialect::engineOf(m_db)))) {
            const QString error = errorOf(*m_query);
            m_sql.clear();
            return error;
        }
    }
    for (int i = 0; i < statement.values.size(); ++i) {
        m_query->bindValue(i, statement.values.at(i));
    }
    if (!m_query->exec()) {
        return errorOf(*m_query);
    }
    if (newId) {
        *newId
            = returning ? (m_query->next() ? m_query->value(0).toLongLong() : 0) : m_query->lastInsertId().toLongLong();
    }
    m_query->finish();
    return QString();
}
