/*
 * Manages the book files in the data folder and the settings files of server books. It lists both
 * kinds by file-name suffix, copies the template into a new book, renames a book and moves one to
 * the desktop trash. A new file is first written as a part file beside its target and then moved
 * into place with FileReplace::renameNew, and an EEXIST failure from that call is read as the name
 * being taken. Before a file book is renamed or trashed, the code checks that it still exists and
 * that no live journal sits beside it. Each operation returns an empty string on success, or a
 * Chinese message with the system's text.
 */
#include "books/BookFiles.h"

#include "config/BookSetting.h"
#include "config/DesktopTrash.h"
#include "config/FileReplace.h"
#include "db/BookJournal.h"
#include "db/BookPaths.h"
#include "db/ServerBook.h"
#include "state/AppState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
QString systemText()
{
    // Reads errno when it is called, so it must run straight after the failing call and before any
    // other call can change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString shownFile(const QString& name)
{
    // Puts the display form of the name into a book path, for use in messages.
    return BookPaths::bookFile(BookPaths::displayName(name));
}

// A book whose last session ended in the middle of a write keeps a hot journal beside it until the next
// open puts it right; the book and that journal must never be separated. A dead journal (a write cut
// short before its journal held anything) means nothing and is cleared first. No connection has the book
// open: the open book is never renamed or deleted.
bool hasJournal(const QString& name)
{
    // When removeDeadJournal returns true, hasLiveJournal is not asked and the book counts as
    // having no journal.
    const QString book = BookPaths::bookFile(name);
    return !BookJournal::removeDeadJournal(book) && BookJournal::hasLiveJournal(book);
}

QString journalMessage(const QString& name)
{
    return QStringLiteral("帐本“%1”上次没有正常关闭，它的日志文件还在。请先打开这个帐本一次，再执行此操作。")
        .arg(BookPaths::displayName(name));
}

// Copies `source` into the empty file `part` and makes it durable; the system's reason on failure.
// Plain system calls, so that the reason is the one the system gave for the very call that failed.
QString copyInto(const QString& source, const QString& part)
{
    // O_CLOEXEC keeps these descriptors out of any child process started while the copy runs.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return systemText();
    }
    // There is no O_CREAT, because the part file must already exist; O_TRUNC empties it in case it
    // holds anything.
    const int out = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        // The reason is read before close(in), which could change errno.
        const QString reason = systemText();
        ::close(in);
        return reason;
    }
    QString failure;
    // A 64 KiB buffer (1 << 16 = 65536 bytes). It is left uninitialised because read fills each
    // part before that part is used.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        // A read interrupted by a signal is tried again rather than reported.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A count of zero means end of file and ends the copy without failure; a negative count
        // records the system's reason.
        if (got <= 0) {
            if (got < 0) {
                failure = systemText();
            }
            break;
        }
        ssize_t written = 0;
        // write may take fewer bytes than asked, so the loop carries on from the offset. For
        // example, if 65536 bytes are read and 40000 written, the next pass writes the remaining
        // 25536.
        while (written < got && failure.isEmpty()) {
            const ssize_t n = ::write(out, buffer.constData() + written, size_t(got - written));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // A write of zero bytes would make this loop spin forever, so it is reported as a
                // failure with its own text.
                failure = n < 0 ? systemText() : QStringLiteral("写入了 0 字节");
            } else {
                written += n;
            }
        }
        if (!failure.isEmpty()) {
            break;
        }
    }
    // fsync runs before close, so the copied bytes are on disk before the caller renames the part
    // into place. It is skipped once the copy has failed.
    if (failure.isEmpty() && ::fsync(out) != 0) {
        failure = systemText();
    }
    // A close error is kept only if nothing failed earlier, so the first reason is the one
    // reported.
    if (::close(out) != 0 && failure.isEmpty()) {
        failure = systemText();
    }
    ::close(in);
    return failure;
}

} // namespace

namespace BookFiles
{
QStringList listBooks()
{
    QStringList books;
    const QDir dir(BookPaths::dataDir());
    // Folders are left out, and the order is whatever the directory gives.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString fileName = entry.fileName();
        const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
        // The first dot splits the name from the suffix. "a.sto" gives "a", while "a.b.sto" has
        // the suffix "b.sto" and is skipped. A name that starts with "." (dot at 0) is skipped
        // too.
        if (dot > 0 && QStringView(fileName).mid(dot + 1) == QLatin1String("sto")) {
            books.append(fileName.left(dot));
        }
    }
    return books;
}

QStringList listServerBooks()
{
    QStringList books;
    const QDir dir(BookPaths::dataDir());
    // Uses the same split as listBooks, with the suffix "server". Hidden entries are not asked for
    // here.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        const QString fileName = entry.fileName();
        const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
        if (dot > 0 && QStringView(fileName).mid(dot + 1) == QLatin1String("server")) {
            books.append(fileName.left(dot));
        }
    }
    return books;
}

bool bookExists(const QString& name)
{
    const QFileInfo file(BookPaths::bookFile(name));
    // A folder named like a book does not count as a book.
    return file.exists() && !file.isDir();
}

bool templateExists()
{
    QFile file(BookPaths::templateFile());
    // The template counts as existing only if it can be opened for reading. The file closes again
    // when it goes out of scope.
    return file.open(QIODevice::ReadOnly);
}

