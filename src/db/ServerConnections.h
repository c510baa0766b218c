#pragma once

#include <QString>

class QSqlDatabase;

// Open connections to server books, kept for reuse. Opening a connection to a PostgreSQL server starts
// a server process and costs about as much as a whole list fill of a small book; the program opens its
// book before every fill and every dialog's read, so each connection, once closed, waits here open
// until the next open of the same book takes it again.
namespace ServerConnections
{
// The name of an idle, working connection of the registered book `sourceName`, taken out of the pool;
// empty when there is none. A connection the server has dropped (restarted, network cut) is closed
// and removed on the way, so the next open connects anew.
QString take(const QString& sourceName);
// The registration of `sourceName` a connection opened now belongs to; it changes with closeIdle().
int generation(const QString& sourceName);
// Gives the open connection `connectionName` of `sourceName`, opened in `generation`, back for reuse;
// false when it is not fit for it (closed, broken, inside a transaction, opened under settings since
// replaced, or the pool is full): the caller then closes it.
bool giveBack(const QString& sourceName, const QString& connectionName, int generation);
// Closes every idle connection of `sourceName` and refuses those still in use when they come back (the
// book is unregistered or its settings changed).
void closeIdle(const QString& sourceName);

// The state of an open server connection, read from the client library without a round trip.
bool isIdleAndWorking(const QSqlDatabase& db);
} // namespace ServerConnections
