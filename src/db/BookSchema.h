#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

// The eight tables of a book, with their columns in the order readers rely on.
namespace BookSchema
{
// The schema of a book file (SQLite).
QString ddl();
// Its "CREATE INDEX name ON …" statements.
QStringList indexStatements();
// The same tables, columns and indexes for a book on a PostgreSQL server: counters that never hand out a
// number twice (identity columns), quantities and amounts as 8-byte floating point like the file's REAL,
// so every value reads back as in the file book. Written from ddl(), so the two never drift apart.
// The three catalogue tables get one more column, entryOrderColumn(), an identity counter that keeps the
// order entries were made in: the file book lists them by rowid, which an update keeps, while a server
// row moves when it is updated.
// It also announces every change to the other tills through a trigger (see the .cpp).
QString serverDdl();
// The change log of a server book (its table, the triggers that write it, the functions the tills read it
// through), made again as it stands: new books get it with serverDdl(), older ones when they are guarded.
QString changeLogDdl();
// serverDdl() as separate statements, each to be run as it stands.
QStringList serverStatements();
QStringList tableNames();
QStringList catalogueTables();
// The columns of one of tableNames() in the file book's order, in lower case (as a server folds them;
// the file book compares names without case).
QStringList columns(const QString& table);
QString entryOrderColumn();

// Compares the tables of an open database with the schema: each of the eight tables must be there with
// its columns in the schema's order (names compared without case, as the engine does); on a server the
// catalogue tables end with their entry-order column.
enum class LayoutCheck {
    Matches,
    Differs, // *detail names the first difference
    EngineFailed, // *detail is the engine's text, *engineCode its result code
};
// Works on either engine (the driver of `db` tells which).
LayoutCheck checkLayout(const QSqlDatabase& db, QString* detail, int* engineCode);

// Makes a new, empty book file at `path` from the schema, holding only the user admin with an
// empty password and the administrator role. Refuses to overwrite an existing file.
bool createBookFile(const QString& path, QString* error = nullptr);
} // namespace BookSchema
