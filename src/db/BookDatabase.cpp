#include "db/BookDatabase.h"

#include "db/BookJournal.h"
#include "db/BookPaths.h"
#include "db/BookSchema.h"
#include "db/Dialect.h"
#include "db/EngineError.h"
#include "db/EngineHandles.h"
#include "db/ServerBook.h"
#include "db/ServerConnections.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <sqlite3.h>
#include <sys/stat.h>
#include <utility>

namespace
{
QString dataSourceName(const QString& bookName)
{
    return QStringLiteral("book:") + bookName;
}

int& busyTimeoutMs()
{
    static int milliseconds = 5000;
    return milliseconds;
}

std::function<void()>& bookWaitHook()
{
    static std::function<void()> hook;
    return hook;
}

// SQLite's wait for a book another connection holds: the hook first, then short sleeps up to the busy
// timeout.
int waitForBook(void*, int tries)
{
    static bool inHook = false;
    if (tries == 0 && !inHook && bookWaitHook() && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        inHook = true;
        bookWaitHook()();
        inHook = false;
        return 1;
    }
    constexpr int StepMs = 5;
    if (tries * StepMs >= busyTimeoutMs()) {
        return 0;
    }
    sqlite3_sleep(StepMs);
    return 1;
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("conn:%1").arg(counter.fetchAndAddRelaxed(1));
}

// Which file a path holds right now: a file replaced, copied over or written since has another identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

bool identityOf(const QString& path, FileIdentity* identity)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    *identity
        = {info.st_dev, info.st_ino, info.st_size, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    return true;
}

// Books whose layout was found right, so that the connection opened before every list fill does not
// read the schema again while the file stays the same.
class CheckedBooks
{
public:
    bool contains(const QString& path, const FileIdentity& identity)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_files.constFind(path);
        return it != m_files.constEnd() && *it == identity;
    }
    void insert(const QString& path, const FileIdentity& identity)
    {
        QMutexLocker lock(&m_mutex);
        m_files.insert(path, identity);
    }

private:
    QMutex m_mutex;
    QHash<QString, FileIdentity> m_files;
};

CheckedBooks& checkedBooks()
{
    static CheckedBooks books;
    return books;
}

// Empty when the open database is one of our books; otherwise the message saying why not.
QString bookLayoutProblem(const QSqlDatabase& db, const QString& bookName)
{
    // A server book is checked once per database for the run (its connection opens before every fill).
    const bool server = Dialect::engineOf(db) == BookEngine::Server;
    const QString path
        = server ? QStringLiteral("server:%1:%2/%3").arg(db.hostName()).arg(db.port()).arg(db.databaseName())
                 : BookPaths::absoluteBookFile(bookName);
    FileIdentity identity;
    const bool identified = server || identityOf(path, &identity);
    if (identified && checkedBooks().contains(path, identity)) {
        return QString();
    }
    QString detail;
    int code = 0;
    switch (BookSchema::checkLayout(db, &detail, &code)) {
    case BookSchema::LayoutCheck::Matches:
        if (identified) {
            checkedBooks().insert(path, identity);
        }
        return QString();
    case BookSchema::LayoutCheck::Differs:
        if (server) {
            return EngineError::notAServerBook(db.databaseName(), detail);
        }
        return EngineError::notABook(bookName, detail);
    case BookSchema::LayoutCheck::EngineFailed:
        if (server) {
            return EngineError::describe(db.lastError().isValid() ? db.lastError() : QSqlError(detail));
        }
        break;
    }
    // A file that is no database at all is not a book either; other failures say what the engine met.
    return (code & 0xff) == SQLITE_NOTADB ? EngineError::notABook(bookName, detail)
                                          : EngineError::describe(code, detail);
}
// A write cut short before its journal held anything leaves a dead journal that SQLite ignores and never
// removes; it is cleared while this connection holds the book's reserved lock, so nobody is writing.
void clearDeadJournal(const QSqlDatabase& db, const QString& bookFile)
{
    if (!QFileInfo::exists(BookJournal::journalOf(bookFile))) {
        return;
    }
    QSqlQuery lock(db);
    if (lock.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        BookJournal::removeDeadJournal(bookFile);
        lock.exec(QStringLiteral("ROLLBACK"));
    }
}
} // namespace

