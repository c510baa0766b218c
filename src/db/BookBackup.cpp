#include "db/BookBackup.h"

#include "config/DesktopTrash.h"
#include "config/FileReplace.h"

#include "db/BackgroundYield.h"
#include "db/BookPaths.h"
#include "db/BookSchema.h"
#include "db/BookTransfer.h"
#include "db/EngineError.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace
{
std::function<bool(BookBackup::RestoreStep)>& failureHook()
{
    static std::function<bool(BookBackup::RestoreStep)> hook;
    return hook;
}

bool injectedFailure(BookBackup::RestoreStep step)
{
    return failureHook() && failureHook()(step);
}

QString diskFullReason()
{
    return QStringLiteral("备份文件所在的磁盘空间已满。");
}

QString diskWriteReason()
{
    return QStringLiteral("写入备份文件时磁盘出错（磁盘可能已满）。");
}

// The reason a file operation failed, in Chinese where users meet it.
QString systemError()
{
    switch (errno) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return diskFullReason();
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入备份文件夹的权限。");
    case EROFS:
        return QStringLiteral("备份文件夹所在的磁盘是只读的。");
    default:
        return QString::fromLocal8Bit(std::strerror(errno));
    }
}

// Makes a file's content durable; false with the system's reason.
bool syncFile(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (!ok) {
        *error = systemError();
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return ok;
}

// Why writing the copy `target` failed: said as what it is for a copy (the book itself is not written).
QString copyFailure(sqlite3* target)
{
    const int code = sqlite3_errcode(target) & 0xff;
    const int systemCode = sqlite3_system_errno(target);
    if (code == SQLITE_FULL || systemCode == ENOSPC || systemCode == EFBIG || systemCode == EDQUOT) {
        return diskFullReason();
    }
    if (code == SQLITE_IOERR) {
        return diskWriteReason();
    }
    return EngineError::describe(sqlite3_errcode(target), QString::fromUtf8(sqlite3_errmsg(target)));
}

// Copies the database `from` into the file `to` through SQLite's online backup: a consistent snapshot
// of what is committed, whatever another connection is doing. Yielding, it copies 1 MB at a time and lets
// go of the book between the pieces, so that a save never waits for the whole copy; a save in between
// makes SQLite start the copy again, and after a few such restarts the rest is copied in one go.
bool snapshot(const QString& from,
              const QString& to,
              QString* error,
              BookBackup::BackupPace pace = BookBackup::BackupPace::AtOnce)
{
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    bool ok
        = sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
          && sqlite3_open_v2(QFile::encodeName(to).constData(), &target, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(source, 5000);
        // The copy is a new file nobody else sees until it is complete: no journal while it is written;
        // it reaches the disk in one sync below, before anything relies on it.
        sqlite3_exec(target, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        sqlite3_backup* copy = sqlite3_backup_init(target, "main", source, "main");
        ok = copy != nullptr;
        if (ok) {
            int rc = SQLITE_OK;
            const bool yielding = pace == BookBackup::BackupPace::Yielding;
            int restarts = 0;
            int lastRemaining = -1;
            do {
                rc = sqlite3_backup_step(copy, yielding && restarts < 5 ? 256 : -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                    sqlite3_sleep(50);
                } else if (rc == SQLITE_OK && yielding) {
                    const int remaining = sqlite3_backup_remaining(copy);
                    restarts += lastRemaining >= 0 && remaining > lastRemaining ? 1 : 0;
                    lastRemaining = remaining;
                    sqlite3_sleep(2);
                    BackgroundYield::betweenPieces();
                }
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            ok = rc == SQLITE_DONE;
            sqlite3_backup_finish(copy);
        }
        if (!ok) {
            *error = copyFailure(target);
        }
    } else {
        *error = EngineError::describe(sqlite3_errcode(source ? source : target),
                                       QString::fromUtf8(sqlite3_errmsg(source ? source : target)));
    }
    sqlite3_close(source);
    sqlite3_close(target);
    return ok && syncFile(to, error);
}

// Runs `work` on a connection of its own to `path`.
template <typename Work>
bool withDatabase(const QString& path, bool readOnly, Work work)
{
    const QString name = QStringLiteral("backup-") + QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY") : QString());
        db.setDatabaseName(path);
        if (db.open()) {
            ok = work(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Opens, passes a quick integrity check, and has our layout.
bool isSoundBook(const QString& path, QString* detail)
{
    if (!QFileInfo(path).isFile()) {
        *detail = QStringLiteral("文件不存在");
        return false;
    }
    const bool opened = withDatabase(path, true, [&](QSqlDatabase& db) {
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next()) {
            *detail = check.lastError().text();
            return false;
        }
        if (check.value(0).toString() != QLatin1String("ok")) {
            *detail = check.value(0).toString();
            return false;
        }
        check.finish();
        int code = 0;
        return BookSchema::checkLayout(db, detail, &code) == BookSchema::LayoutCheck::Matches;
    });
    if (!opened && detail->isEmpty()) {
        *detail = QStringLiteral("无法打开");
    }
    return opened;
}

// A backup of a server book: readable by the user's group and others, as a file he saves himself.
constexpr QFileDevice::Permissions BackupPermissions
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The server book into the empty part file `part`, made durable.
bool copyServerBook(const QSqlDatabase& server,
                    const QString& part,
                    QString* detail,
                    BookBackup::BackupPace pace = BookBackup::BackupPace::AtOnce)
{
    QFile::remove(part); // the copy makes the file itself; its name stays noted as a part file
    const BookTransfer::Pause betweenPieces = pace == BookBackup::BackupPace::Yielding
                                                  ? BookTransfer::Pause([] { BackgroundYield::betweenPieces(); })
                                                  : BookTransfer::Pause();
    if (!BookTransfer::serverToFile(server, part, detail, betweenPieces)) {
        return false;
    }
    QFile::setPermissions(part, BackupPermissions);
    return syncFile(part, detail);
}

// Writes a backup beside `target` through `fill`, checks it, and renames it into place; nothing is left
// when any step fails.
template <typename Fill>
bool writeCheckedBackup(const QString& target, QString* error, QString* reason, Fill fill)
{
    auto fail = [&](const QString& detail) {
        // A full disk is said as what it is for a copy (the book itself was not being written).
        QString shown = detail;
        if (EngineError::isDiskFull(detail)) {
            shown = diskFullReason();
        } else if (EngineError::isDiskError(detail)) {
            shown = diskWriteReason();
        }
        *error = QStringLiteral("数据库备份失败，没有保存任何文件。\n请检查目标文件夹是否可以写入、磁盘是否已满。"
                                "\n\n详细信息：%1")
                     .arg(shown);
        if (reason) {
            *reason = shown;
        }
        return false;
    };
    const QString part = FileReplace::partFileBeside(target, QStringLiteral("book"));
    if (part.isEmpty()) {
        return fail(QStringLiteral("不能在“%1”中创建文件").arg(QFileInfo(target).absolutePath()));
    }
    QString detail;
    if (!fill(part, &detail) || !isSoundBook(part, &detail)) {
        FileReplace::discardPart(part);
        return fail(detail);
    }
    if (!FileReplace::replace(part, target)) {
        const QString why = systemError();
        FileReplace::discardPart(part);
        return fail(why);
    }
    return true;
}

struct User {
    QString name;
    QString role;
    QString code;
};

bool readUsers(const QString& bookFile, QList<User>* users, QString* error)
{
    return withDatabase(bookFile, true, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("select userName, power, code from \"USER\" order by id"))) {
            *error = EngineError::describe(query.lastError());
            return false;
        }
        while (query.next()) {
            users->append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
        }
        return true;
    });
}

// The users of today replace those of the backup, in one transaction; ids come from the counter.
bool writeUsers(const QString& path, const QList<User>& users, QString* error)
{
    return withDatabase(path, false, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        bool ok = db.transaction() && query.exec(QStringLiteral("delete from \"USER\""));
        for (const User& user : users) {
            if (!ok) {
                break;
            }
            ok = query.prepare(QStringLiteral("insert into \"USER\" (userName, power, code) values (?, ?, ?)"));
            query.addBindValue(user.name);
            query.addBindValue(user.role);
            query.addBindValue(user.code);
            ok = ok && query.exec();
        }
        if (!ok) {
            *error = EngineError::describe(query.lastError());
            db.rollback();
            return false;
        }
        if (!db.commit()) {
            *error = EngineError::describe(db.lastError());
            return false;
        }
        return true;
    });
}
} // namespace

