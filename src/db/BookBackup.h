#pragma once

#include <QDate>
#include <QString>
#include <functional>

class QSqlDatabase;

// Backup and restore of a book file. A backup is a consistent snapshot taken through SQLite's online
// backup interface while the book is open, written beside the target, checked, and renamed into place.
// A restore builds the restored book (the backup plus the users of the current book) beside the current
// file, moves the current file to the trash and renames the new one into place; any failure puts the
// current book back. Nothing is ever written in the clear outside the book.
namespace BookBackup
{
// "%d-%d-%d帐本“%s”数据库备份.sto".
QString offeredName(const QString& bookName, const QDate& today);

// False with the reason in Chinese when `path` is not a book that can be restored: it must open as an
// SQLite database, pass a quick integrity check and hold the eight tables with their columns in order.
bool checkRestorable(const QString& path, QString* error);

// Empty when a backup of the book `bookName` may be written to `target`; otherwise why not, in Chinese. A
// backup never replaces the open book's file, another book in data/ or the template of new books.
QString refusedBackupTarget(const QString& target, const QString& bookName);

// How a copy of a book file shares the book with the user's work.
enum class BackupPace {
    AtOnce, // the user waits for it: copied in one go
    // In the background: a few pages at a time, the book free for the user's saves between them, and
    // pausing while the window is busy (BackgroundYield).
    Yielding,
};
// False with the message of a failed backup in `error`; `reason`, when given, gets the reason alone.
bool backup(const QString& bookFile,
            const QString& target,
            QString* error,
            QString* reason = nullptr,
            BackupPace pace = BackupPace::AtOnce);
// The backup of a book on a server: the same checked book file, from one snapshot of the server. Yielding,
// it pauses between its pieces while the window is busy (BackgroundYield).
bool backupServer(const QSqlDatabase& server,
                  const QString& target,
                  QString* error,
                  QString* reason = nullptr,
                  BackupPace pace = BackupPace::AtOnce);

enum class RestoreStep {
    Copy, // the backup copied beside the current book
    Users, // the current users written into the copy
    Trash, // the current book moved to the trash
    Rename, // the copy renamed into the current book's place
    // A server book's restore: Copy is the copy of what the book holds, Trash that copy going to the trash,
    // Users the transaction on the server; nothing is renamed.
};
// Replaces `bookFile` by `backupFile` with the users of `bookFile`. *trashedPath receives where the old
// file went. No connection to `bookFile` may be open.
bool restore(const QString& bookFile, const QString& backupFile, QString* trashedPath, QString* error);

// Replaces what the server book `bookName` holds by `backupFile`, keeping its users, in one transaction
// of the server: all or nothing. What the book held before goes to the trash first, as a book file
// "<name>（恢复前 <date time>）.sto" (*trashedPath), so that it can be taken back like a replaced book file;
// without a usable trash nothing is touched.
bool restoreServer(const QSqlDatabase& server,
                   const QString& bookName,
                   const QString& backupFile,
                   QString* trashedPath,
                   QString* error);

// The second name that holds the old book while a restore swaps the files: ".<file>-before-restore".
QString beforeRestoreFile(const QString& bookFile);
// Ends what a restore cut short by the end of the process left behind: the old book back in its place
// when the restored one never got there, otherwise the second name removed. Start-up calls it.
void finishInterruptedRestore(const QString& bookFile);

// Tests make a step fail: the function is asked before each step and returns true to fail it.
void setFailureForTesting(std::function<bool(RestoreStep)> fail);
} // namespace BookBackup
