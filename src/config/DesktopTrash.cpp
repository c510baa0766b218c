#include "config/DesktopTrash.h"

#include "config/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{
// True when `path` lies in a desktop trash (the home trash or a trash at the top of a mount).
bool inTrash(const QString& path)
{
    return path.contains(QStringLiteral("/Trash/files/")) || path.contains(QStringLiteral("/.Trash-"))
           || path.contains(QStringLiteral("/.Trash/"));
}

// The ".trashinfo" entry beside a file in a trash's "files" folder (or in Qt's stand-in beside the program).
QString infoFileOf(const QString& trashed)
{
    const qsizetype files = trashed.lastIndexOf(QStringLiteral("/files/"));
    if (files < 0) {
        return QString();
    }
    return trashed.left(files) + QStringLiteral("/info/") + trashed.mid(files + 7) + QStringLiteral(".trashinfo");
}

// Qt's stand-in trash: the file and its entry go, and the two folders too when nothing else is in them.
void undoStandIn(const QString& misplaced)
{
    const QString info = infoFileOf(misplaced);
    QFile::remove(misplaced);
    if (!info.isEmpty()) {
        QFile::remove(info);
        QDir().rmdir(QFileInfo(info).absolutePath());
    }
    QDir().rmdir(QFileInfo(misplaced).absolutePath());
}
} // namespace

namespace DesktopTrash
{
MissingFolders::MissingFolders()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty()) {
        return;
    }
    const QString trash = dataHome + QStringLiteral("/Trash");
    for (const QString& dir : {trash + QStringLiteral("/files"), trash + QStringLiteral("/info"), trash}) {
        if (!QFileInfo::exists(dir)) {
            m_missing.append(dir);
        }
    }
}

void MissingFolders::removeMadeIfEmpty() const
{
    for (const QString& dir : m_missing) {
        QDir().rmdir(dir); // only an empty folder goes
    }
}

QString checkUsable(const QString& folder)
{
    const QString probe
        = FileReplace::partFileBeside(QDir(folder).filePath(QStringLiteral("probe")), QStringLiteral("trashprobe"));
    if (probe.isEmpty()) {
        return QStringLiteral("不能在文件夹“%1”中建立文件。").arg(QDir::toNativeSeparators(folder));
    }
    // The probe may make the home trash's folders; those it made go again.
    const MissingFolders missing;
    QString trashed;
    const QString failure = moveFile(probe, &trashed);
    if (failure.isEmpty()) {
        removeFromTrash(trashed);
    }
    FileReplace::discardPart(probe);
    missing.removeMadeIfEmpty();
    return failure;
}

QString moveFile(const QString& path, QString* pathInTrash)
{
    // Without the user's data folder the trash would quietly become a folder "files" beside the program.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) {
        return QStringLiteral("无法建立用户数据文件夹“%1”。").arg(dataHome);
    }
    QString trashed;
    if (!QFile::moveToTrash(path, &trashed)) {
        return QStringLiteral("系统不能把文件移到回收站。");
    }
    if (!inTrash(trashed)) {
        // Qt found no trash and used a folder of its own: the file goes back where it was.
        if (!FileReplace::renameNew(trashed, path)) {
            return QStringLiteral("回收站的位置不对（%1），文件也无法放回原处。").arg(trashed);
        }
        undoStandIn(trashed);
        return QStringLiteral("找不到可用的回收站（系统把文件放到了“%1”），文件已放回原处。")
            .arg(QDir::toNativeSeparators(QFileInfo(trashed).absolutePath()));
    }
    *pathInTrash = trashed;
    return QString();
}

void removeFromTrash(const QString& pathInTrash)
{
    QFile::remove(pathInTrash);
    const QString info = infoFileOf(pathInTrash);
    if (!info.isEmpty()) {
        QFile::remove(info);
    }
}
} // namespace DesktopTrash