DataSourceResult RegisterBookDataSource(const QString& bookName, bool checkFile)
{
    if (!BookPaths::isSafeBookName(bookName)) {
        return checkFile ? DataSourceResult::BookFileMissing : DataSourceResult::UnsafeName;
    }
    const QString name = dataSourceName(bookName);
    // A book on a server: a connection to its database, as its settings file names it.
    if (ServerBook::exists(bookName)) {
        ServerBookSettings settings;
        QString error;
        if (!ServerBook::read(bookName, &settings, &error)) {
            return DataSourceResult::BookFileMissing;
        }
        ServerConnections::closeIdle(name);
        QSqlDatabase::removeDatabase(name);
        ServerBook::addConnection(name, settings, ServerBook::rememberedPassword(bookName));
        return DataSourceResult::Registered;
    }
    const QString path = BookPaths::absoluteBookFile(bookName);
    if (checkFile && !QFile::exists(path)) {
        return DataSourceResult::BookFileMissing;
    }
    QSqlDatabase::removeDatabase(name);
    QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // Opened through a URI with mode=rw so that a missing book is an error instead of a new empty file.
    source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs()));
    source.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
    return DataSourceResult::Registered;
}

void RememberServerBookPassword(const QString& bookName, const QString& password)
{
    ServerBook::rememberPassword(bookName, password);
    if (isBookDataSourceRegistered(bookName)) {
        RegisterBookDataSource(bookName, false);
    }
}

void LogInToServerBook(const QString& bookName, const QString& userName, const QString& password)
{
    ServerBook::rememberLogin(bookName, userName, password);
    if (isBookDataSourceRegistered(bookName)) {
        RegisterBookDataSource(bookName, false);
    }
}

std::thread readBookInThread(const QString& bookName, std::function<void(const QSqlDatabase& db)> read)
{
    const QString source = dataSourceName(bookName);
    return std::thread([source, read = std::move(read)] {
        const QString name = nextConnectionName();
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
            read(db.open() ? db : QSqlDatabase());
        }
        QSqlDatabase::removeDatabase(name);
    });
}

void setBookWaitHook(std::function<void()> hook)
{
    bookWaitHook() = std::move(hook);
}

void setBookBusyTimeout(int milliseconds)
{
    busyTimeoutMs() = milliseconds;
}

void UnregisterBookDataSource(const QString& bookName)
{
    ServerConnections::closeIdle(dataSourceName(bookName));
    QSqlDatabase::removeDatabase(dataSourceName(bookName));
}

bool isBookDataSourceRegistered(const QString& bookName)
{
    return QSqlDatabase::contains(dataSourceName(bookName));
}

BookConnection::~BookConnection()
{
    close();
}

bool BookConnection::open(const QString& bookName)
{
    close();
    m_lastError.clear();
    m_passwordRefused = false;
    const QString source = dataSourceName(bookName);
    if (!QSqlDatabase::contains(source)) {
        m_lastError = QStringLiteral("帐本“%1”没有登记，无法打开。\n请重新打开帐本后再试。")
                          .arg(BookPaths::displayName(bookName));
        return false;
    }
    const bool server = QSqlDatabase::database(source, false).driverName() == QLatin1String("QPSQL");
    if (server && ServerBook::awaitsLogin(bookName)) {
        m_lastError
            = QStringLiteral("服务器帐本“%1”由服务器核对每个用户：请先登录。").arg(BookPaths::displayName(bookName));
        return false;
    }
    if (server) {
        m_poolSource = source;
        m_poolGeneration = ServerConnections::generation(source);
        m_connectionName = ServerConnections::take(source);
        if (!m_connectionName.isEmpty()) {
            return true; // checked when it was first opened
        }
    }
    m_connectionName = nextConnectionName();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(source, m_connectionName);
        if (!db.open()) {
            m_lastError = EngineError::describe(db.lastError());
            m_passwordRefused = EngineError::isServerPasswordProblem(db.lastError());
        } else {
            // Reading the layout proves the file is one of our books; a stray file named .sto, or a
            // database with other tables or columns in another order, fails here.
            m_lastError = bookLayoutProblem(db, bookName);
            if (m_lastError.isEmpty() && Dialect::engineOf(db) == BookEngine::File) {
                clearDeadJournal(db, BookPaths::absoluteBookFile(bookName));
                // A closed book is one file: rollback journal, every commit on disk before it returns.
                QSqlQuery pragma(db);
                pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
                sqlite3_busy_handler(EngineHandles::fileHandle(db), waitForBook, nullptr);
            }
            ok = m_lastError.isEmpty();
        }
    }
    if (!ok) {
        close();
    }
    return ok;
}

void BookConnection::close()
{
    if (m_connectionName.isEmpty()) {
        return;
    }
    const QString poolSource = std::exchange(m_poolSource, QString());
    if (!poolSource.isEmpty() && ServerConnections::giveBack(poolSource, m_connectionName, m_poolGeneration)) {
        m_connectionName.clear();
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

bool BookConnection::isOpen() const
{
    return !m_connectionName.isEmpty() && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase BookConnection::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool OpenBookDatabase(BookConnection* connection, const QString& bookName)
{
    return connection->open(bookName);
}