namespace BookBackup
{
QString offeredName(const QString& bookName, const QDate& today)
{
    return QStringLiteral("%1-%2-%3帐本“%4”数据库备份.sto")
        .arg(today.year())
        .arg(today.month())
        .arg(today.day())
        .arg(bookName);
}

bool checkRestorable(const QString& path, QString* error)
{
    QString detail;
    if (isSoundBook(path, &detail)) {
        return true;
    }
    *error = QStringLiteral("文件“%1”不是可以恢复的帐本备份（文件缺失、已损坏，或不是本程序的帐本），现有帐本没有改动。"
                            "\n\n详细信息：%2")
                 .arg(QDir::toNativeSeparators(path), detail);
    return false;
}

QString refusedBackupTarget(const QString& target, const QString& bookName)
{
    const QFileInfo chosen(target);
    if (!chosen.exists()) {
        return QString(); // nothing is replaced
    }
    const QString path = chosen.canonicalFilePath();
    const QString shown = QDir::toNativeSeparators(chosen.absoluteFilePath());
    const QString elsewhere = QStringLiteral("\n请另选位置或文件名。");
    if (path == QFileInfo(BookPaths::bookFile(bookName)).canonicalFilePath()) {
        return QStringLiteral("“%1”是当前正在使用的帐本文件，不能用备份替换它。").arg(shown) + elsewhere;
    }
    if (path == QFileInfo(BookPaths::templateFile()).canonicalFilePath()) {
        return QStringLiteral("“%1”是新建帐本所用的模板文件，不能用备份替换它：否则以后新建的帐本都会带上当前帐本的"
                              "记录和用户。")
                   .arg(shown)
               + elsewhere;
    }
    const QFileInfo canonical(path);
    const QString dataDir = QFileInfo(BookPaths::dataDir()).canonicalFilePath();
    const QString fileName = canonical.fileName();
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    if (!dataDir.isEmpty() && canonical.absolutePath() == dataDir && dot > 0
        && QStringView(fileName).mid(dot + 1) == QLatin1String("sto")) {
        return QStringLiteral("“%1”是帐本“%2”的文件，不能用备份替换它。").arg(shown, fileName.left(dot)) + elsewhere;
    }
    return QString();
}

bool backup(const QString& bookFile, const QString& target, QString* error, QString* reason, BackupPace pace)
{
    return writeCheckedBackup(target, error, reason, [&](const QString& part, QString* detail) {
        if (!snapshot(bookFile, part, detail, pace)) {
            return false;
        }
        // The backup is an ordinary file of the user, not a private temporary one.
        QFile::setPermissions(part, QFile::permissions(bookFile));
        return true;
    });
}

bool backupServer(const QSqlDatabase& server, const QString& target, QString* error, QString* reason, BackupPace pace)
{
    return writeCheckedBackup(target, error, reason, [&](const QString& part, QString* detail) {
        return copyServerBook(server, part, detail, pace);
    });
}

bool restoreServer(const QSqlDatabase& server,
                   const QString& bookName,
                   const QString& backupFile,
                   QString* trashedPath,
                   QString* error)
{
    // A failed restore leaves no trash folder it made.
    const DesktopTrash::MissingFolders trashFolders;
    auto fail = [&](const QString& detail) {
        *error = QStringLiteral("数据库恢复失败，现有帐本保持原样。\n\n详细信息：%1").arg(detail);
        trashFolders.removeMadeIfEmpty();
        return false;
    };
    // What the book holds now goes to the trash as a book file, from where it can be taken back and
    // opened like any book.
    const QString dataDir = BookPaths::dataDir();
    const QString noTrash = DesktopTrash::checkUsable(dataDir);
    if (!noTrash.isEmpty()) {
        return fail(QStringLiteral("现有帐本的副本无法放进回收站：%1").arg(noTrash));
    }
    const QString copy
        = dataDir
          + QStringLiteral("/%1（恢复前 %2）.sto")
                .arg(bookName, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmmss")));
    const QString part = FileReplace::partFileBeside(copy, QStringLiteral("book"));
    if (part.isEmpty()) {
        return fail(QStringLiteral("不能在帐本文件夹中创建文件"));
    }
    QString detail;
    if (injectedFailure(RestoreStep::Copy) || !copyServerBook(server, part, &detail) || !isSoundBook(part, &detail)) {
        FileReplace::discardPart(part);
        return fail(detail.isEmpty() ? QStringLiteral("复制现有帐本失败") : detail);
    }
    if (!FileReplace::renameNew(part, copy)) {
        const QString reason = systemError();
        FileReplace::discardPart(part);
        return fail(reason);
    }
    QString trashed;
    const QString trashFailure
        = injectedFailure(RestoreStep::Trash) ? QStringLiteral("测试中止") : DesktopTrash::moveFile(copy, &trashed);
    if (!trashFailure.isEmpty()) {
        QFile::remove(copy);
        return fail(QStringLiteral("不能把现有帐本的副本放进回收站：%1").arg(trashFailure));
    }
    if (injectedFailure(RestoreStep::Users)
        || !BookTransfer::fileToServer(backupFile, server, BookTransfer::ServerTarget::Restore, &detail)) {
        DesktopTrash::removeFromTrash(trashed);
        return fail(detail.isEmpty() ? QStringLiteral("测试中止") : detail);
    }
    *trashedPath = trashed;
    return true;
}

bool restore(const QString& bookFile, const QString& backupFile, QString* trashedPath, QString* error)
{
    // A failed restore leaves no trash folder it made.
    const DesktopTrash::MissingFolders trashFolders;
    auto fail = [&](const QString& detail) {
        *error = QStringLiteral("数据库恢复失败，现有帐本保持原样。\n\n详细信息：%1").arg(detail);
        trashFolders.removeMadeIfEmpty();
        return false;
    };
    // The old book goes to the trash, from where it can be taken back: without a usable trash nothing is
    // touched.
    const QString noTrash = DesktopTrash::checkUsable(QFileInfo(bookFile).absolutePath());
    if (!noTrash.isEmpty()) {
        return fail(QStringLiteral("现有帐本无法移到回收站：%1").arg(noTrash));
    }
    QList<User> users;
    QString detail;
    if (!readUsers(bookFile, &users, &detail)) {
        return fail(detail);
    }
    const QString part = FileReplace::partFileBeside(bookFile, QStringLiteral("book"));
    if (part.isEmpty()) {
        return fail(QStringLiteral("不能在帐本文件夹中创建文件"));
    }
    if (injectedFailure(RestoreStep::Copy) || !snapshot(backupFile, part, &detail)) {
        FileReplace::discardPart(part);
        return fail(detail.isEmpty() ? QStringLiteral("复制备份失败") : detail);
    }
    if (injectedFailure(RestoreStep::Users) || !writeUsers(part, users, &detail) || !isSoundBook(part, &detail)) {
        FileReplace::discardPart(part);
        return fail(detail.isEmpty() ? QStringLiteral("写入用户失败") : detail);
    }
    QFile::setPermissions(part, QFile::permissions(bookFile));
    // While the old book goes to the trash and the restored one takes its place, a second name holds the
    // old book beside it: a process ended between the two steps leaves that name, and the next start
    // puts it back (finishInterruptedRestore), so the book's place is never empty for good.
    const QString before = beforeRestoreFile(bookFile);
    QFile::remove(before);
    if (::link(QFile::encodeName(bookFile).constData(), QFile::encodeName(before).constData()) != 0) {
        const QString reason = systemError();
        FileReplace::discardPart(part);
        return fail(reason);
    }
    QString trashed;
    const QString trashFailure
        = injectedFailure(RestoreStep::Trash) ? QStringLiteral("测试中止") : DesktopTrash::moveFile(bookFile, &trashed);
    if (!trashFailure.isEmpty()) {
        FileReplace::discardPart(part);
        QFile::remove(before);
        return fail(QStringLiteral("不能把现有帐本移到回收站：%1").arg(trashFailure));
    }
    errno = 0;
    if (injectedFailure(RestoreStep::Rename) || !FileReplace::replace(part, bookFile)) {
        const QString reason = errno != 0 ? systemError() : QStringLiteral("改名失败");
        // Put the current book back where it was, and take it and its entry out of the trash.
        FileReplace::replace(before, bookFile);
        DesktopTrash::removeFromTrash(trashed);
        FileReplace::discardPart(part);
        return fail(reason);
    }
    QFile::remove(before);
    *trashedPath = trashed;
    return true;
}

QString beforeRestoreFile(const QString& bookFile)
{
    const QFileInfo file(bookFile);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral("-before-restore");
}

void finishInterruptedRestore(const QString& bookFile)
{
    const QString before = beforeRestoreFile(bookFile);
    if (!QFileInfo::exists(before)) {
        return;
    }
    if (QFileInfo::exists(bookFile)) {
        QFile::remove(before); // the restore had finished: the old book is in the trash
    } else {
        FileReplace::replace(before, bookFile); // it had not: the old book takes its place again
    }
}

void setFailureForTesting(std::function<bool(RestoreStep)> fail)
{
    failureHook() = std::move(fail);
}
} // namespace BookBackup
