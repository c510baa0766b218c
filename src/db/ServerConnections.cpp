/*
 * Pools open Qt connections to server books for reuse, keyed by the book's registered name, with a
 * generation count per book. take pops the most recently returned connection and probes it,
 * closing broken ones on the way; giveBack accepts a connection only if it was opened in the
 * current generation, the pool has room and the connection is idle. closeIdle raises the
 * generation and closes the pooled ones, so a caller must read generation() when it opens a
 * connection and pass that value to giveBack.
 */
#include "db/ServerConnections.h"

#include "db/EngineHandles.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <libpq-fe.h>

namespace
{
// A few per book: the main window's connection and a dialog's, with room for a nested read.
constexpr int MaxIdlePerBook = 4;

// Connections are appended by giveBack and taken from the end, so the most recently returned one
// is reused first.
QHash<QString, QStringList>& idle()
{
    static QHash<QString, QStringList> connections;
    return connections;
}

// A book with no entry reads as generation 0.
QHash<QString, int>& generations()
{
    static QHash<QString, int> counts;
    return counts;
}

// The inner block releases the handle before removeDatabase, which expects no QSqlDatabase copy
// still alive.
void closeConnection(const QString& connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
}
} // namespace

namespace ServerConnections
{
bool isIdleAndWorking(const QSqlDatabase& db)
{
    // Null when the connection has no PostgreSQL handle, which counts as not working.
    PGconn* client = EngineHandles::serverHandle(db);
    return client && PQstatus(client) == CONNECTION_OK && PQtransactionStatus(client) == PQTRANS_IDLE;
}

QString take(const QString& sourceName)
{
    // operator[] inserts an empty list for a book not seen yet.
    QStringList& waiting = idle()[sourceName];
    while (!waiting.isEmpty()) {
        const QString name = waiting.takeLast();
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // The client library learns of a dropped connection only when it next talks to the server.
        QSqlQuery probe(db);
        // The local state is checked first, so a connection already known to be broken costs no
        // round trip.
        if (isIdleAndWorking(db) && probe.exec(QStringLiteral("select 1"))) {
            return name;
        }
        // Both handles are dropped so that none is alive when closeConnection removes the
        // connection.
        probe = QSqlQuery();
        db = QSqlDatabase();
        closeConnection(name);
    }
    return QString();
}

int generation(const QString& sourceName)
{
    return generations().value(sourceName);
}

bool giveBack(const QString& sourceName, const QString& connectionName, int openedIn)
{
    QStringList& waiting = idle()[sourceName];
    // A connection opened in generation 2 is refused once closeIdle has raised the book to 3.
    if (openedIn != generation(sourceName) || waiting.size() >= MaxIdlePerBook
        || !isIdleAndWorking(QSqlDatabase::database(connectionName, false))) {
        return false;
    }
    waiting.append(connectionName);
    return true;
}

void closeIdle(const QString& sourceName)
{
    // Raised before closing, so connections still in use become stale and are refused by giveBack.
    ++generations()[sourceName];
    const QStringList waiting = idle().take(sourceName);
    for (const QString& name : waiting) {
        closeConnection(name);
    }
}
} // namespace ServerConnections
