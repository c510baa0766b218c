/*
 * Sets up a throw-away working directory and book for each test, and gives the test direct SQL
 * access to that book on either engine. The constructor changes the working directory and puts
 * message boxes, file and print dialogs, auto-backup, password cost and process exit into test
 * mode. The destructor unregisters data sources, drops a server database, resets state and
 * restores the directory, so one fixture should end before the next begins. Every query helper
 * turns a book name into a location through bookLocation() and goes through runOnBook(), which
 * opens a SQLite connection per call but keeps one PostgreSQL connection per server database.
 */
#include "LedgerFixture.h"

#include "TestServerCluster.h"

#include "config/GbkText.h"
#include "controls/AutoBackupRunner.h"
#include "controls/CHoverButton.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "controls/PrintDialogs.h"
#include "db/BookDatabase.h"
#include "db/BookSchema.h"
#include "db/Dialect.h"
#include "db/PasswordHash.h"
#include "db/ServerBook.h"
#include "mainwnd/CLedgerDlg.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <csignal>
#include <limits>

namespace
{
// `path` is a book file, or "server:<database>" for a database of the test server. A server database
// keeps its one connection open for the fixture's life (opening one costs a server process).
QVariantList runOnBook(const QString& path, const QString& sql, const QVariantList& values, int wantRows)
{
    // A "server:" prefix (7 characters, hence mid(7)) selects PostgreSQL, and the rest names both
    // the database and, after "fixture-", the cached connection: "server:fixture_123_1" uses
    // connection "fixture-fixture_123_1".
    const bool server = path.startsWith(QStringLiteral("server:"));
    const QString connectionName = server ? QStringLiteral("fixture-") + path.mid(7) : QStringLiteral("fixture");
    QVariantList result;
    {
        // Passing false looks the connection up without opening it. A file connection was removed
        // at the end of the previous call, so only a server connection can be found open here.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (!db.isOpen()) {
            db = QSqlDatabase::addDatabase(server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                           connectionName);
            if (server) {
                db.setHostName(testServer().host());
                db.setUserName(testServer().user());
                db.setDatabaseName(path.mid(7));
            } else {
                db.setDatabaseName(path);
            }
            // Any open failure aborts the test program, so a broken set-up cannot pass as a later
            // test failure.
            if (!db.open()) {
                qFatal("fixture cannot open %s", qPrintable(path));
            }
        }
        QSqlQuery query(db);
        // The statement text goes through Dialect::forEngine with this connection's engine before
        // it is prepared. Values bind by position in list order.
        query.prepare(Dialect::forEngine(sql, Dialect::engineOf(db)));
        for (const QVariant& v : values) {
            query.addBindValue(v);
        }
        if (!query.exec()) {
            qFatal("fixture statement failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        }
        // Reads at most wantRows values of column 0: exec() passes 0 and reads none, scalar()
        // passes 1, and texts() passes INT_MAX to read every row.
        while (result.size() < wantRows && query.next()) {
            result.append(query.value(0));
        }
        // The query must be released and the QSqlDatabase handle must leave the inner block before
        // removeDatabase. Otherwise Qt reports the connection as still in use.
        if (!server) {
            query = QSqlQuery();
            db.close();
        }
    }
    if (!server) {
        QSqlDatabase::removeDatabase(connectionName);
    }
    return result;
}
} // namespace

// The working directory changes first, so every relative path written below (DatabaseSet.ini,
// set.ini, data/) lands in the temporary directory. With withFiles false, only the test-mode
// switches are made.
LedgerFixture::LedgerFixture(bool withFiles)
    : m_previousDir(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
    AppState::instance().reset();
    MessageBox::enableTestMode(true);
    FileDialog::enableTestMode(true);
    PrintDialogs::enableTestMode(true);
    AutoBackupRunner::setSuppressedForTesting(true);
    PasswordHash::setCostForTesting(true);
    // A process exit the program asks for becomes a no-op, so the test keeps running past it.
    ProcessExit::setHandlerForTesting([](int) {});
    if (withFiles) {
        QDir().mkpath(QStringLiteral("data"));
        GbkText::writeLineFile(QStringLiteral("DatabaseSet.ini"), {"mervalo"});
        writeSetIni({"0", "admin", "3", "0", "0", "0"});
        // With KORVANE_TEST_ENGINE=server the book goes into a new server database instead of
        // data/mervalo.sto. The data folder and the ini files are written either way.
        if (onServer()) {
            makeServerBook();
        } else if (!BookSchema::createBookFile(file(QStringLiteral("data/mervalo.sto")))) {
            qFatal("fixture cannot create the book");
        }
    }
}

bool LedgerFixture::onServer()
{
    return qEnvironmentVariable("KORVANE_TEST_ENGINE") == QLatin1String("server");
}

void LedgerFixture::makeServerBook()
{
    QString error;
    if (!testServer().start(&error)) {
        qFatal("fixture cannot start the test server: %s", qPrintable(error));
    }
    // The process id plus a per-process counter keep databases apart across fixtures and across
    // test programs running side by side: the second fixture of process 4711 gets fixture_4711_2.
    static int made = 0;
    m_serverDatabase = QStringLiteral("fixture_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    {
        // freshDatabase registers a connection under the database's own name. The handle is closed
        // inside this block so that no copy remains when that connection is removed just after.
        QSqlDatabase db = testServer().freshDatabase(m_serverDatabase);
        if (!makeServerTables(db)
            || !runScript(
                db, QStringLiteral("insert into \"USER\" (userName, power, code) values ('admin', '管理员', '')"))) {
            qFatal("fixture cannot make the server book");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_serverDatabase);
    // The settings point the book mervalo at the new database on the running test server's host
    // and user, with port 5432.
    if (!ServerBook::write(
            QStringLiteral("mervalo"), {testServer().host(), 5432, m_serverDatabase, testServer().user()}, &error)) {
        qFatal("fixture cannot write the server book's settings: %s", qPrintable(error));
    }
}

// A file book becomes unreachable by deleting its file; a server book by rewriting its settings to
// name fixture_gone, a database this fixture never creates.
bool LedgerFixture::makeBookUnreachable()
{
    if (m_serverDatabase.isEmpty()) {
        return QFile::remove(file(QStringLiteral("data/mervalo.sto")));
    }
    // The settings now name a database the server does not have.
    QString error;
    const bool written
        = ServerBook::write(QStringLiteral("mervalo"),
                            {testServer().host(), 5432, QStringLiteral("fixture_gone"), testServer().user()},
                            &error);
    // A data source already registered for mervalo is registered again after the rewrite; an
    // unregistered one is left alone. The result reports only whether the settings were written.
    if (isBookDataSourceRegistered(QStringLiteral("mervalo"))) {
        RegisterBookDataSource(QStringLiteral("mervalo"), false);
    }
    return written;
}

// Only mervalo on a server fixture becomes "server:<database>". Every other name, and every book
// of a file fixture, maps to data/<book>.sto in the fixture directory.
QString LedgerFixture::bookLocation(const QString& book) const
{
    if (!m_serverDatabase.isEmpty() && book == QLatin1String("mervalo")) {
        return QStringLiteral("server:") + m_serverDatabase;
    }
    return file(QStringLiteral("data/%1.sto").arg(book));
}

LedgerFixture::~LedgerFixture()
{
    // Both the current book's and mervalo's data sources are unregistered before the server
    // database is dropped.
    UnregisterBookDataSource(AppState::instance().m_strBookName);
    UnregisterBookDataSource(QStringLiteral("mervalo"));
    if (!m_serverDatabase.isEmpty()) {
        // Removes runOnBook's cached connection for this database, so no open handle outlives the
        // dropped database.
        QSqlDatabase::removeDatabase(QStringLiteral("fixture-") + m_serverDatabase);
        testServer().dropDatabase(m_serverDatabase);
    }
    AppState::instance().reset();
    // Empty values clear a clock a test fixed and the no-op exit handler the constructor set. The
    // working directory is restored last.
    Clock::setNowForTesting(QDateTime());
    ProcessExit::setHandlerForTesting({});
    QDir::setCurrent(m_previousDir);
}

QString LedgerFixture::file(const QString& relative) const
{
    return m_dir.filePath(relative);
}

void LedgerFixture::exec(const QString& sql, const QVariantList& values, const QString& book)
{
    runOnBook(bookLocation(book), sql, values, 0);
}

QVariant LedgerFixture::scalar(const QString& sql, const QVariantList& values, const QString& book)
{
    return runOnBook(bookLocation(book), sql, values, 1).value(0);
}

QStringList LedgerFixture::texts(const QString& sql, const QVariantList& values, const QString& book)
{
    QStringList result;
    // INT_MAX as the row limit makes runOnBook read every row.
    for (const QVariant& value : runOnBook(bookLocation(book), sql, values, std::numeric_limits<int>::max())) {
        result.append(value.toString());
    }
    return result;
}

// Builds one text per row from every column cast to text, with NULL shown as <null> and cells
// joined by '|', so a row (1, NULL, 'x') reads 1|<null>|x. Catalogue tables are ordered by items
// and others by id, so equal contents give equal strings.
QString LedgerFixture::bookContents(const QString& book)
{
    QStringList all;
    for (const QString& table : BookSchema::tableNames()) {
        // USER is a reserved word in SQL, so the table name must be quoted.
        const QString name = table == QLatin1String("USER") ? QStringLiteral("\"USER\"") : table;
        QStringList cells;
        for (const QString& column : BookSchema::columns(table)) {
            cells.append(QStringLiteral("coalesce(cast(\"%1\" as text), '<null>')").arg(column));
        }
        const QString order
            = BookSchema::catalogueTables().contains(table) ? QStringLiteral("items") : QStringLiteral("id");
        // A header line before each table's rows keeps a row from passing as another table's in a
        // comparison.
        all.append(table + QLatin1Char(':'));
        all += texts(
            QStringLiteral("select %1 from %2 order by %3").arg(cells.join(QStringLiteral(" || '|' || ")), name, order),
            {},
            book);
    }
    return all.join(QLatin1Char('\n'));
}

// Unlike runOnBook, this function leaves the connection registered. The caller owns connectionName
// and must close and remove it. An open failure aborts the test program.
QSqlDatabase LedgerFixture::openBook(const QString& connectionName)
{
    QSqlDatabase db;
    if (m_serverDatabase.isEmpty()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(file(QStringLiteral("data/mervalo.sto")));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(testServer().host());
        db.setUserName(testServer().user());
        db.setDatabaseName(m_serverDatabase);
    }
    if (!db.open()) {
        qFatal("fixture cannot open the book: %s", qPrintable(db.lastError().text()));
    }
    return db;
}

void LedgerFixture::addUser(const QString& name, const QString& role, const QString& password)
{
    // The password is stored hashed by PasswordHash::hash in the code column, and the role in
    // power.
    exec(QStringLiteral("insert into \"USER\" (userName, power, code) values (?, ?, ?)"),
         {name, role, PasswordHash::hash(password)});
}

void LedgerFixture::addRecord(bool purchase,
                              const QString& date,
                              const QString& name,
                              double number,
                              double money,
                              const QString& paid,
                              const QString& unitPrice)
{
    // A purchase goes to BUY_IN and a sale to SALE_OUT, always by user admin with an empty person
    // and remark.
    exec(QStringLiteral("insert into %1 (\"date\", name, number, money, paid, person, remark, \"user\", standby) "
                        "values (?, ?, ?, ?, ?, '', '', 'admin', ?)")
             .arg(purchase ? QStringLiteral("BUY_IN") : QStringLiteral("SALE_OUT")),
         {date,
          name,
          number,
          money,
          paid,
          unitPrice.isNull() ? QString::number(number == 0 ? 0 : money / number, 'f', 2) : unitPrice});
}

void LedgerFixture::makeBookFile(const QString& fileName)
{
    // The name is relative to data/ in the fixture directory. A failed creation aborts the test
    // program.
    if (!BookSchema::createBookFile(file(QStringLiteral("data/") + fileName))) {
        qFatal("fixture cannot create %s", qPrintable(fileName));
    }
}

void LedgerFixture::writeSetIni(const QList<QByteArray>& lines)
{
    // Written into the current directory, which the constructor set to the fixture's own.
    GbkText::writeLineFile(QStringLiteral("set.ini"), lines);
}

// Only the soft limit changes and the hard limit is kept, so the destructor can raise the limit
// back. SIGXFSZ stays ignored for the rest of the process.
FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // Without this the kernel ends the process with SIGXFSZ instead of failing the write.
    std::signal(SIGXFSZ, SIG_IGN);
    // The previous limits are saved before any change, so the destructor restores them exactly.
    getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limit = m_previous;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        qFatal("cannot limit file sizes");
    }
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_previous);
}

