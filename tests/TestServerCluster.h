#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A real PostgreSQL server for the tests: the one scripts/test.sh started (KORVANE_TEST_PGHOST,
// KORVANE_TEST_PGUSER), or a throw-away cluster of the test program's own (scripts/pg-cluster.sh),
// stopped by stop() or when the program ends.
class ServerCluster
{
public:
    ~ServerCluster();
    // Starts (or finds) the server; idempotent. False with the script's output when it cannot. With
    // `ownCluster` it always makes one of its own, never the shared one (a test that stops its server).
    bool start(QString* error, bool ownCluster = false);
    void stop();
    // Stops its own cluster's server at once, as a crash or a cut cable would, and starts it again.
    bool pause();
    bool resume();
    QString host() const { return m_host; }
    QString user() const { return m_user; }
    // A new, empty database of its own (dropped first when it exists), with an open connection to it
    // under the connection name `name`.
    // `options` are added to its "create database" (a locale provider and collation, say).
    QSqlDatabase freshDatabase(const QString& name, const QString& options = QString());
    // Drops a database, closing whatever connections still use it.
    void dropDatabase(const QString& name);

private:
    QSqlDatabase connection(const QString& connectionName, const QString& database);
    void runAsAdmin(const QStringList& statements);

    QString m_host;
    QString m_user;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The one cluster of a test program.
ServerCluster& testServer();

// Runs statements as they stand, split at ";" (PostgreSQL prepares no DDL); false after the first
// failure, which is printed.
bool runScript(const QSqlDatabase& db, const QString& script);

// Runs scripts/server-book.sh (korvane-server-book) on the test server with `arguments`, `input` on its
// standard input (the passwords, one per line); its exit code (-1 when it crashed), *output all it wrote.
int runServerBookCommand(const QStringList& arguments, const QByteArray& input, QString* output);

// The book's tables (and their change announcements) in an empty database; false after a failure.
bool makeServerTables(const QSqlDatabase& db);
