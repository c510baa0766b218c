#include "db/BookSchema.h"
#include "db/ListQuery.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{
// A real PostgreSQL server: the one scripts/test.sh started (KORVANE_TEST_PGHOST), or a throw-away
// cluster of this program's own, stopped when the program ends.
class ServerCluster
{
public:
    bool start(QString* error)
    {
        m_host = qEnvironmentVariable("KORVANE_TEST_PGHOST");
        m_user = qEnvironmentVariable("KORVANE_TEST_PGUSER", QStringLiteral("korvane"));
        if (!m_host.isEmpty()) {
            return true;
        }
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/korvane-pg-XXXXXX");
        m_dir->setAutoRemove(false); // the script removes it
        QProcess script;
        script.start("bash", {LEDGER_SOURCE_DIR "/scripts/pg-cluster.sh", "start", m_dir->path()});
        if (!script.waitForFinished(120000) || script.exitCode() != 0) {
            *error = QString::fromLocal8Bit(script.readAllStandardError());
            return false;
        }
        m_host = m_dir->path();
        return true;
    }
    void stop()
    {
        if (m_dir) {
            QProcess::execute("bash", {LEDGER_SOURCE_DIR "/scripts/pg-cluster.sh", "stop", m_dir->path()});
            m_dir.reset();
        }
    }
    // A new, empty database of its own for one test, with an open connection to it.
    QSqlDatabase freshDatabase(const QString& name)
    {
        {
            QSqlDatabase admin = connection("admin", "postgres");
            QSqlQuery query(admin);
            query.exec("drop database if exists " + name);
            query.exec("create database " + name + " encoding 'UTF8' template template0");
        }
        QSqlDatabase::removeDatabase("admin");
        return connection(name, name);
    }

private:
    QSqlDatabase connection(const QString& connectionName, const QString& database)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connectionName);
        db.setHostName(m_host);
        db.setUserName(m_user);
        db.setDatabaseName(database);
        if (!db.open()) {
            qWarning("cannot connect: %s", qPrintable(db.lastError().text()));
        }
        return db;
    }

    QString m_host;
    QString m_user;
    std::unique_ptr<QTemporaryDir> m_dir;
};

ServerCluster g_server;

// Runs statements as they stand (PostgreSQL prepares no DDL).
bool runScript(const QSqlDatabase& db, const QString& script)
{
    for (const QString& statement : script.split(';', Qt::SkipEmptyParts)) {
        QSqlQuery query(db);
        if (!statement.trimmed().isEmpty() && !query.exec(statement)) {
            qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
            return false;
        }
    }
    return true;
}
} // namespace

class TestServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void schemaHasTheBookLayout();
    void valuesReadBackAsInAFileBook();
    void otherLayoutsAreNamed();
    void cleanupTestCase();
};

void TestServer::initTestCase()
{
    QString error;
    QVERIFY2(g_server.start(&error), qPrintable(error));
}

void TestServer::schemaHasTheBookLayout()
{
    {
        QSqlDatabase db = g_server.freshDatabase("layout");
        QVERIFY(db.isOpen());
        QVERIFY(runScript(db, BookSchema::serverDdl()));
        QString detail;
        int code = 0;
        QCOMPARE(BookSchema::checkLayout(db, &detail, &code), BookSchema::LayoutCheck::Matches);
        // Counters never hand out a number twice, as in a file book.
        QVERIFY(runScript(db,
                          "insert into \"USER\" (userName, power, code) values ('a', '管理员', '');"
                          "insert into \"USER\" (userName, power, code) values ('b', '销售员', '');"
                          "delete from \"USER\" where userName = 'b';"
                          "insert into \"USER\" (userName, power, code) values ('c', '销售员', '')"));
        QVariant id;
        QVERIFY(queryFirstValue(db, {"select id from \"USER\" where userName = ?", {"c"}}, &id).isEmpty());
        QCOMPARE(id.toLongLong(), 3);
        db.close();
    }
    QSqlDatabase::removeDatabase("layout");
}

void TestServer::valuesReadBackAsInAFileBook()
{
    const QString insert
        = "insert into BUY_IN (\"date\", name, number, money, paid, \"user\") values (?, ?, ?, ?, ?, ?)";
    const QVariantList values = {"2026-03-01 08:00:00", "可乐--大瓶", 2.5, 12.345, "未付", "admin"};
    const QString read = "select \"date\", name, number, money, paid, \"user\" from BUY_IN";
    QStringList server;
    {
        QSqlDatabase db = g_server.freshDatabase("readback");
        QVERIFY(runScript(db, BookSchema::serverDdl()));
        QVERIFY(execStatement(db, {insert, values}).isEmpty());
        QSqlQuery query(db);
        QVERIFY(runQuery(db, {read, {}}, &query) && query.next());
        for (int i = 0; i < 6; ++i) {
            server.append(query.value(i).toString());
        }
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("readback");
    QStringList file;
    QTemporaryDir dir;
    QVERIFY(BookSchema::createBookFile(dir.filePath("book.sto")));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "file");
        db.setDatabaseName(dir.filePath("book.sto"));
        QVERIFY(db.open());
        QVERIFY(execStatement(db, {insert, values}).isEmpty());
        QSqlQuery query(db);
        QVERIFY(runQuery(db, {read, {}}, &query) && query.next());
        for (int i = 0; i < 6; ++i) {
            file.append(query.value(i).toString());
        }
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("file");
    QCOMPARE(server, file);
}

void TestServer::otherLayoutsAreNamed()
{
    {
        QSqlDatabase db = g_server.freshDatabase("otherlayout");
        QVERIFY(runScript(db, BookSchema::serverDdl()));
        QVERIFY(runScript(db, "alter table table2 drop column row4"));
        QString detail;
        int code = 0;
        QCOMPARE(BookSchema::checkLayout(db, &detail, &code), BookSchema::LayoutCheck::Differs);
        QCOMPARE(detail, QString("数据表 table2 的列为 (ID, ROW1, ROW2, ROW3)，应为 (ID, ROW1, ROW2, ROW3, ROW4)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("otherlayout");
}

void TestServer::cleanupTestCase()
{
    g_server.stop();
}

QTEST_MAIN(TestServer)
#include "tst_server.moc"
