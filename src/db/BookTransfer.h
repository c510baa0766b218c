#pragma once

#include <QString>
#include <functional>

class QSqlDatabase;

// Copies a whole book between the two engines: a book on a server into a book file (the backup of a
// server book) and a book file onto a server (its restore, and the upload of a file book). Every row
// keeps its id, the catalogues keep their order, and the counters go on from where the source's were, so
// the copy shows exactly what the source showed. Each copy is checked by the count of every table and
// the sums of the record tables before it counts as done.
namespace BookTransfer
{
// Runs between two pieces of a copy in the background, which may wait there for the user's work.
using Pause = std::function<void()>;

// Writes the server book into the new file `file` (which must not exist) from one consistent snapshot of
// the server, reading the rows in a stream. False with the reason in Chinese; the caller removes what
// was written. `betweenPieces`, when given, runs every few thousand rows and before each index is made.
bool serverToFile(const QSqlDatabase& server, const QString& file, QString* error, const Pause& betweenPieces = {});

enum class ServerTarget {
    // The server book's records, catalogue and contacts are replaced by those of the file; its users stay
    // (the restore of a backup).
    Restore,
    // The database is empty (no tables) or an empty book (no records, catalogue or contacts, and at most
    // the user admin without a password; on a book the server guards, its one administrator); it receives
    // everything, users included (the upload of a file book). Anything else is refused and left as it is.
    Upload,
};
// Copies the book file `file` onto the server in one transaction: all of it, checked, or nothing.
// False with the reason in Chinese. On a book the server guards, the copied users get their logins in the
// same transaction; those still without a server password are added to *withoutPassword.
bool fileToServer(const QString& file,
                  const QSqlDatabase& server,
                  ServerTarget target,
                  QString* error,
                  QStringList* withoutPassword = nullptr);

// The statements that make the book file `file` in an empty PostgreSQL database when psql runs them in
// one transaction (--single-transaction): the tables, every row (COPY), the counters, and a check of the
// count and sums of every table that aborts the transaction when the copy differs. `write` receives the
// text piece by piece and returns false to stop. False with the reason when the file cannot be read.
bool writeServerScript(const QString& file, const std::function<bool(const QByteArray&)>& write, QString* error);
} // namespace BookTransfer
