/*
 * Restores a book from a backup by how it is stored, through the open connection for a server book
 * or on disk for a book file, and wraps the result in an Outcome.
 */
#include "ledger/BookOperations.h"

#include "db/BookBackup.h"
#include "db/BookDatabase.h"
#include "db/BookPaths.h"
#include "db/ServerBook.h"

namespace BookOperations
{
Outcome restore(BookConnection& db, const QString& bookName, const QString& backupFile, QString* trashedPath)
{
    QString error;
    bool restored = false;
    if (ServerBook::exists(bookName)) {
        restored = BookBackup::restoreServer(db.database(), bookName, backupFile, trashedPath, &error);
    } else {
        // The file is replaced on disk, so this connection must let go of it first.
        db.close();
        restored = BookBackup::restore(BookPaths::absoluteBookFile(bookName), backupFile, trashedPath, &error);
    }
    return restored ? Outcome::success() : Outcome{Outcome::Failed, Outcome::NoRule, error};
}
} // namespace BookOperations
