#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <vector>

struct pg_conn;

// Rows to and from a PostgreSQL server through COPY in its text form: the way a server takes or gives
// many rows at the speed of the engine, with none of a statement's parsing per row.
namespace ServerCopy
{
// Runs `select` as COPY … TO STDOUT and hands each row's fields to `take` (a null view for NULL; valid
// until `take` returns); `take` returns false to stop with *error set. The engine's error otherwise.
bool copyOut(pg_conn* server,
             const QByteArray& select,
             const std::function<bool(const std::vector<QByteArrayView>& fields, QString* error)>& take,
             QString* error);

// COPY `table` (`columns`) FROM STDIN, row by row, in pieces of about a megabyte.
class CopyIn
{
public:
    CopyIn(pg_conn* server, const QByteArray& table, const QByteArray& columns);
    ~CopyIn();
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    bool start(QString* error);
    // One row's fields: text (escaped here), a null view for NULL.
    bool addRow(const std::vector<QByteArrayView>& fields, QString* error);
    // Ends the copy and reads the server's verdict.
    bool finish(QString* error);

private:
    bool send(QString* error);

    pg_conn* m_server;
    QByteArray m_statement;
    QByteArray m_buffer;
    bool m_copying = false;
};
} // namespace ServerCopy
