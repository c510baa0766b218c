#include "config/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace FileReplace
{
QString partFileBeside(const QString& target, const QString& stem)
{
    QTemporaryFile file(QFileInfo(target).absolutePath() + QStringLiteral("/.%1-XXXXXX.part").arg(stem));
    if (!file.open()) {
        return QString();
    }
    file.setAutoRemove(false);
    const QString name = file.fileName();
    file.close();
    return name;
}

bool replace(const QString& part, const QString& target)
{
    return std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0;
}

void removeLeftovers(const QString& folder)
{
    const QDir dir(folder);
    const QStringList parts = dir.entryList({QStringLiteral(".*-??????.part")}, QDir::Files | QDir::Hidden);
    for (const QString& part : parts) {
        QFile::remove(dir.filePath(part));
    }
}

bool renameNew(const QString& source, const QString& target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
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
    return true;
}
} // namespace FileReplace
