#include "LedgerFixture.h"
#include "app/CLedgerApp.h"
#include "books/BookFiles.h"
#include "books/CNewBookDlg.h"
#include "books/COpenBookDlg.h"
#include "catalog/CContactDlg.h"
#include "catalog/CTermDlg.h"
#include "catalog/CTermsDlg.h"
#include "config/BookSetting.h"
#include "config/GbkText.h"
#include "config/OptionsFile.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "db/BookBackup.h"
#include "db/BookDatabase.h"
#include "db/PasswordHash.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "records/CPurchaseRecordDlg.h"
#include "state/AppState.h"
#include "state/Clock.h"
#include "users/CAddUserDlg.h"
#include "users/CChangePasswordDlg.h"
#include "users/CConfirmPasswordDlg.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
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
// Starts the driver of `path` at step `start` and kills it `delayMs` after it is ready, or after its first
// step when `afterFirstStep` (a loaded machine may not finish any step within the delays alone).
void runAndKill(const QString& path, qint64 start, int delayMs, bool afterFirstStep, Reported* reported)
{
    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QDir::current().absoluteFilePath("xdg"));
    driver.setProcessEnvironment(environment);
    driver.start(LEDGER_CRASHDRIVER, {path, QString::number(start)});
    QVERIFY(driver.waitForStarted());
    QVERIFY(driver.waitForReadyRead(20000));
    QByteArray output = driver.readAllStandardOutput();
    while (afterFirstStep && output.count('\n') < 2 && driver.waitForReadyRead(30000)) {
        output += driver.readAllStandardOutput();
    }
    QTest::qWait(delayMs);
    const bool ended = driver.state() == QProcess::NotRunning;
    if (!ended) {
        ::kill(pid_t(driver.processId()), SIGKILL); // never kill(0): that is this test's own process group
    }
    QVERIFY(driver.waitForFinished());
    // The driver ends by itself only when a step went wrong without any fault.
    QVERIFY2(!ended, driver.readAllStandardError().constData());
    ++g_tally.kills;
    const QList<QByteArray> lines = (output + driver.readAllStandardOutput()).split('\n');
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

// Reads of the checks share one connection per file, closed before the driver runs again.
QVariant value(const QString& file, const QString& sql, const QVariantList& values = {})
{
    const QString name = "peek:" + file;
    QSqlDatabase db
        = QSqlDatabase::contains(name) ? QSqlDatabase::database(name) : QSqlDatabase::addDatabase("QSQLITE", name);
    if (!db.isOpen()) {
        db.setDatabaseName(file);
        if (!db.open()) {
            return {};
        }
    }
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& v : values) {
        query.addBindValue(v);
    }
    return query.exec() && query.next() ? query.value(0) : QVariant();
}

void closePeeks()
{
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (name.startsWith("peek:")) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
}

int count(const QString& sql, const QVariantList& values = {}, const QString& file = "data/mervalo.sto")
{
    return value(file, sql, values).toInt();
}

