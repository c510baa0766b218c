#include "config/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// ".<stem>-XXXXXX.part" and its journal: the only names the clean-ups ever remove.
const QRegularExpression& partNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\.[a-z]+-[A-Za-z0-9]{6}\\.part(-journal)?$"));
    return pattern;
}

QString randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i) {
        suffix.append(QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]));
    }
    return suffix;
}

// Automatic backups write their part files on a thread of their own: the list is read and written by one
// thread at a time.
QMutex& partListLock()
{
    static QMutex lock;
    return lock;
}

// Appends `path` to the list in one write: a line cut short by the end of the process is no path of ours
// and is skipped when the list is read.
bool notePartFile(const QString& path)
{
    const QMutexLocker locked(&partListLock());
    QFile list(FileReplace::partListFile());
    if (!list.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return false;
    }
    const QByteArray line = QFile::encodeName(path) + '\n';
    return list.write(line) == line.size();
}

void removePartFile(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

QStringList listedParts()
{
    QFile list(FileReplace::partListFile());
    QStringList paths;
    if (list.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : list.readAll().split('\n')) {
            const QString path = QFile::decodeName(line);
            if (QFileInfo(path).isAbsolute() && partNamePattern().match(QFileInfo(path).fileName()).hasMatch()) {
                paths.append(path);
            }
        }
    }
    return paths;
}

// Keeps in the list only the part files still there; an empty list is removed, so that a write that
// finished or failed leaves the working folder as it found it.
void prunePartList()
{
    const QMutexLocker locked(&partListLock());
    QStringList kept;
    for (const QString& path : listedParts()) {
        if (QFileInfo::exists(path)) {
            kept.append(path);
        }
    }
    QFile list(FileReplace::partListFile());
    if (kept.isEmpty()) {
        list.remove();
        return;
    }
    if (list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        list.write(QFile::encodeName(kept.join(QLatin1Char('\n'))) + '\n');
    }
}
} // namespace

namespace FileReplace
{
QString partFileBeside(const QString& target, const QString& stem)
{
    const QString folder = QFileInfo(target).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = folder + QStringLiteral("/.%1-%2.part").arg(stem, randomSuffix());
        // Noted first: a process ended right after making the file still leaves its name behind.
        if (!notePartFile(name)) {
            prunePartList();
            return QString();
        }
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) {
            const int saved = errno;
            prunePartList();
            errno = saved;
            return QString();
        }
    }
    return QString();
}

bool replace(const QString& part, const QString& target)
{
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        return false;
    }
    const int saved = errno;
    prunePartList();
    errno = saved;
    return true;
}

void discardPart(const QString& part)
{
    if (!part.isEmpty()) {
        removePartFile(part);
        prunePartList();
    }
}

void removeLeftovers(const QString& folder)
{
    const QDir dir(folder);
    const QStringList parts = dir.entryList(
        {QStringLiteral(".*-??????.part"), QStringLiteral(".*-??????.part-journal")}, QDir::Files | QDir::Hidden);
    for (const QString& part : parts) {
        if (partNamePattern().match(part).hasMatch()) {
            QFile::remove(dir.filePath(part));
        }
    }
}

QString partListFile()
{
    return QDir::current().absoluteFilePath(QStringLiteral("part-files.lst"));
}

void removeListedLeftovers()
{
    for (const QString& path : listedParts()) {
        removePartFile(path);
    }
    QFile::remove(partListFile());
}

bool renameNew(const QString& source, const QString& target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        prunePartList();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace rename: a second link fails just as surely on a taken name.
    if (::link(from.constData(), to.constData()) != 0) {
        return false;
    }
    ::unlink(from.constData());
    prunePartList();
    return true;
}
} // namespace FileReplace