QString createFromTemplate(const QString& name)
{
    const QString target = BookPaths::bookFile(name);
    // An empty path means the part file could not be made, and errno still holds the reason.
    const QString part = FileReplace::partFileBeside(target, QStringLiteral("book"));
    QString failure = part.isEmpty() ? QStringLiteral("无法在文件夹“data”中建立文件：%1").arg(systemText())
                                     : copyInto(BookPaths::templateFile(), part);
    // If renameNew fails with EEXIST, a book with this name now exists. The part is dropped, and
    // the result is the "name taken" message rather than a disk error.
    if (failure.isEmpty() && !FileReplace::renameNew(part, target)) {
        failure = errno == EEXIST ? QString() : systemText();
        if (failure.isEmpty()) {
            FileReplace::discardPart(part);
            return existsMessage();
        }
    }
    if (failure.isEmpty()) {
        return QString();
    }
    // With no part file there is nothing to remove. Otherwise the part is deleted, so a failure
    // leaves no new file behind.
    if (!part.isEmpty()) {
        FileReplace::discardPart(part);
    }
    return QStringLiteral("无法创建新帐本文件“%1”，没有留下任何文件。磁盘可能已满，或没有写入权限。\n\n详细信息：%2")
        .arg(shownFile(name), failure);
}

QString renameBook(const QString& oldName, const QString& newName)
{
    // The server check comes first, because the name may belong to a settings file rather than to
    // a .sto file.
    if (ServerBook::exists(oldName)) {
        // A server book's name is that of its settings file; its database on the server keeps its own.
        if (nameTaken(newName)) {
            return existsMessage();
        }
        if (FileReplace::renameNew(ServerBook::settingsFile(oldName), ServerBook::settingsFile(newName))) {
            return QString();
        }
        return errno == EEXIST
                   ? existsMessage()
                   : QStringLiteral("无法将帐本“%1”重命名为“%2”。\n\n详细信息：%3")
                         .arg(BookPaths::displayName(oldName), BookPaths::displayName(newName), systemText());
    }
    // A file book may not take a server book's name. A clash with another file book is left to
    // renameNew's EEXIST.
    if (ServerBook::exists(newName)) {
        return existsMessage();
    }
    if (!bookExists(oldName)) {
        return QStringLiteral("帐本文件“%1”已不存在。").arg(shownFile(oldName));
    }
    // The journal would stay under the old name, separated from its book, so the rename is
    // refused.
    if (hasJournal(oldName)) {
        return journalMessage(oldName);
    }
    if (FileReplace::renameNew(BookPaths::bookFile(oldName), BookPaths::bookFile(newName))) {
        return QString();
    }
    // A file with the new name already exists, so this is reported as the name being taken.
    if (errno == EEXIST) {
        return existsMessage();
    }
    return QStringLiteral("无法将帐本“%1”重命名为“%2”，帐本文件保持原样。\n\n详细信息：%3")
        .arg(BookPaths::displayName(oldName), BookPaths::displayName(newName), systemText());
}

QString moveToTrash(const QString& name, QString* pathInTrash)
{
    // A server book leaves the list with its settings file; its database stays on the server.
    const bool server = ServerBook::exists(name);
    const QString file = server ? ServerBook::settingsFile(name) : BookPaths::bookFile(name);
    // The server branch does not run the existence and journal checks that a file book goes
    // through below.
    if (server) {
        QString trashed;
        const QString failure = DesktopTrash::moveFile(file, &trashed);
        if (!failure.isEmpty()) {
            return QStringLiteral("无法将帐本“%1”移到回收站，帐本保持原样。\n\n详细信息：%2")
                .arg(BookPaths::displayName(name), failure);
        }
        if (pathInTrash) {
            *pathInTrash = trashed;
        }
        return QString();
    }
    if (!bookExists(name)) {
        return QStringLiteral("帐本文件“%1”已不存在。").arg(shownFile(name));
    }
    // A book with a live journal is kept in place so that the journal is not left behind without
    // it.
    if (hasJournal(name)) {
        return journalMessage(name);
    }
    QString trashed;
    const QString failure = DesktopTrash::moveFile(file, &trashed);
    if (!failure.isEmpty()) {
        return QStringLiteral("无法将帐本“%1”移到回收站，帐本文件保持原样。\n\n详细信息：%2")
            .arg(BookPaths::displayName(name), failure);
    }
    if (pathInTrash) {
        *pathInTrash = trashed;
    }
    return QString();
}

QString unusableNameMessage(const QString& name)
{
    // The safe-name test runs first, so a name that is both unsafe and dotted gets the first
    // message.
    if (!BookPaths::isSafeBookName(name)) {
        return QStringLiteral("帐本名称“%1”不能用作文件名：名称里不能有“/”、“\\”或控制字符，不能是“.”或“..”，"
                              "也不能太长。请换一个名称。")
            .arg(BookPaths::displayName(name));
    }
    // For example, "a.b" would be stored as "a.b.sto", which listBooks names "a", so the book
    // could never be reached under its own name.
    if (name.contains(QLatin1Char('.'))) {
        return QStringLiteral("帐本名称“%1”里不能有“.”：这样的帐本不会出现在帐本列表中，以后无法打开、删除或改名。"
                              "请换一个名称。")
            .arg(BookPaths::displayName(name));
    }
    return QString();
}

bool nameTaken(const QString& name)
{
    // File books and server books share one space of names.
    return bookExists(name) || ServerBook::exists(name);
}

QString existsMessage()
{
    return QStringLiteral("该帐本名称已存在!");
}
} // namespace BookFiles

bool WriteBookSetting(QString* error)
{
    // Writes the name of the book AppState currently holds.
    return BookSetting::writeCurrentBook(AppState::instance().m_strBookName, error);
}
