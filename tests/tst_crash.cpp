#include "LedgerFixture.h"
#include "app/AppState.h"
#include "app/CLedgerApp.h"
#include "books/BookFiles.h"
#include "config/BookSetting.h"
#include "config/GbkText.h"
#include "config/OptionsFile.h"
#include "controls/MessageBox.h"
#include "db/BookBackup.h"
#include "db/BookDatabase.h"
#include "db/PasswordHash.h"
#include "mainwnd/CLedgerDlg.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMultiMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <csignal>

namespace
{
// What the whole run did, printed at its end.
struct Tally {
    QSet<QString> paths;
    int kills = 0;
    int injectedFailures = 0;
    int damagedInputs = 0;
} g_tally;

// Kills per write path: a few in CI, many more when KORVANE_LONG_ROUND is set (for a release).
int killsPerPath()
{
    const int asked = qEnvironmentVariableIntValue("KORVANE_LONG_ROUND");
    return asked > 0 ? asked : 4;
}

// The steps a driver reported, by step name: the numbers it completed.
using Reported = QMultiMap<QString, qint64>;

qint64 lastOf(const Reported& reported, const QString& step)
{
    const QList<qint64> values = reported.values(step);
    return values.isEmpty() ? -1 : *std::max_element(values.begin(), values.end());
}

// Runs the driver for `path` from `start` and kills it `delayMs` after it is ready; adds what it
// reported.
void runAndKill(const QString& path, qint64 start, int delayMs, Reported* reported)
{
    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QDir::current().absoluteFilePath("xdg"));
    driver.setProcessEnvironment(environment);
    driver.start(LEDGER_CRASHDRIVER, {path, QString::number(start)});
    QVERIFY(driver.waitForStarted());
    QVERIFY(driver.waitForReadyRead(20000));
    QTest::qWait(delayMs);
    ::kill(pid_t(driver.processId()), SIGKILL);
    QVERIFY(driver.waitForFinished());
    ++g_tally.kills;
    const QList<QByteArray> lines = driver.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2 && parts.at(0) != "ready") {
            reported->insert(QString::fromUtf8(parts.at(0)), parts.at(1).toLongLong());
        }
    }
}

// Opens `file` as the next start would and runs SQLite's own check of every page.
QString integrityOf(const QString& file)
{
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "integrity");
        db.setDatabaseName(file);
        if (!db.open()) {
            result = db.lastError().text();
        } else {
            QSqlQuery query(db);
            result = query.exec("pragma integrity_check") && query.next() ? query.value(0).toString()
                                                                          : query.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase("integrity");
    return result;
}

QVariant value(const QString& file, const QString& sql, const QVariantList& values = {})
{
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant& v : values) {
                query.addBindValue(v);
            }
            if (query.exec() && query.next()) {
                result = query.value(0);
            }
        }
    }
    QSqlDatabase::removeDatabase("peek");
    return result;
}

int count(const QString& sql, const QVariantList& values = {}, const QString& file = "data/mervalo.sto")
{
    return value(file, sql, values).toInt();
}

// Every book and backup below the working directory passes the engine's check; no temporary file
// stands at a final path (a final path never ends in ".part").
void checkFiles()
{
    QDirIterator it(".", {"*.sto", "*.part"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith(".part") || file.contains("/xdg/")) {
            continue; // a leftover beside its target, never in its place
        }
        QCOMPARE(integrityOf(file), QString("ok"));
    }
}

// The next start goes through without a manual step: start-up, the main window and a login.
void nextStartWorks(const QStringList& adminPasswords = {QString()})
{
    {
        CLedgerApp app(QDir::current().absoluteFilePath("next-start.lock"));
        int code = -1;
        QVERIFY(app.startUp(&code));
    }
    QVERIFY(QFile::exists("data/mervalo.sto"));
    CLedgerDlg window;
    QVERIFY(window.initialised());
    bool loggedIn = false;
    for (const QString& password : adminPasswords) {
        MessageBox::takeShown();
        loggedIn = loggedIn || logIn(window, "admin", password);
    }
    QVERIFY(loggedIn);
    MessageBox::takeShown();
    UnregisterBookDataSource("mervalo");
}

