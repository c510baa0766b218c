#pragma once

class QSqlDatabase;
struct sqlite3;
struct pg_conn;

// The engine's own handle behind a Qt SQL connection, for the few places that talk to SQLite's or libpq's
// interface directly (streaming reads, fast copies, connection state). Null when the connection is not
// of that engine or not open.
namespace EngineHandles
{
sqlite3* fileHandle(const QSqlDatabase& db);
pg_conn* serverHandle(const QSqlDatabase& db);
} // namespace EngineHandles
