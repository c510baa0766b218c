#pragma once

#include "db/ListQuery.h"

#include <QByteArrayView>
#include <QString>

#include <QByteArray>
#include <QSqlQuery>
#include <memory>
#include <vector>

class QSqlDatabase;
struct sqlite3_stmt;

// Steps a statement through SQLite's own interface on the connection's handle, reading values where
// they lie. The list fills read up to millions of rows this way: no QVariant per value, and texts can
// be looked up by their UTF-8 bytes before they are decoded. On a server book it steps a forward-only
// query instead (the driver fetches the rows one by one from the server, never the whole result at once).
class RowCursor
{
public:
    RowCursor(const QSqlDatabase& db, const ListQuery& statement);
    ~RowCursor();
    RowCursor(const RowCursor&) = delete;
    RowCursor& operator=(const RowCursor&) = delete;

    // False when the statement could not be prepared or bound; lastError() says why.
    bool isValid() const { return m_statement != nullptr || m_query != nullptr; }
    QString lastError() const { return m_error; }

    // The next row; false at the end or on an error (lastError() is then set).
    bool next();
    QByteArrayView utf8(int column) const; // valid until the next call of next()
    QString text(int column) const;
    double number(int column) const;
    qint64 integer(int column) const;

private:
    sqlite3_stmt* m_statement = nullptr;
    std::unique_ptr<QSqlQuery> m_query; // a server book's rows
    mutable std::vector<QByteArray> m_texts; // the current row's texts of a server book, as read
    QString m_error;
};