void checkRecords(const Reported& reported)
{
    // No purchase without its catalogue entry, and the reverse.
    QCOMPARE(count("select count(*) from BUY_IN where name like '品%' and name not in (select items from GOODS_ITEMS)"),
             0);
    QCOMPARE(
        count("select count(*) from GOODS_ITEMS where items like '品%' and items not in (select row1 from table2)"), 0);
    for (qint64 n : reported.values("add")) {
        const QString product = QString("品%1").arg(n);
        const bool deleted = reported.contains("delete", n);
        QCOMPARE(count("select count(*) from BUY_IN where name = ?", {product}), deleted ? 0 : 1);
        if (!deleted && reported.contains("modify", n)) {
            QCOMPARE(value("data/mervalo.sto", "select number from BUY_IN where name = ?", {product}).toDouble(), 2.0);
        }
        if (!deleted && reported.contains("unpaid", n)) {
            QCOMPARE(value("data/mervalo.sto", "select paid from BUY_IN where name = ?", {product}).toString(),
                     QString("未付"));
        }
    }
}

void checkCatalogue(const Reported& reported)
{
    QCOMPARE(count("select count(*) from GOODS_ITEMS where items like 'C%--货%'"),
             count("select count(*) from table2 where row1 like '货%'"));
    for (qint64 n : reported.values("product")) {
        QCOMPARE(count("select count(*) from GOODS_ITEMS where items = ?", {QString("C%1--货%1").arg(n)}), 1);
    }
    for (qint64 n : reported.values("contact")) {
        QCOMPARE(count("select count(*) from ADDRESS where name = ?", {QString("客%1").arg(n)}), 1);
    }
}

QStringList adminPasswordsAfter(const Reported& reported)
{
    const qint64 last = lastOf(reported, "password");
    return {QString("a%1").arg(last), QString("a%1").arg(last + 1), last < 0 ? QString() : QString("a%1").arg(last)};
}

void checkUsers(const Reported& reported)
{
    for (qint64 n : reported.values("user")) {
        const QString code
            = value("data/mervalo.sto", "select code from \"USER\" where userName = ?", {QString("u%1").arg(n)})
                  .toString();
        QVERIFY(PasswordHash::matches(code, QString("p%1").arg(n)));
    }
    const QString admin = value("data/mervalo.sto", "select code from \"USER\" where userName = 'admin'").toString();
    bool known = false;
    for (const QString& password : adminPasswordsAfter(reported)) {
        known = known || PasswordHash::matches(admin, password);
    }
    QVERIFY(known);
}

void checkSettings(const Reported&)
{
    QString book;
    QVERIFY(BookSetting::readCurrentBook(&book));
    QCOMPARE(book, QString("mervalo"));
    QList<QByteArray> lines;
    QVERIFY(GbkText::readLineFile(OptionsFile::fileName(), &lines));
    QCOMPARE(lines.size(), 6);
}

void checkBooks(const Reported& reported)
{
    for (qint64 n : reported.values("rename")) {
        const bool trashed = reported.contains("trash", n);
        QCOMPARE(QFile::exists(QString("data/改%1.sto").arg(n)), !trashed);
        QVERIFY(!QFile::exists(QString("data/新%1.sto").arg(n)));
    }
    for (qint64 n : reported.values("create")) {
        QVERIFY(QFile::exists(QString("data/新%1.sto").arg(n)) || QFile::exists(QString("data/改%1.sto").arg(n))
                || reported.contains("trash", n)
                || !QDir("xdg/Trash/files").entryList({QString("改%1*").arg(n)}).isEmpty());
    }
}

void checkBackups(const Reported& reported)
{
    for (qint64 n : reported.values("backup")) {
        Q_UNUSED(n);
    }
    const QStringList backups = QDir("backups").entryList({"*.sto"}, QDir::Files);
    for (const QString& backup : backups) {
        QString error;
        QVERIFY2(BookBackup::checkRestorable("backups/" + backup, &error), qPrintable(error));
    }
    if (lastOf(reported, "backup") >= 0) {
        QVERIFY(!backups.isEmpty());
    }
    // The book is there, with its users.
    QCOMPARE(count("select count(*) from \"USER\" where userName = 'admin'"), 1);
}

