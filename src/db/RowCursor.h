#pragma once

#include "db/ListQuery.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <QByteArray>
#include <deque>
#include <vector>

class QSqlDatabase;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

// Steps a statement through SQLite's own interface on the connection's handle, reading values where
// they lie. The list fills read up to millions of rows this way: no QVariant per value, and texts can
// be looked up by their UTF-8 bytes before they are decoded. On a server book it does the same through
// libpq on the connection's handle: the statement is sent with its values as parameters and the rows come
// one at a time (single-row mode), never the whole result at once, each read where it lies.
class RowCursor
{
public:
    RowCursor(const QSqlDatabase& db, const ListQuery& statement);
    ~RowCursor();
    RowCursor(const RowCursor&) = delete;
    RowCursor& operator=(const RowCursor&) = delete;

    // Whether a statement can be sent on server connection `db` now: it is idle, or one of these cursors
    // is reading on it (which then keeps its rest). Qt's driver still reading a result there (a
    // forward-only query stepped row by row) has the connection to itself until that result is done.
    static bool serverConnectionFree(const QSqlDatabase& db);

    // False when the statement could not be prepared or bound; lastError() says why.
    bool isValid() const { return m_statement != nullptr || m_onServer; }
    QString lastError() const { return m_error; }

    // The next row; false at the end or on an error (lastError() is then set).
    bool next();
    QByteArrayView utf8(int column) const; // valid until the next call of next()
    QString text(int column) const;
    // A server row's value typed as Qt's driver types it (bool, integers, doubles, dates, else text); an
    // invalid variant for NULL.
    QVariant value(int column) const;
    double number(int column) const;
    qint64 integer(int column) const;

private:
    void startOnServer(pg_conn* server, const ListQuery& statement);
    void finishOnServer();
    // Another statement is about to use the connection: the rows not yet read are kept in memory.
    void keepRestOfRows();
    void noteBooleanColumns();

    sqlite3_stmt* m_statement = nullptr;
    pg_conn* m_server = nullptr; // a server book's connection while its rows are being read
    pg_result* m_row = nullptr; // the current row of a server book
    std::vector<bool> m_booleans; // server columns of type boolean, whose texts "t" and "f" read as 1 and 0
    bool m_serverDone = false;
    bool m_onServer = false; // the statement was sent to a server
    std::deque<pg_result*> m_keptRows; // rows read ahead when another statement needed the connection
    QString m_keptError;
    QString m_error;
};