// Every book and backup below the working directory passes the engine's check; no temporary file
// stands at a final path (a final path never ends in ".part").
void checkFiles()
{
    // The books' folder and the backups' (the trash is the desktop's, not looked at here).
    for (const QString& folder : {QString("data"), QString("backups")}) {
        const QStringList books = QDir(folder).entryList({"*.sto"}, QDir::Files | QDir::Hidden);
        for (const QString& book : books) {
            QCOMPARE(integrityOf(folder + "/" + book), QString("ok"));
        }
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
    // Nothing a cut-short write left is kept: no part file or its journal in the books' folder or beside
    // the backups and exports, no second name of a restore, no journal of the book once it is open.
    for (const QString& folder : {QString("data"), QString("backups"), QString(".")}) {
        QVERIFY2(QDir(folder)
                     .entryList({"*.part", "*.part-journal", "*-before-restore"}, QDir::Files | QDir::Hidden)
                     .isEmpty(),
                 qPrintable(folder));
    }
    QVERIFY(!QFile::exists("part-files.lst"));
    CLedgerDlg window;
    QVERIFY(window.initialised());
    bool loggedIn = false;
    for (const QString& password : adminPasswords) {
        MessageBox::takeShown();
        loggedIn = loggedIn || logIn(window, "admin", password);
    }
    QVERIFY(loggedIn);
    QVERIFY2(!QFile::exists("data/mervalo.sto-journal"), "the open book kept a journal");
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
        const int rows = count("select count(*) from BUY_IN where name = ?", {product});
        // Every step reported is there; the step after the last one reported may be there too.
        if (reported.contains("delete", n)) {
            QVERIFY2(
                rows == 0,
                qPrintable(product + " deleted but still there: "
                           + value("data/mervalo.sto",
                                   "select group_concat(id || ':' || number || ':' || paid || ':' || \"date\", ' ') "
                                   "from BUY_IN where name = ?",
                                   {product})
                                 .toString()
                           + "; last id " + value("data/mervalo.sto", "select max(id) from BUY_IN").toString()
                           + "; last reported " + QString::number(lastOf(reported, "add"))));
            continue;
        }
        const bool deleteMayHaveRun = n % 2 == 0 && reported.contains("unpaid", n);
        QVERIFY2(rows == 1 || (rows == 0 && deleteMayHaveRun),
                 qPrintable(QString("%1: %2 rows; steps reported for it: %3").arg(product).arg(rows).arg([&] {
                     QStringList steps;
                     for (auto it = reported.cbegin(); it != reported.cend(); ++it) {
                         if (it.value() == n) {
                             steps.append(it.key());
                         }
                     }
                     return steps.join(", ") + "; rows (id:number:paid:date): "
                            + value("data/mervalo.sto",
                                    "select group_concat(id || ':' || number || ':' || paid || ':' || \"date\", ' ') "
                                    "from BUY_IN where name = ?",
                                    {product})
                                  .toString()
                            + "; last id " + value("data/mervalo.sto", "select max(id) from BUY_IN").toString();
                 }())));
        if (rows == 1 && reported.contains("modify", n)) {
            QCOMPARE(value("data/mervalo.sto", "select number from BUY_IN where name = ?", {product}).toDouble(), 2.0);
        }
        if (rows == 1 && reported.contains("unpaid", n)) {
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

// Every password the admin may have now: none, or one a change wrote (reported or cut short).
QStringList adminPasswordsAfter(const Reported& reported)
{
    QStringList passwords = {QString()};
    qint64 last = -1;
    for (const QString& step : reported.uniqueKeys()) {
        last = std::max(last, lastOf(reported, step));
    }
    for (qint64 k = 0; k <= last + 1; ++k) {
        passwords.append(QString("a%1").arg(k));
    }
    return passwords;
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

void checkSettings(const Reported& reported)
{
    QString book;
    QVERIFY(BookSetting::readCurrentBook(&book));
    QCOMPARE(book, QString("mervalo"));
    QList<QByteArray> lines;
    QVERIFY(GbkText::readLineFile(OptionsFile::fileName(), &lines));
    QCOMPARE(lines.size(), 6);
    const qint64 last = lastOf(reported, "setini");
    if (last >= 0) {
        // The last range reported, or the one after it that was written but not yet reported.
        const int range = lines.at(OptionsFile::DisplayRangeLine - 1).toInt();
        QVERIFY2(range == last % 6 || range == (last + 1) % 6, lines.at(2).constData());
    }
}

void checkBooks(const Reported& reported)
{
    // A book created is in data/ under its first or its new name, or in the trash; a book the trash took
    // (reported or not) is there and nowhere else.
    auto inTrash = [](qint64 n) { return QFile::exists(QString("xdg/Trash/files/改%1.sto").arg(n)); };
    for (qint64 n : reported.values("create")) {
        const bool created = QFile::exists(QString("data/新%1.sto").arg(n));
        const bool renamed = QFile::exists(QString("data/改%1.sto").arg(n));
        QVERIFY(int(created) + int(renamed) + int(inTrash(n)) == 1);
        if (reported.contains("rename", n)) {
            QVERIFY(!created);
        }
        if (reported.contains("trash", n)) {
            QVERIFY(inTrash(n));
        }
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

// Every file below the working directory with a digest of its bytes (the lock and the trash aside).
QMap<QString, QByteArray> filesNow()
{
    QMap<QString, QByteArray> files;
    QDirIterator it(".", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains("/xdg/") || path.endsWith(".lock")) {
            continue;
        }
        QFile file(path);
        files.insert(path,
                     file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5)
                                                    : QByteArray("unreadable"));
    }
    return files;
}

// A logged-in administrator on the purchase list of all records, with one purchase, the template and a
// second book.
struct Shop {
    Shop()
    {
        Clock::setNowForTesting(QDateTime(QDate(2026, 3, 15), QTime(14, 30)));
        fixture.makeBookFile("NewBook.newS");
        fixture.makeBookFile("二店.sto");
        fixture.makeBookFile("三店.sto");
        fixture.addRecord(true, "2026-03-01 08:00:00", "米", 10, 50);
        fixture.addRecord(true, "2026-03-02 08:00:00", "面", 4, 18.5, "未付");
        qputenv("XDG_DATA_HOME", QFile::encodeName(fixture.file("xdg")));
        AppState::instance().m_strWorkDir = fixture.path();
        window = std::make_unique<CLedgerDlg>();
        window->show();
        QVERIFY(logIn(*window, "admin", ""));
        window->m_nDisplayRange = RangeAll;
        window->ShowPurchases();
    }
    ~Shop() { qunsetenv("XDG_DATA_HOME"); }
    LedgerFixture fixture;
    std::unique_ptr<CLedgerDlg> window;
};

// One write of the program as a user starts it; `n` makes each attempt's values new. The messages shown.
using WriteAction = std::function<void(Shop&, int n)>;

QMap<QString, WriteAction> writeActions()
{
    QMap<QString, WriteAction> actions;
    actions["purchase"] = [](Shop& shop, int n) {
        CPurchaseRecordDlg dialog(shop.window.get());
        dialog.show();
        dialog.m_nameCombo->setEditText(QString("新品%1").arg(n));
        dialog.m_numberEdit->setText("3");
        dialog.m_priceEdit->setText("1.25");
        dialog.SaveRecord();
    };
    actions["modify"] = [](Shop& shop, int n) {
        shop.window->SelectListRow(0);
        whenShown<RecordDialogBase>([n](RecordDialogBase* dialog) {
            dialog->m_numberEdit->setText(QString::number(20 + n));
            dialog->SaveRecord();
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        shop.window->ModifyRecord();
    };
    actions["delete"] = [](Shop& shop, int) {
        shop.window->SelectListRow(0);
        shop.window->DeleteRecords();
    };
    actions["paid"] = [](Shop& shop, int) {
        shop.window->SelectListRow(0);
        shop.window->TogglePaid();
    };
    actions["catalogue"] = [](Shop& shop, int n) {
        CTermsDlg terms(shop.window.get());
        CTermDlg dialog(&terms, TermStatements::Products, CTermDlg::AddMode);
        dialog.show();
        dialog.m_contentEdit->setText(QString("货%1").arg(n));
        dialog.SaveTerm();
    };
    actions["contact"] = [](Shop& shop, int n) {
        CContactDlg dialog(shop.window.get(), CContactDlg::AddMode);
        dialog.show();
        dialog.m_nameEdit->setText(QString("客%1").arg(n));
        dialog.SaveContact();
    };
    actions["user"] = [](Shop& shop, int n) {
        CAddUserDlg dialog(shop.window.get());
        dialog.m_nameEdit->setText(QString("u%1").arg(n));
        dialog.AddUser();
    };
    actions["password"] = [](Shop& shop, int n) {
        CChangePasswordDlg dialog(shop.window.get());
        const QString code = shop.fixture.scalar("select code from \"USER\" where userName = 'admin'").toString();
        dialog.m_currentEdit->setText(code.isEmpty() ? QString() : QString("pw%1").arg(n - 1));
        dialog.m_newEdit->setText(QString("pw%1").arg(n));
        dialog.m_confirmEdit->setText(QString("pw%1").arg(n));
        dialog.ChangePassword();
    };
    actions["set.ini"] = [](Shop& shop, int n) { emit shop.window->m_rangeCombo->activated(n % 2 ? 2 : 4); };
    actions["new book"] = [](Shop& shop, int n) {
        CNewBookDlg dialog(shop.window.get());
        dialog.m_nameEdit->setText(QString("新帐本%1").arg(n));
        dialog.CreateBook();
        if (dialog.result() == QDialog::Accepted) {
            // Back to the book the shop works in, as the test expects.
            UnregisterBookDataSource(AppState::instance().m_strBookName);
            AppState::instance().m_strBookName = "mervalo";
            RegisterBookDataSource("mervalo", true);
        }
    };
    actions["open book"] = [](Shop& shop, int n) {
        // DatabaseSet.ini is written when another book is opened; the shop then goes back to its own.
        COpenBookDlg dialog(shop.window.get());
        dialog.SelectBook(n % 2 ? "二店" : "三店");
        dialog.OpenBook();
        UnregisterBookDataSource(AppState::instance().m_strBookName);
        AppState::instance().m_strBookName = "mervalo";
        RegisterBookDataSource("mervalo", true);
    };
    actions["delete book"] = [](Shop& shop, int n) {
        COpenBookDlg dialog(shop.window.get());
        dialog.SelectBook(n % 2 ? "二店" : "三店");
        whenShown<CConfirmPasswordDlg>([](CConfirmPasswordDlg* confirm) { confirm->Confirm(); });
        dialog.DeleteBook();
    };
    actions["backup"] = [](Shop& shop, int n) {
        FileDialog::setNextFileName(shop.fixture.file(QString("备份%1.sto").arg(n)));
        shop.window->BackupBook();
    };
    actions["restore"] = [](Shop& shop, int) {
        FileDialog::setNextFileName(shop.fixture.file("data/二店.sto"));
        shop.window->RestoreBook();
    };
    actions["export xlsx"] = [](Shop& shop, int n) {
        FileDialog::setNextFileName(shop.fixture.file(QString("导出%1.xlsx").arg(n)));
        FileDialog::setNextTypeIndex(0);
        shop.window->ExportList();
    };
    actions["export txt"] = [](Shop& shop, int n) {
        FileDialog::setNextFileName(shop.fixture.file(QString("导出%1.txt").arg(n)));
        FileDialog::setNextTypeIndex(1);
        shop.window->ExportList();
    };
    return actions;
}
} // namespace

class TestCrash : public QObject
{
    Q_OBJECT
private slots:
    void killAtAnyMoment_data();
    void killAtAnyMoment();
    void interruptedRestoreIsFinishedAtStart();
    void failedWrites_data();
    void failedWrites();
    void damagedBooks_data();
    void damagedBooks();
    void damagedConfiguration_data();
    void damagedConfiguration();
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
    qint64 next = 0;
    for (int round = 0; round < killsPerPath(); ++round) {
        // A step may have been done but not yet reported when the kill came: the next run starts past it,
        // and never where an earlier run started, so that no step runs twice.
        for (const QString& step : reported.uniqueKeys()) {
            next = std::max(next, lastOf(reported, step) + 2);
        }
        runAndKill(path, next, 20 + int(random.bounded(400)), round > 0 && reported.isEmpty(), &reported);
        ++next;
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
        closePeeks();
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

    // A copy cut short leaves its hidden part file in data/; the next start removes it, and nothing else.
    QFile part("data/.book-a1B2c3.part");
    QVERIFY(part.open(QIODevice::WriteOnly));
    part.write("half a book");
    part.close();
    QFile other("data/.notes");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    {
        CLedgerApp app(fixture.file("lock"));
        int code = -1;
        QVERIFY(app.startUp(&code));
    }
    QVERIFY(!part.exists());
    QVERIFY(other.exists());
}

void TestCrash::failedWrites_data()
{
    QTest::addColumn<QString>("action");
    // No file may grow beyond this many bytes: nothing at all, a journal's first sector, its first page, or
    // nothing beyond the book's present size (-1). RLIMIT_FSIZE also refuses to overwrite bytes beyond the
    // limit, which a full disk never does, so no limit lies inside a file that already exists.
    QTest::addColumn<qint64>("limit");
    for (const QString& action : writeActions().keys()) {
        for (const qint64 limit : {0, 512, 4096, -1}) {
            QTest::addRow(
                "%s, %s", qPrintable(action), limit < 0 ? "book size" : qPrintable(QString("%1 bytes").arg(limit)))
                << action << limit;
        }
    }
}

void TestCrash::failedWrites()
{
    QFETCH(QString, action);
    QFETCH(qint64, limit);
    Shop shop;
    const WriteAction write = writeActions().value(action);
    const auto before = filesNow();
    MessageBox::takeShown();
    if (limit < 0) {
        limit = QFileInfo("data/mervalo.sto").size();
    }
    {
        FileSizeLimit full{rlim_t(limit)};
        write(shop, 1);
    }
    const auto shown = MessageBox::takeShown();
    const auto after = filesNow();
    bool reported = false;
    for (const auto& message : shown) {
        reported = reported || message.text.contains("详细信息") || message.text.contains("磁盘");
    }
    if (reported) {
        ++g_tally.injectedFailures;
        // A failed write is told to the user in Chinese and leaves every file as it was.
        QStringList changed;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (before.value(it.key()) != it.value()) {
                changed.append(it.key() + QString(" (%1 bytes)").arg(QFileInfo(it.key()).size()));
            }
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!after.contains(it.key())) {
                changed.append(it.key() + " gone");
            }
        }
        QVERIFY2(after == before, qPrintable(action + ": files changed by a failed write: " + changed.join(", ")));
        for (const auto& message : shown) {
            QVERIFY2(!message.text.startsWith("database") && !message.text.startsWith("SQL"), qPrintable(message.text));
        }
    } else {
        // Otherwise the write fitted below the limit and happened.
        QVERIFY2(after != before || action == "set.ini", qPrintable(action + ": a write failed without a word"));
    }
    checkFiles();
    // With room again the same write goes through.
    write(shop, 2);
    const auto again = MessageBox::takeShown();
    for (const auto& message : again) {
        QVERIFY2(!message.text.contains("详细信息"), qPrintable(action + ": " + message.text));
    }
    // (A second restore of the same backup may give the very same bytes.)
    QVERIFY2(filesNow() != after || action == "restore", "the write did not happen once there was room");
}

void TestCrash::damagedBooks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("at");
    for (const qint64 at : {0, 100, 1024, 4096, 8192, 30000, 65535}) {
        QTest::addRow("truncated at %lld", static_cast<long long>(at)) << "truncate" << at;
    }
    for (const qint64 at : {0, 18, 28, 100, 4104, 30000, 65000}) {
        QTest::addRow("byte %lld flipped", static_cast<long long>(at)) << "flip" << at;
    }
    for (const char* kind : {"other schema", "folder", "dangling link", "locked"}) {
        QTest::newRow(kind) << QString(kind) << qint64(0);
    }
}

void TestCrash::damagedBooks()
{
    QFETCH(QString, kind);
    QFETCH(qint64, at);
    LedgerFixture fixture;
    fixture.addRecord(true, "2026-03-01 08:00:00", "米", 10, 50);
    const QString book = "data/mervalo.sto";
    QFile file(book);
    QProcess locker;
    if (kind == "truncate") {
        QVERIFY(file.resize(at));
    } else if (kind == "flip") {
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(at);
        char c = 0;
        file.getChar(&c);
        file.seek(at);
        file.putChar(char(c ^ 0x5a));
        file.close();
    } else if (kind == "other schema") {
        QVERIFY(file.remove());
        fixture.exec("create table notes (id integer primary key, text)");
    } else if (kind == "folder") {
        QVERIFY(file.remove());
        QVERIFY(QDir().mkpath(book));
    } else if (kind == "dangling link") {
        QVERIFY(file.remove());
        QVERIFY(QFile::link("data/nowhere.sto", book));
    } else if (kind == "locked") {
        // Another program holds the book in an exclusive transaction.
        locker.start("/usr/bin/python3",
                     {"-c",
                      "import sqlite3, sys, time\n"
                      "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                      "c.execute('begin exclusive')\n"
                      "print('locked', flush=True)\n"
                      "time.sleep(60)\n",
                      book});
        QVERIFY(locker.waitForReadyRead(10000));
        setBookBusyTimeout(200);
    }
    const auto before = filesNow();
    MessageBox::takeShown();
    {
        CLedgerDlg window;
        if (window.initialised() && window.m_userCombo->count() > 0 && logIn(window, "admin", "")) {
            window.m_nDisplayRange = RangeAll;
            window.ShowPurchases();
            window.ShowStock();
        }
        UnregisterBookDataSource("mervalo");
    }
    ++g_tally.damagedInputs;
    const auto shown = MessageBox::takeShown();
    for (const auto& message : shown) {
        // Refused, in Chinese, with the reason.
        QVERIFY2(message.text.startsWith("不能打开数据库") || message.text.startsWith("数据库文件")
                     || message.text.contains("详细信息"),
                 qPrintable(message.text));
    }
    // A flipped byte, or a cut in the last page, may lie where no list reads: such a book is read, and the
    // damage is told when something meets it.
    if (kind != "flip" && !(kind == "truncate" && at > 65536 - 4096)) {
        QVERIFY2(!shown.isEmpty(), "a damaged book was taken without a word");
    }
    // Offered as a backup to restore, it is refused or found sound, and stays as it is.
    QString error;
    const bool restorable = BookBackup::checkRestorable(book, &error);
    QVERIFY(restorable || error.startsWith("文件“"));
    if (kind != "flip" && kind != "locked" && !(kind == "truncate" && at > 65536 - 4096)) {
        QVERIFY(!restorable);
    }
    locker.kill();
    locker.waitForFinished();
    setBookBusyTimeout(5000);
    QCOMPARE(filesNow(), before);
}

void TestCrash::damagedConfiguration_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // "<folder>" makes a folder of that name
    const QList<std::pair<const char*, QByteArray>> kinds = {{"empty", QByteArray()},
                                                             {"binary", QByteArray("\x00\xff\xfe\x01garbage\x00", 13)},
                                                             {"one line", QByteArray("1")},
                                                             {"huge line", QByteArray(4 << 20, 'x')},
                                                             {"folder", QByteArray("<folder>")}};
    for (const char* file : {"set.ini", "DatabaseSet.ini"}) {
        for (const auto& [name, content] : kinds) {
            QTest::newRow(qPrintable(QString("%1 %2").arg(file, name))) << QString(file) << content;
        }
    }
    QTest::newRow("DatabaseSet.ini leaving data") << "DatabaseSet.ini" << QByteArray("../../etc/passwd\r\n");
    QTest::newRow("set.ini unknown user logged in") << "set.ini" << QByteArray("1\r\nnobody\r\n9\r\nx\r\n\r\n-1\r\n");
}

void TestCrash::damagedConfiguration()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    LedgerFixture fixture;
    QFile::remove(file);
    if (content == "<folder>") {
        QVERIFY(QDir().mkpath(file));
    } else {
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(content);
    }
    const auto before = filesNow();
    MessageBox::takeShown();
    CLedgerApp app(fixture.file("lock"));
    bool offered = false;
    whenShown<QDialog>([](QDialog* dialog) { dialog->reject(); }, &offered);
    int code = -1;
    if (app.startUp(&code)) {
        CLedgerDlg window;
        if (window.initialised()) {
            logIn(window, "admin", "");
        }
        UnregisterBookDataSource(AppState::instance().m_strBookName);
    }
    ++g_tally.damagedInputs;
    for (const auto& message : MessageBox::takeShown()) {
        QVERIFY2(std::any_of(message.text.cbegin(), message.text.cend(), [](QChar c) { return c.unicode() >= 0x4e00; }),
                 qPrintable(message.text));
    }
    // The damaged file is read by the stated rules and left alone until the user changes a setting; logging
    // in rewrites set.ini's user line only.
    const auto after = filesNow();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!it.key().endsWith("/set.ini")) {
            QCOMPARE(after.value(it.key()), it.value());
        }
    }
    QVERIFY(QFile::exists("data/mervalo.sto"));
    QVERIFY(!QFile::exists("/etc/passwd.sto"));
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
