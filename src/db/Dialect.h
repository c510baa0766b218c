#pragma once

#include "db/ListQuery.h"

#include <QString>

class QSqlDatabase;

// The two engines a book can live on: a file (SQLite) or a PostgreSQL server.
enum class BookEngine {
    File,
    Server,
};

// Where the two engines spell a statement differently. Every statement is written once, in the file
// book's spelling; the server's spelling of the few things that differ is made here, in one place, when
// the statement runs:
// - whole cents: a cast to integer truncates in SQLite and rounds in PostgreSQL, so the server truncates
//   with trunc();
// - "group by +name", SQLite's way of keeping an index out of the grouping, is plain "group by name";
// - "x like ?" ignores the case of ASCII letters only and knows no escape character in SQLite: the server
//   compares both sides with ASCII letters lowered and no escape character;
// - SQLite sorts NULL first and text by code point: the server's "order by name" and "order by "date""
//   say "nulls first", and names are compared in the "C" collation whatever the database's;
// - "order by rowid" (the catalogue lists in the order entered, which an update keeps) becomes
//   "order by entry_order", the server's counter of the order entered;
// - instr(text, part) is strpos(text, part);
// - "x is not ?" (SQLite's null-safe comparison) is "x is distinct from ?".
namespace Dialect
{
BookEngine engineOf(const QSqlDatabase& db);
QString forEngine(const QString& sql, BookEngine engine);
// A lock held until the transaction ends, shared by every connection that names the same `key`: on a
// server, writers of the same thing wait for each other there (an advisory lock). Empty on a file book,
// where SQLite lets one connection write at a time anyway.
ListQuery writerLock(BookEngine engine, const QString& key);
} // namespace Dialect
