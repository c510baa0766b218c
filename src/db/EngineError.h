#pragma once

#include <QString>

class QSqlError;
struct pg_conn;
struct pg_result;

// What the user reads when the database engine fails: a Chinese sentence saying what happened and what
// to do, then the engine's own text as detail for whoever helps him.
namespace EngineError
{
// `sqliteCode` is an SQLite result code (primary or extended).
QString describe(int sqliteCode, const QString& engineText);
QString describe(const QSqlError& error);
// A failure libpq reports on `server` (with `result`, when it has one).
QString describeServer(pg_conn* server, pg_result* result);

// True for a described error (see describe) that says another connection's writes got in the way of this
// transaction (a server's deadlock or serialization failure): the transaction was rolled back whole, and
// running it again from the start is safe.
bool isWriteConflict(const QString& described);

// The explanation of a server that cannot be reached or a connection that broke.
QString serverUnreachable();
// True when a server refused a connection for want of the right password (none given, or a wrong one).
bool isServerPasswordProblem(const QSqlError& error);
// True when a server refused a statement because the login lacks the right (SQLSTATE 42501).
bool isPermissionDenied(const QSqlError& error);
// True when a server client's error text says the connection was lost under a statement.
bool isLostServerConnection(const QString& clientText);
// True for a described error (see describe) that says the disk of a book file is full.
bool isDiskFull(const QString& described);
// True for a described error that says reading or writing a book file failed on the disk.
bool isDiskError(const QString& described);

// The file of book `bookName` is not a book of this program (missing tables or columns in another order).
QString notABook(const QString& bookName, const QString& detail);
// The database `database` on a server is not a book of this program, or one of a layout this version
// does not know.
QString notAServerBook(const QString& database, const QString& detail);
// A statement was run without an open book.
QString bookNotOpen();
} // namespace EngineError
