/*
 * Takes snapshots of a book into its backups folder and keeps only the ones a retention rule
 * wants. take() lowers its thread's priorities when running in the background and reserves a free
 * time-stamped name. It then copies either the book file or the server book through BookBackup. On
 * success it prunes the folder; on failure it removes any folder it made. snapshots() recognises
 * files by parsing their names with timeOf(), and prune() deletes whatever kept() does not pick.
 */
#include "db/AutoBackup.h"

#include "db/BookBackup.h"
#include "db/BookPaths.h"
#include "db/EngineError.h"
#include "db/ServerBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>
#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// The calling thread gives way to every other: the lowest processor priority and the idle disk class.
// Qt's thread priorities do nothing under Linux's ordinary scheduling; these do, for this thread alone.
void yieldToTheUser()
{
    // SYS_gettid gives the kernel id of this thread, so setpriority and ioprio_set change this
    // thread only and not the whole process; 19 is the weakest nice value.
    const pid_t thread = pid_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, id_t(thread), 19);
    constexpr int WhoProcess = 1; // IOPRIO_WHO_PROCESS (a thread's id names it here)
    constexpr int ClassIdle = 3; // IOPRIO_CLASS_IDLE
    ::syscall(SYS_ioprio_set, WhoProcess, thread, ClassIdle << 13);
}

// Zero-padded fields make the names sort in the same order as the times they carry.
const QString NameFormat = QStringLiteral("yyyy-MM-dd HH.mm.ss");
const QString Suffix = QStringLiteral(".sto");

// The newest time of each of the `count` latest periods (a period is what `key` gives a time).
template <typename Key>
void keepNewestPer(const QList<QDateTime>& newestFirst, int count, Key key, QSet<QDateTime>* keep)
{
    // Periods already seen. Because the list runs newest first, a time whose period is already
    // here is older than the time kept for that period.
    QSet<qint64> periods;
    for (const QDateTime& when : newestFirst) {
        const qint64 period = key(when.date());
        if (periods.contains(period)) {
            continue;
        }
        // A new period beyond the first `count` ends the scan; for example, with count 7 the
        // eighth distinct day stops it.
        if (periods.size() == count) {
            return;
        }
        periods.insert(period);
        keep->insert(when);
    }
}

// Removes the empty folder `dir` and the empty folders above it up to the working folder's backups/.
void removeMadeFolders(const QString& dir)
{
    QDir folder(dir);
    const QString backups = QDir::current().absoluteFilePath(QStringLiteral("backups"));
    // Climbs while the folder lies under backups, is empty and can be removed; a folder that holds
    // anything stops the climb.
    while (folder.absolutePath().startsWith(backups) && folder.isEmpty() && folder.rmdir(folder.absolutePath())) {
        if (!folder.cdUp()) {
            break;
        }
    }
}

bool takeFromServer(const AutoBackup::Source& source, const QString& target, QString* error)
{
    ServerBookSettings settings;
    if (!ServerBook::read(source.bookName, &settings, error)) {
        return false;
    }
    // A server that needs logins cannot be read when no user is logged in, so no connection is
    // attempted.
    if (settings.userLogins && settings.user.isEmpty()) {
        *error = QStringLiteral("没有用户登录服务器帐本，无法备份。");
        return false;
    }
    // A unique connection name lets snapshots on several threads hold connections at the same
    // time.
    const QString connection = QStringLiteral("auto-backup-") + QUuid::createUuid().toString();
    bool done = false;
    {
        QSqlDatabase server = ServerBook::addConnection(connection, settings, source.serverPassword);
        QString message;
        if (server.open()) {
            done = BookBackup::backupServer(server,
                                            target,
                                            &message,
                                            error,
                                            source.inBackground ? BookBackup::BackupPace::Yielding
                                                                : BookBackup::BackupPace::AtOnce);
        } else {
            *error = EngineError::describe(server.lastError());
        }
        server.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return done;
}
} // namespace

