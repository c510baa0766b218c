#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class QSqlDatabase;
class QSqlQuery;

// A statement with its values bound by position. Values never become part of the statement text.
struct ListQuery {
    QString sql;
    QVariantList values;

    bool operator==(const ListQuery& other) const = default;
};

// The two ends of a "between ? and ?" with the smaller first (numbers as numbers, texts such as stored
// dates as texts). The engine the statements were first written for read a range given the other way
// round as the range between its two ends; SQLite would match nothing.
QVariantList rangeEnds(const QVariant& first, const QVariant& second);

// Prepares `query` on `db` forward-only, binds the values and runs it. Returns false when the engine
// rejects the statement; query->lastError() then says why.
bool runQuery(const QSqlDatabase& db, const ListQuery& statement, QSqlQuery* query);

// Runs a statement that reads nothing back (insert, update, delete). Returns the engine's error text,
// empty on success.
QString execStatement(const QSqlDatabase& db, const ListQuery& statement);

// Runs an insert and gives the id the engine assigned to that row. Returns the error text, empty on
// success.
QString execInsert(const QSqlDatabase& db, const ListQuery& statement, qint64* newId);

// Runs a query and reads column 0 of its first row; `value` stays invalid when no row comes back.
// Returns the error text, empty on success.
QString queryFirstValue(const QSqlDatabase& db, const ListQuery& statement, QVariant* value);

// Takes a lock statement's lock for the rest of the transaction (see the statements' lock…() functions);
// an empty statement (a file book) takes nothing. Returns the error text, empty on success.
QString holdLock(const QSqlDatabase& db, const ListQuery& lock);

// Runs a query and reads column 0 of every row as text, in the order the rows come. Returns the error
// text, empty on success.
QString queryTexts(const QSqlDatabase& db, const ListQuery& statement, QStringList* texts);

// Runs a query and hands each row's first `columns` columns, as text, to `take`. Returns the error text,
// empty on success.
QString queryRows(const QSqlDatabase& db,
                  const ListQuery& statement,
                  int columns,
                  const std::function<void(const QStringList& row)>& take);

// Runs many statements of the same text one after the other, preparing the text once (a bulk write of
// thousands of rows); a statement of another text is prepared anew. Inside the caller's transaction.
class RepeatedStatement
{
public:
    explicit RepeatedStatement(const QSqlDatabase& db);
    ~RepeatedStatement();
    RepeatedStatement(const RepeatedStatement&) = delete;
    RepeatedStatement& operator=(const RepeatedStatement&) = delete;

    // Runs `statement`; with `newId`, an insert, whose new id it gives. The error text, empty on success.
    QString exec(const ListQuery& statement, qint64* newId = nullptr);

private:
    const QSqlDatabase& m_db;
    QSqlQuery* m_query = nullptr;
    QString m_sql; // the text m_query holds prepared
};