void checkExports(const Reported& reported)
{
    if (QFile::exists("out.txt")) {
        QFile text("out.txt");
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QByteArray bytes = text.readAll();
        QVERIFY2(bytes.contains(GbkText::encode("3000\t大米")), "the text export is cut short");
    } else {
        QCOMPARE(lastOf(reported, "text"), qint64(-1));
    }
    if (QFile::exists("out.xlsx")) {
        QProcess unzip;
        unzip.start("/usr/bin/python3",
                    {"-c", "import sys, zipfile; sys.exit(zipfile.ZipFile('out.xlsx').testzip() is not None)"});
        QVERIFY(unzip.waitForFinished(30000));
        QCOMPARE(unzip.exitCode(), 0);
    }
}
} // namespace

class TestCrash : public QObject
{
    Q_OBJECT
private slots:
    void killAtAnyMoment_data();
    void killAtAnyMoment();
    void interruptedRestoreIsFinishedAtStart();
    void cleanupTestCase();
};

void TestCrash::killAtAnyMoment_data()
{
    QTest::addColumn<QString>("path");
    for (const char* path : {"records", "catalogue", "users", "settings", "books", "backup", "export"}) {
        QTest::newRow(path) << QString(path);
    }
}

void TestCrash::killAtAnyMoment()
{
    QFETCH(QString, path);
    LedgerFixture fixture;
    fixture.makeBookFile("NewBook.newS");
    qputenv("XDG_DATA_HOME", QFile::encodeName(fixture.file("xdg")));
    g_tally.paths.insert(path);
    QRandomGenerator random(qHash(path) ^ 20261213u);
    Reported reported;
    for (int round = 0; round < killsPerPath(); ++round) {
        qint64 next = 0;
        for (const QString& step : reported.uniqueKeys()) {
            next = std::max(next, lastOf(reported, step) + 1);
        }
        runAndKill(path, next, 20 + int(random.bounded(400)), &reported);
        if (QTest::currentTestFailed()) {
            break;
        }
        nextStartWorks(path == "users" ? adminPasswordsAfter(reported) : QStringList{QString()});
        checkFiles();
        if (path == "records") {
            checkRecords(reported);
        } else if (path == "catalogue") {
            checkCatalogue(reported);
        } else if (path == "users") {
            checkUsers(reported);
        } else if (path == "settings") {
            checkSettings(reported);
        } else if (path == "books") {
            checkBooks(reported);
        } else if (path == "backup") {
            checkBackups(reported);
        } else if (path == "export") {
            checkExports(reported);
        }
        if (QTest::currentTestFailed()) {
            qWarning("after kill %d of %s", round + 1, qPrintable(path));
            break;
        }
    }
    QVERIFY2(!reported.isEmpty(), "the driver never completed a step");
    qunsetenv("XDG_DATA_HOME");
}

void TestCrash::interruptedRestoreIsFinishedAtStart()
{
    LedgerFixture fixture;
    fixture.exec("insert into ADDRESS_ITEMS (items) values ('old')");
    const QString book = fixture.file("data/mervalo.sto");
    const QString before = BookBackup::beforeRestoreFile(book);
    // Ended between the trash and the rename: only the second name holds the book.
    QVERIFY(QFile::rename(book, before));
    {
        CLedgerApp app(fixture.file("lock"));
        int code = -1;
        QVERIFY(app.startUp(&code));
    }
    QVERIFY(MessageBox::takeShown().isEmpty());
    QCOMPARE(fixture.scalar("select items from ADDRESS_ITEMS").toString(), QString("old"));
    QVERIFY(!QFile::exists(before));
    // Ended after the rename: the second name is a leftover.
    QVERIFY(QFile::copy(book, before));
    {
        CLedgerApp app(fixture.file("lock"));
        int code = -1;
        QVERIFY(app.startUp(&code));
    }
    QVERIFY(!QFile::exists(before));
    QVERIFY(QFile::exists(book));
}

void TestCrash::cleanupTestCase()
{
    QStringList paths(g_tally.paths.begin(), g_tally.paths.end());
    paths.sort();
    std::printf("fault summary: %lld write paths killed (%s), %d kills, %d injected failures, %d damaged inputs\n",
                static_cast<long long>(paths.size()),
                qPrintable(paths.join(", ")),
                g_tally.kills,
                g_tally.injectedFailures,
                g_tally.damagedInputs);
}

QTEST_MAIN(TestCrash)
#include "tst_crash.moc"
