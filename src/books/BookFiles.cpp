#include "books/BookFiles.h"

#include "app/AppState.h"
#include "config/BookSetting.h"
#include "config/FileReplace.h"
#include "db/BookPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
QString systemText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString shownFile(const QString& name)
{
    return BookPaths::bookFile(BookPaths::displayName(name));
}

// A book whose last session ended in the middle of a write keeps a journal beside it until the next
// open puts it right; the book and that journal must never be separated.
bool hasJournal(const QString& name)
{
    return QFileInfo::exists(BookPaths::bookFile(name) + QStringLiteral("-journal"));
}

QString journalMessage(const QString& name)
{
    return QStringLiteral("帐本“%1”上次没有正常关闭，它的日志文件还在。请先打开这个帐本一次，再执行此操作。")
        .arg(BookPaths::displayName(name));
}

// Copies `source` into the empty file `part` and makes it durable; the reason on failure.
QString copyInto(const QString& source, const QString& part)
{
    QFile in(source);
    QFile out(part);
    if (!in.open(QIODevice::ReadOnly)) {
        return in.errorString();
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return out.errorString();
    }
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0) {
            return in.errorString();
        }
        if (read == 0) {
            break;
        }
        if (out.write(buffer.constData(), read) != read) {
            return out.errorString();
        }
    }
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        return out.errorString().isEmpty() ? systemText() : out.errorString();
    }
    return QString();
}

// True when `path` lies in a desktop trash (the home trash or a trash at the top of a mount).
bool inTrash(const QString& path)
{
    return path.contains(QStringLiteral("/Trash/files/")) || path.contains(QStringLiteral("/.Trash-"))
           || path.contains(QStringLiteral("/.Trash/"));
}
} // namespace

namespace BookFiles
{
QStringList listBooks()
{
    QStringList books;
    const QDir dir(BookPaths::dataDir());
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString fileName = entry.fileName();
        const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
        if (dot > 0 && QStringView(fileName).mid(dot + 1) == QLatin1String("sto")) {
            books.append(fileName.left(dot));
        }
    }
    return books;
}

bool bookExists(const QString& name)
{
    const QFileInfo file(BookPaths::bookFile(name));
    return file.exists() && !file.isDir();
}

bool templateExists()
{
    QFile file(BookPaths::templateFile());
    return file.open(QIODevice::ReadOnly);
}

QString createFromTemplate(const QString& name)
{
    const QString target = BookPaths::bookFile(name);
    const QString part = FileReplace::partFileBeside(target, QStringLiteral("book"));
    QString failure
        = part.isEmpty() ? QStringLiteral("无法在文件夹“data”中建立文件。") : copyInto(BookPaths::templateFile(), part);
    if (failure.isEmpty() && !FileReplace::renameNew(part, target)) {
        failure = errno == EEXIST ? QString() : systemText();
        if (failure.isEmpty()) {
            QFile::remove(part);
            return existsMessage();
        }
    }
    if (failure.isEmpty()) {
        return QString();
    }
    if (!part.isEmpty()) {
        QFile::remove(part);
    }
    return QStringLiteral("无法创建新帐本文件“%1”，没有留下任何文件。磁盘可能已满，或没有写入权限。\n\n详细信息：%2")
        .arg(shownFile(name), failure);
}

QString renameBook(const QString& oldName, const QString& newName)
{
    if (!bookExists(oldName)) {
        return QStringLiteral("帐本文件“%1”已不存在。").arg(shownFile(oldName));
    }
    if (hasJournal(oldName)) {
        return journalMessage(oldName);
    }
    if (FileReplace::renameNew(BookPaths::bookFile(oldName), BookPaths::bookFile(newName))) {
        return QString();
    }
    if (errno == EEXIST) {
        return existsMessage();
    }
    return QStringLiteral("无法将帐本“%1”重命名为“%2”，帐本文件保持原样。\n\n详细信息：%3")
        .arg(BookPaths::displayName(oldName), BookPaths::displayName(newName), systemText());
}

QString moveToTrash(const QString& name, QString* pathInTrash)
{
    const QString file = BookPaths::bookFile(name);
    if (!bookExists(name)) {
        return QStringLiteral("帐本文件“%1”已不存在。").arg(shownFile(name));
    }
    if (hasJournal(name)) {
        return journalMessage(name);
    }
    // Without the user's data folder the trash would quietly become a folder "files" beside the program.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString trashed;
    QString failure;
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) {
        failure = QStringLiteral("无法建立用户数据文件夹“%1”。").arg(dataHome);
    } else if (!QFile::moveToTrash(file, &trashed)) {
        failure = QStringLiteral("系统不能把文件移到回收站。");
    } else if (!inTrash(trashed)) {
        FileReplace::renameNew(trashed, file);
        failure = QStringLiteral("回收站的位置不对（%1），文件已放回原处。").arg(trashed);
    }
    if (!failure.isEmpty()) {
        return QStringLiteral("无法将帐本“%1”移到回收站，帐本文件保持原样。\n\n详细信息：%2")
            .arg(BookPaths::displayName(name), failure);
    }
    if (pathInTrash) {
        *pathInTrash = trashed;
    }
    return QString();
}

QString unsafeNameMessage(const QString& name)
{
    return QStringLiteral("帐本名称“%1”不能用作文件名：名称里不能有“/”、“\\”或控制字符，不能是“.”或“..”，"
                          "也不能太长。请换一个名称。")
        .arg(BookPaths::displayName(name));
}

QString existsMessage()
{
    return QStringLiteral("该帐本名称已存在!");
}
} // namespace BookFiles

bool WriteBookSetting(QString* error)
{
    return BookSetting::writeCurrentBook(AppState::instance().m_strBookName, error);
}