namespace AutoBackup
{
QString folder(const QString& bookName)
{
    return QDir::current().absoluteFilePath(QStringLiteral("backups/") + bookName);
}

QString fileName(const QDateTime& when)
{
    return when.toString(NameFormat) + Suffix;
}

QDateTime timeOf(const QString& name)
{
    if (!name.endsWith(Suffix)) {
        return {};
    }
    const QDateTime when = QDateTime::fromString(name.chopped(Suffix.size()), NameFormat);
    // Only names this program writes: the time read back gives the same name.
    return when.isValid() && fileName(when) == name ? when : QDateTime();
}

QList<Snapshot> snapshots(const QString& bookFolder)
{
    QList<Snapshot> found;
    const QDir dir(bookFolder);
    for (const QString& name : dir.entryList({QStringLiteral("*") + Suffix}, QDir::Files)) {
        const QDateTime when = timeOf(name);
        if (when.isValid()) {
            found.append({dir.absoluteFilePath(name), when});
        }
    }
    std::sort(found.begin(), found.end(), [](const Snapshot& a, const Snapshot& b) { return a.when > b.when; });
    return found;
}

bool takenOn(const QString& bookFolder, const QDate& day)
{
    const QList<Snapshot> all = snapshots(bookFolder);
    return std::any_of(all.cbegin(), all.cend(), [&day](const Snapshot& s) { return s.when.date() == day; });
}

QList<QDateTime> kept(const QList<QDateTime>& times)
{
    QList<QDateTime> newestFirst = times;
    // Newest first is the order keepNewestPer relies on to keep each period's latest time.
    std::sort(newestFirst.begin(), newestFirst.end(), std::greater<>());
    QSet<QDateTime> keep;
    // The three rules add to one set. A time kept as a day's newest may also be its week's and its
    // month's, so at most 7 + 4 + 12 = 23 times stay, and fewer when they overlap.
    keepNewestPer(
        newestFirst, 7, [](const QDate& day) { return day.toJulianDay(); }, &keep);
    keepNewestPer(
        newestFirst,
        4,
        [](const QDate& day) {
            // weekNumber gives the ISO week together with its year, which can differ from
            // day.year() near New Year. year × 100 + week turns each week into one number; for
            // example, year Y, week 3 becomes Y*100+3.
            int year = 0;
            const int week = day.weekNumber(&year);
            return qint64(year) * 100 + week;
        },
        &keep);
    keepNewestPer(
        newestFirst, 12, [](const QDate& day) { return qint64(day.year()) * 100 + day.month(); }, &keep);
    QList<QDateTime> result;
    for (const QDateTime& when : newestFirst) {
        if (keep.contains(when)) {
            result.append(when);
        }
    }
    return result;
}

Source sourceOf(const QString& bookName)
{
    Source source;
    source.bookName = bookName;
    source.folder = folder(bookName);
    // A server book has no file; an empty bookFile is what take() reads as the server case.
    if (ServerBook::exists(bookName)) {
        source.serverPassword = ServerBook::rememberedPassword(bookName);
    } else {
        source.bookFile = BookPaths::absoluteBookFile(bookName);
    }
    return source;
}

bool take(const Source& source, const QDateTime& now, QString* path, QString* error)
{
    // This comes before any work, so the folder creation and the copy below all run at the lowest
    // priorities.
    if (source.inBackground) {
        yieldToTheUser();
    }
    const QString& dir = source.folder;
    // A folder made for this snapshot goes again when the snapshot fails: a failed step leaves the tree
    // as it was.
    const bool folderExisted = QFileInfo(dir).isDir();
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("自动备份失败：无法创建文件夹“%1”。").arg(dir);
        return false;
    }
    // Two snapshots in one second: the later one waits for a free name a second on.
    QDateTime when = now;
    // For example, if a snapshot at 10.00.00 already exists, this one moves to 10.00.01, and so on
    // until a name is free.
    while (QFile::exists(dir + QLatin1Char('/') + fileName(when))) {
        when = when.addSecs(1);
    }
    *path = dir + QLatin1Char('/') + fileName(when);
    QString reason;
    QString message;
    const bool done = source.bookFile.isEmpty()
                          ? takeFromServer(source, *path, &reason)
                          : BookBackup::backup(source.bookFile,
                                               *path,
                                               &message,
                                               &reason,
                                               source.inBackground ? BookBackup::BackupPace::Yielding
                                                                   : BookBackup::BackupPace::AtOnce);
    if (!done) {
        *error = QStringLiteral("帐本“%1”的自动备份没有完成；您的工作不受影响。\n原因：%2")
                     .arg(BookPaths::displayName(source.bookName), reason);
        path->clear();
        // Only a folder this call made is removed, and only while it is empty.
        if (!folderExisted) {
            removeMadeFolders(dir);
        }
        return false;
    }
    // The new snapshot is the newest, so pruning always keeps it; the list of removed paths is not
    // used here.
    prune(dir);
    return true;
}

QStringList prune(const QString& bookFolder)
{
    const QList<Snapshot> all = snapshots(bookFolder);
    QList<QDateTime> times;
    for (const Snapshot& snapshot : all) {
        times.append(snapshot.when);
    }
    const QList<QDateTime> keep = kept(times);
    QStringList removed;
    for (const Snapshot& snapshot : all) {
        // A file that cannot be removed stays in place and is left out of the returned list.
        if (!keep.contains(snapshot.when) && QFile::remove(snapshot.path)) {
            removed.append(snapshot.path);
        }
    }
    return removed;
}
} // namespace AutoBackup
