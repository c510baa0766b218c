/*
 * Provides one PostgreSQL server per test program and the admin operations tests need on it.
 * start() either adopts a host given in the environment or runs scripts/pg-cluster.sh to make a
 * cluster in a temporary directory, whose path then serves as the host. stop(), pause() and
 * resume() call the same script and act only on such an own cluster. Creating and dropping
 * databases go through a short-lived cluster-admin connection to the postgres database. The free
 * functions run statement lists, the schema or scripts/server-book.sh against the server.
 */
#include "TestServerCluster.h"

#include "db/BookSchema.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

ServerCluster::~ServerCluster()
{
    stop();
}

bool ServerCluster::start(QString* error, bool ownCluster)
{
    // A non-empty host means an earlier start succeeded, so the call returns at once. A failed
    // start leaves m_host empty, and the next call tries again.
    if (!m_host.isEmpty()) {
        return true;
    }
    // An own cluster always uses the user korvane. Otherwise KORVANE_TEST_PGUSER is used, with
    // korvane as the default.
    m_user = ownCluster ? QStringLiteral("korvane")
                        : qEnvironmentVariable("KORVANE_TEST_PGUSER", QStringLiteral("korvane"));
    // With a host in KORVANE_TEST_PGHOST nothing is started and m_dir stays null, which makes
    // stop, pause and resume do nothing.
    const QString given = ownCluster ? QString() : qEnvironmentVariable("KORVANE_TEST_PGHOST");
    if (!given.isEmpty()) {
        m_host = given;
        return true;
    }
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korvane-pg-XXXXXX"));
    m_dir->setAutoRemove(false); // the script removes it
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(LEDGER_SOURCE_DIR "/scripts/pg-cluster.sh"), QStringLiteral("start"), m_dir->path()});
    // Waits up to 120 seconds. A timeout and a non-zero exit both report the script's standard
    // error.
    if (!script.waitForFinished(120000) || script.exitCode() != 0) {
        *error = QString::fromLocal8Bit(script.readAllStandardError());
        return false;
    }
    // The directory path becomes the host name. The PostgreSQL client treats a host starting with
    // a slash as a socket directory.
    m_host = m_dir->path();
    return true;
}

void ServerCluster::stop()
{
    // Only an own cluster is stopped. Clearing m_host lets a later start make a new one.
    if (m_dir) {
        QProcess::execute(
            QStringLiteral("bash"),
            {QStringLiteral(LEDGER_SOURCE_DIR "/scripts/pg-cluster.sh"), QStringLiteral("stop"), m_dir->path()});
        m_dir.reset();
        m_host.clear();
    }
}

bool ServerCluster::pause()
{
    // False without a cluster of its own, or when the script exits non-zero.
    return m_dir
           && QProcess::execute(
                  QStringLiteral("bash"),
                  {QStringLiteral(LEDGER_SOURCE_DIR "/scripts/pg-cluster.sh"), QStringLiteral("pause"), m_dir->path()})
                  == 0;
}

bool ServerCluster::resume()
{
    return m_dir
           && QProcess::execute(
                  QStringLiteral("bash"),
                  {QStringLiteral(LEDGER_SOURCE_DIR "/scripts/pg-cluster.sh"), QStringLiteral("resume"), m_dir->path()})
                  == 0;
}

QSqlDatabase ServerCluster::freshDatabase(const QString& name, const QString& options)
{
    // Forcing the drop removes a leftover database even while sessions use it. template0 with UTF8
    // avoids whatever the server's default template holds. The returned connection is registered
    // under the database's name, so the caller removes it under that name.
    runAsAdmin({QStringLiteral("drop database if exists \"%1\" with (force)").arg(name),
                QStringLiteral("create database \"%1\" encoding 'UTF8' template template0 %2").arg(name, options)});
    return connection(name, name);
}

void ServerCluster::dropDatabase(const QString& name)
{
    runAsAdmin({QStringLiteral("drop database if exists \"%1\" with (force)").arg(name)});
}

// Failed statements are only warned about. The admin handle leaves its block before
// removeDatabase, as Qt requires.
void ServerCluster::runAsAdmin(const QStringList& statements)
{
    {
        QSqlDatabase admin = connection(QStringLiteral("cluster-admin"), QStringLiteral("postgres"));
        QSqlQuery query(admin);
        for (const QString& statement : statements) {
            if (!query.exec(statement)) {
                qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
            }
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cluster-admin"));
}

QSqlDatabase ServerCluster::connection(const QString& connectionName, const QString& database)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(m_host);
    db.setUserName(m_user);
    db.setDatabaseName(database);
    // An open failure is only a warning: the caller gets a handle that is not open.
    if (!db.open()) {
        qWarning("cannot connect: %s", qPrintable(db.lastError().text()));
    }
    return db;
}

ServerCluster& testServer()
{
    // Created on first use and destroyed at program exit, when its destructor stops an own
    // cluster.
    static ServerCluster cluster;
    return cluster;
}

bool runScript(const QSqlDatabase& db, const QString& script)
{
    // Each piece between semicolons runs as its own statement, and whitespace-only pieces are
    // skipped.
    for (const QString& statement : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QSqlQuery query(db);
        if (!statement.trimmed().isEmpty() && !query.exec(statement)) {
            qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
            return false;
        }
    }
    return true;
}

int runServerBookCommand(const QStringList& arguments, const QByteArray& input, QString* output)
{
    QProcess script;
    // PGHOST and PGUSER point the script at the test server, and its standard output and error are
    // merged into *output.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), testServer().host());
    environment.insert(QStringLiteral("PGUSER"), testServer().user());
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"),
                 QStringList{QStringLiteral(LEDGER_SOURCE_DIR "/scripts/server-book.sh")} + arguments);
    script.write(input);
    script.closeWriteChannel();
    // Waits up to 300 seconds. A crash returns -1 instead of an exit code.
    script.waitForFinished(300000);
    *output = QString::fromUtf8(script.readAll());
    return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
}

bool makeServerTables(const QSqlDatabase& db)
{
    // Stops at the first failing statement and leaves the earlier ones applied.
    for (const QString& statement : BookSchema::serverStatements()) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
            return false;
        }
    }
    return true;
}