bool logIn(CLedgerDlg& window, const QString& user, const QString& password)
{
    // The login panel of a guarded server book takes a typed name.
    if (window.m_userCombo->isEditable()) {
        window.m_userCombo->setEditText(user);
    } else {
        // findText returns -1 for a user not in the list, which leaves no user selected.
        window.m_userCombo->setCurrentIndex(window.m_userCombo->findText(user));
    }
    window.m_passwordEdit->setText(password);
    QTest::mouseClick(window.m_loginButton, Qt::LeftButton);
    // Reads m_bLoggedIn right after the click, so only a login finished within the click counts.
    return window.m_bLoggedIn;
}

QList<MessageBox::Shown> click(QAbstractButton* button)
{
    // The first takeShown discards messages left from earlier steps, so the result holds only what
    // this click showed.
    MessageBox::takeShown();
    QTest::mouseClick(button, Qt::LeftButton);
    return MessageBox::takeShown();
}

OpenedBook::OpenedBook()
    : m_connection(std::make_unique<BookConnection>())
{
    // Registers mervalo and opens it through the program's own OpenBookDatabase. Either failing
    // aborts with the connection's last error.
    if (RegisterBookDataSource(QStringLiteral("mervalo"), true) != DataSourceResult::Registered
        || !OpenBookDatabase(m_connection.get(), QStringLiteral("mervalo"))) {
        qFatal("book does not open: %s", qPrintable(m_connection->lastError()));
    }
    db = m_connection->database();
}

OpenedBook::~OpenedBook()
{
    // db is emptied first, so no copy of the handle is in use while the connection closes and the
    // data source is unregistered.
    db = QSqlDatabase();
    m_connection->close();
    UnregisterBookDataSource(QStringLiteral("mervalo"));
}
