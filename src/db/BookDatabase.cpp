#include "db/BookDatabase.h"

#include "app/AppState.h"
#include "db/BookPaths.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace
{
QString dataSourceName(const QString& bookName)
{
    return QStringLiteral("book:") + bookName;
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("conn:%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

DataSourceResult RegisterBookDataSource(const QString& bookName, bool checkFile)
{
    if (!BookPaths::isSafeBookName(bookName)) {
        return checkFile ? DataSourceResult::BookFileMissing : DataSourceResult::UnsafeName;
    }
    const QString path = BookPaths::absoluteBookFile(bookName);
    if (checkFile && !QFile::exists(path)) {
        return DataSourceResult::BookFileMissing;
    }
    const QString name = dataSourceName(bookName);
    QSqlDatabase::removeDatabase(name);
    QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // Opened through a URI with mode=rw so that a missing book is an error instead of a new empty file.
    source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    source.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
    return DataSourceResult::Registered;
}

void UnregisterBookDataSource(const QString& bookName)
{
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
    const QString source = dataSourceName(bookName);
    if (!QSqlDatabase::contains(source)) {
        m_lastError = QStringLiteral("book not registered");
        return false;
    }
    m_connectionName = nextConnectionName();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(source, m_connectionName);
        if (!db.open()) {
            m_lastError = db.lastError().text();
        } else {
            // Reading the schema proves the file is a database; a stray file named .sto fails here.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("select count(*) from sqlite_master")) || !probe.next()) {
                m_lastError = probe.lastError().text();
            } else {
                probe.finish();
                // A closed book is one file: rollback journal, every commit on disk before it returns.
                probe.exec(QStringLiteral("PRAGMA synchronous=FULL"));
                ok = true;
            }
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

bool OpenBookDatabase(BookConnection* connection)
{
    return connection->open(AppState::instance().m_strBookName);
}

bool OpenBookDatabase(BookConnection* connection, const QString& bookName)
{
    return connection->open(bookName);
}
