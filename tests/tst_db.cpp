/*
 * Exercises the book database layer end to end: the table layout, registering and opening book
 * files, the checks that refuse foreign or damaged files, the Chinese error texts, the list and
 * total statements, date ranges, password hashes, the row cursor and the sample book generator.
 * Each test builds a LedgerFixture, which provides a data/mervalo.sto template and helpers to add
 * records and run SQL. Most tests then call RegisterBookDataSource before OpenBookDatabase, and
 * several unregister the name again at the end. Two helpers in an anonymous namespace turn query
 * results into strings so expectations can be written as plain string lists.
 */
#include "LedgerFixture.h"
#include "SampleBook.h"
#include "config/Numbers.h"
#include "db/BookDatabase.h"
#include "db/BookPaths.h"
#include "db/BookSchema.h"
#include "db/DateText.h"
#include "db/ListStatements.h"
#include "db/PasswordHash.h"
#include "db/RecordStatements.h"
#include "db/RecordTotals.h"
#include "db/RowCursor.h"
#include "state/AppState.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace
{
// Runs a statement through runQuery and returns every row as strings. If the statement fails it
// returns one row holding "ERROR", so an expected empty list cannot pass by accident.
QList<QStringList> rowsOf(const QSqlDatabase& db, const ListQuery& statement)
{
    QSqlQuery query;
    if (!runQuery(db, statement, &query)) {
        return {{QStringLiteral("ERROR")}};
    }
    QList<QStringList> rows;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant v = query.value(i);
            // Nulls become "NULL" and doubles are printed with two decimals, so 2.5 reads "2.50".
            // Integers go through toString, so an integer 0 reads "0" and a real 0 reads "0.00";
            // the stock test relies on that difference.
            row.append(v.isNull()                        ? QStringLiteral("NULL")
                       : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2)
                                                         : v.toString());
        }
        rows.append(row);
    }
    return rows;
}

// Returns a table's column names in their declared order. The name is double-quoted so USER, an
// SQL keyword, can be read like the other tables. "limit 0" fetches no rows, but the record still
// describes the columns. If exec fails, the record is empty and so is the list.
QStringList columnsOf(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("select * from \"%1\" limit 0").arg(table));
    QStringList names;
    for (int i = 0; i < query.record().count(); ++i) {
        names.append(query.record().fieldName(i));
    }
    return names;
}
} // namespace

// QTest runs each private slot as a test case. A slot ending in _data supplies the rows for the
// slot of the same name without that suffix, which then runs once per row.
class TestDb : public QObject
{
    Q_OBJECT
private slots:
    void schemaColumnsInOrder();
    void templateHoldsOnlyAdmin();
    void countersNeverReuseNumbers();
    void registrationAndMissingFile();
    void deadJournalClearedOnOpen();
    void openFailsForMissingOrForeignFile();
    void foreignFilesRefusedUnchanged_data();
    void foreignFilesRefusedUnchanged();
    void replacedBookCheckedAgain();
    void engineFailuresExplainedInChinese();
    void unsafeBookNames_data();
    void unsafeBookNames();
    void boundValuesKeepQuotesAndPercent();
    void displayRanges_data();
    void displayRanges();
    void lastMonthOnMissingDay();
    void stockAndProfitNullRules();
    void stockHidesZeroAndNegative();
    void groupingUsesCoveringIndex();
    void passwordHashes();
    void recordSumsRoundLikeTheList();
    void rowCursorReadsAndReportsErrors();
    void sampleBookIsRepeatableAndVaried();
};

// Compares every table's columns and their order against the layout the rest of the code reads by
// position.
void TestDb::schemaColumnsInOrder()
{
    LedgerFixture fixture;
    QVERIFY(RegisterBookDataSource(QStringLiteral("mervalo"), true) == DataSourceResult::Registered);
    BookConnection connection;
    QVERIFY(OpenBookDatabase(&connection));
    const QSqlDatabase db = connection.database();
    const QStringList records
        = {"id", "date", "name", "number", "money", "paid", "person", "remark", "user", "standby"};
    QCOMPARE(columnsOf(db, QStringLiteral("BUY_IN")), records);
    QCOMPARE(columnsOf(db, QStringLiteral("SALE_OUT")), records);
    QCOMPARE(columnsOf(db, QStringLiteral("ADDRESS")),
             QStringList({"id",
                          "items",
                          "name",
                          "sex",
                          "company",
                          "mobilephone",
                          "telephone",
                          "QQ",
                          "E_mail",
                          "address",
                          "other",
                          "remark"}));
    for (const char* table : {"ADDRESS_ITEMS", "GOODS_ITEMS", "REMARK_ITEMS"}) {
        QCOMPARE(columnsOf(db, QString::fromLatin1(table)), QStringList({"items"}));
    }
    // mid(1) skips table2's first column, so only its name goes unchecked.
    QCOMPARE(columnsOf(db, QStringLiteral("table2")).mid(1), QStringList({"row1", "row2", "row3", "row4"}));
    QCOMPARE(columnsOf(db, QStringLiteral("USER")), QStringList({"id", "userName", "power", "code"}));
}

void TestDb::templateHoldsOnlyAdmin()
{
    LedgerFixture fixture;
    // Every table in the schema list must be empty except USER, which holds exactly one row.
    for (const QString& table : BookSchema::tableNames()) {
        const int expected = table == QLatin1String("USER") ? 1 : 0;
        QCOMPARE(fixture.scalar(QStringLiteral("select count(*) from \"%1\"").arg(table)).toInt(), expected);
    }
    // Joining the fields with '|' checks them in one comparison. typeof(code) being text shows the
    // empty admin code is stored as an empty string, not NULL.
    QCOMPARE(fixture
                 .scalar(QStringLiteral("select userName || '|' || power || '|' || code || '|' || typeof(code) "
                                        "from \"USER\""))
                 .toString(),
             QStringLiteral("admin|管理员||text"));
    // The template is never overwritten.
    QVERIFY(!BookSchema::createBookFile(fixture.file(QStringLiteral("data/mervalo.sto"))));
}

// Checks that ids come from a counter that deletion does not rewind.
void TestDb::countersNeverReuseNumbers()
{
    LedgerFixture fixture;
    fixture.addRecord(true, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("可乐"), 1, 2);
    fixture.addRecord(true, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("可乐"), 1, 2);
    fixture.exec(QStringLiteral("delete from BUY_IN where id = 2"));
    fixture.addRecord(true, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("可乐"), 1, 2);
    // After ids 1 and 2 exist and 2 is deleted, a counter based only on the current largest id
    // would hand out 2 again, and max(id) would then be 2. The expected 3 shows the number was not
    // reused.
    QCOMPARE(fixture.scalar(QStringLiteral("select max(id) from BUY_IN")).toInt(), 3);
    // A user inserted without an id numbers itself.
    fixture.exec(QStringLiteral("insert into \"USER\" (userName, power, code) values ('x', '销售员', '')"));
    // The template's admin already holds id 1, so the new user gets 2.
    QCOMPARE(fixture.scalar(QStringLiteral("select id from \"USER\" where userName = 'x'")).toInt(), 2);
}

void TestDb::registrationAndMissingFile()
{
    LedgerFixture fixture;
    // The fixture starts with no book registered.
    QVERIFY(!isBookDataSourceRegistered(QStringLiteral("mervalo")));
    QVERIFY(RegisterBookDataSource(QStringLiteral("mervalo"), true) == DataSourceResult::Registered);
    QVERIFY(isBookDataSourceRegistered(QStringLiteral("mervalo")));
    UnregisterBookDataSource(QStringLiteral("mervalo"));
    QVERIFY(!isBookDataSourceRegistered(QStringLiteral("mervalo")));

    // With the existence check on, a name with no file behind it is refused and left unregistered.
    QCOMPARE(RegisterBookDataSource(QStringLiteral("nobook"), true), DataSourceResult::BookFileMissing);
    QVERIFY(!isBookDataSourceRegistered(QStringLiteral("nobook")));
    // Without the check the name is registered, but opening it fails and creates no file.
    QCOMPARE(RegisterBookDataSource(QStringLiteral("nobook"), false), DataSourceResult::Registered);
    BookConnection connection;
    QVERIFY(!OpenBookDatabase(&connection, QStringLiteral("nobook")));
    // Opening must not create an empty database file as a side effect.
    QVERIFY(!QFile::exists(QStringLiteral("data/nobook.sto")));
    UnregisterBookDataSource(QStringLiteral("nobook"));
}

// A journal with a zeroed header (a write cut short before it held anything) is cleared by the next open;
// a book opened by another connection in the middle of a write keeps its journal.
void TestDb::deadJournalClearedOnOpen()
{
    LedgerFixture fixture;
    QFile journal("data/mervalo.sto-journal");
    QVERIFY(journal.open(QIODevice::WriteOnly));
    // 512 zero bytes take the place of a journal whose header was never written.
    journal.write(QByteArray(512, '\0'));
    journal.close();
    QVERIFY(RegisterBookDataSource(QStringLiteral("mervalo"), true) == DataSourceResult::Registered);
    {
        BookConnection connection;
        QVERIFY(OpenBookDatabase(&connection, QStringLiteral("mervalo")));
        // After a successful open, the zeroed journal is gone.
        QVERIFY(!journal.exists());
    }
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        writer.setDatabaseName(QStringLiteral("data/mervalo.sto"));
        QVERIFY(writer.open());
        // The open transaction and the insert make the engine write a real journal, which must
        // survive the next open.
        QVERIFY(writer.transaction());
        QSqlQuery query(writer);
        QVERIFY(query.exec(QStringLiteral("insert into ADDRESS_ITEMS (items) values ('x')")));
        QVERIFY(journal.exists());
        // A busy timeout of 0 keeps the second open from waiting on the writer's lock. Its result
        // is ignored because it may fail while the book is busy; only the journal matters here.
        setBookBusyTimeout(0);
        BookConnection connection;
        OpenBookDatabase(&connection, QStringLiteral("mervalo"));
        QVERIFY(journal.exists());
        // Restores the 5000 ms timeout, so tests that run later do not inherit 0.
        setBookBusyTimeout(5000);
        // The query is finished before the rollback so no statement stays active on the writer
        // connection.
        query.finish();
        QVERIFY(writer.rollback());
        writer.close();
    }
    // This runs after the block ends, once the QSqlDatabase handle for "writer" has been
    // destroyed. Removing a connection whose handle is still alive makes Qt warn that it is in
    // use.
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    UnregisterBookDataSource(QStringLiteral("mervalo"));
}

void TestDb::openFailsForMissingOrForeignFile()
{
    LedgerFixture fixture;
    BookConnection connection;
    // Without a name, OpenBookDatabase opens the default book, which has not been registered yet.
    QVERIFY2(!OpenBookDatabase(&connection), "an unregistered book must not open");
    QFile junk(QStringLiteral("data/junk.sto"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of 'j' are a file that exists but is not a database. Registration only looks for
    // the file, so it succeeds; the open must fail and leave the connection closed.
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    QCOMPARE(RegisterBookDataSource(QStringLiteral("junk"), true), DataSourceResult::Registered);
    QVERIFY(!OpenBookDatabase(&connection, QStringLiteral("junk")));
    QVERIFY(!connection.isOpen());
    UnregisterBookDataSource(QStringLiteral("junk"));
}

namespace
{
// Returns an empty array when the file cannot be read.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes data/<name>.sto from the schema, then runs `change` on it.
void makeAlteredBook(LedgerFixture& fixture, const QString& name, const QStringList& change)
{
    // createBookFile refuses a path that already exists, as the template test shows, so the name
    // must not be in use yet.
    QVERIFY(BookSchema::createBookFile(fixture.file("data/" + name + ".sto")));
    for (const QString& sql : change) {
        // The third argument sends the statement to the named book instead of the default one.
        fixture.exec(sql, {}, name);
    }
}
} // namespace

// Each row pairs a way of spoiling a book with a piece of text the refusal message must contain.
void TestDb::foreignFilesRefusedUnchanged_data()
{
    QTest::addColumn<QStringList>("change"); // empty: a text file instead of a database
    QTest::addColumn<QString>("detail");
    QTest::newRow("text file") << QStringList() << "file is not a database";
    // Same columns, but name and date swap places. This must be refused, because columns are read
    // by position.
    QTest::newRow("columns reordered")
        << QStringList{"drop table BUY_IN",
                       "create table BUY_IN (id integer primary key, name text, \"date\" text, number real, "
                       "money real, paid text, person text, remark text, \"user\" text, standby text)"}
        << "BUY_IN";
    QTest::newRow("table missing") << QStringList{"drop table ADDRESS"} << "缺少数据表 ADDRESS";
    QTest::newRow("column missing") << QStringList{"alter table table2 drop column row4"} << "table2";
}

void TestDb::foreignFilesRefusedUnchanged()
{
    QFETCH(QStringList, change);
    QFETCH(QString, detail);
    LedgerFixture fixture;
    // An empty change list means a plain text file is written in place of a database.
    if (change.isEmpty()) {
        QFile text(fixture.file("data/other.sto"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // The QFile goes out of scope at the end of this branch, which flushes and closes it
        // before the bytes are read below.
        text.write("进货\t可乐\t12\r\n" + QByteArray(4096, 'j'));
    } else {
        makeAlteredBook(fixture, "other", change);
    }
    // Taking a byte snapshot before the open proves the refused open wrote nothing into the file.
    const QByteArray before = fileBytes(fixture.file("data/other.sto"));
    QCOMPARE(RegisterBookDataSource("other", true), DataSourceResult::Registered);
    BookConnection connection;
    QVERIFY(!OpenBookDatabase(&connection, "other"));
    QVERIFY(!connection.isOpen());
    // Every refusal starts with the same sentence naming the file; the row's detail then has to
    // appear later in the message.
    QVERIFY2(connection.lastError().startsWith("文件“data/other.sto”不是本程序的帐本"),
             qPrintable(connection.lastError()));
    QVERIFY2(connection.lastError().contains(detail), qPrintable(connection.lastError()));
    QCOMPARE(fileBytes(fixture.file("data/other.sto")), before);
    UnregisterBookDataSource("other");
}

void TestDb::replacedBookCheckedAgain()
{
    LedgerFixture fixture;
    QVERIFY(RegisterBookDataSource("mervalo", true) == DataSourceResult::Registered);
    BookConnection connection;
    QVERIFY(OpenBookDatabase(&connection));
    // The book has been checked and opened once, then closed before its file is swapped.
    connection.close();
    // A foreign file renamed over a book that opened before must not pass on the earlier check.
    makeAlteredBook(fixture, "other", {"drop table REMARK_ITEMS"});
    QVERIFY(QFile::remove(fixture.file("data/mervalo.sto")));
    QVERIFY(QFile::rename(fixture.file("data/other.sto"), fixture.file("data/mervalo.sto")));
    // The earlier success must not be remembered for this name, so the replaced file is checked
    // again and its missing table is reported.
    QVERIFY(!OpenBookDatabase(&connection));
    QVERIFY(connection.lastError().contains("REMARK_ITEMS"));
    UnregisterBookDataSource("mervalo");
}

void TestDb::engineFailuresExplainedInChinese()
{
    LedgerFixture fixture;
    // A 50 ms busy timeout makes the locked case below fail quickly instead of waiting; the
    // default 5000 is restored at the end.
    setBookBusyTimeout(50);
    QVERIFY(RegisterBookDataSource("mervalo", true) == DataSourceResult::Registered);
    {
        // A full disk, as the engine reports it when the file may not grow.
        BookConnection connection;
        QVERIFY(OpenBookDatabase(&connection));
        // execStatement returns an empty string on success and an error text otherwise.
        // max_page_count = 1 keeps the file from growing.
        QVERIFY(execStatement(connection.database(), {"PRAGMA max_page_count = 1", {}}).isEmpty());
        QString error;
        // Keeps inserting 500-character rows, at most 200 times, until the page limit makes an
        // insert fail.
        for (int i = 0; i < 200 && error.isEmpty(); ++i) {
            error = execStatement(connection.database(),
                                  {"insert into REMARK_ITEMS (items) values (?)", {QString(500, QChar(u'备'))}});
        }
        QVERIFY2(error.startsWith("磁盘空间已满"), qPrintable(error));
        // The message begins with a Chinese explanation and then carries the engine's own text
        // after "详细信息：", which for this failure contains "full".
        QVERIFY2(error.contains("详细信息：") && error.contains("full"), qPrintable(error));
    }
    {
        // Another program holds the book.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-program");
        other.setDatabaseName(fixture.file("data/mervalo.sto"));
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // An exclusive transaction keeps every other connection from both reading and writing the
        // book.
        QVERIFY(lock.exec("begin exclusive"));
        BookConnection connection;
        // Depending on when the lock is met, either the open itself or the first statement fails.
        // Both paths must give the same explanation.
        if (OpenBookDatabase(&connection)) {
            const QString error = execStatement(connection.database(), {"delete from REMARK_ITEMS", {}});
            QVERIFY2(error.startsWith("帐本正被另一个程序使用"), qPrintable(error));
        } else {
            QVERIFY2(connection.lastError().startsWith("帐本正被另一个程序使用"), qPrintable(connection.lastError()));
        }
        lock.exec("rollback");
        lock.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase("other-program");
    // No English fallback when there is no book at all.
    RowCursor closed(QSqlDatabase(), {"select 1", {}});
    QVERIFY(closed.lastError().startsWith("帐本没有打开"));
    UnregisterBookDataSource("mervalo");
    setBookBusyTimeout(5000);
}

void TestDb::unsafeBookNames_data()
{
    // Each row gives a name and whether BookPaths::isSafeBookName must accept it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "mervalo" << true;
    QTest::newRow("chinese") << "示例帐本" << true;
    QTest::newRow("dots inside") << "a.b" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dotdot") << ".." << false;
    QTest::newRow("slash") << "../set" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("newline") << "a\nb" << false;
    QTest::newRow("nul") << QString(QChar(0)) << false;
    // "<name>.sto" must fit in a file name of 255 bytes.
    QTest::newRow("251 bytes") << QString(251, QChar(u'a')) << true;
    QTest::newRow("252 bytes") << QString(252, QChar(u'a')) << false;
    // Each of these characters takes 3 bytes in UTF-8. 83 of them are 249 bytes, 253 with ".sto",
    // which fits; 84 are 252 bytes, 256 with ".sto", which does not.
    QTest::newRow("83 chinese (249 bytes)") << QString(83, QChar(u'帐')) << true;
    QTest::newRow("84 chinese (252 bytes)") << QString(84, QChar(u'帐')) << false;
    QTest::newRow("10 MB") << QString(10 * 1024 * 1024, QChar(u'x')) << false;
}

void TestDb::unsafeBookNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    LedgerFixture fixture;
    QCOMPARE(BookPaths::isSafeBookName(name), safe);
    if (!safe) {
        // Without the file check, an unsafe name is refused as UnsafeName. With the check on, the
        // result is BookFileMissing. Either way the name must not end up registered.
        QVERIFY(RegisterBookDataSource(name, false) == DataSourceResult::UnsafeName);
        QVERIFY(RegisterBookDataSource(name, true) == DataSourceResult::BookFileMissing);
        QVERIFY(!isBookDataSourceRegistered(name));
    }
}

void TestDb::boundValuesKeepQuotesAndPercent()
{
    LedgerFixture fixture;
    // The name holds quotes, a percent sign, a statement terminator and a comment marker. It can
    // only come back unchanged if it was bound as a value and not pasted into the SQL.
    const QString tricky = QStringLiteral("O'Brien's 100% \"可乐\"'); drop table BUY_IN; --");
    fixture.addRecord(true, QStringLiteral("2026-03-01 08:00:00"), tricky, 2, 5);
    QVERIFY(RegisterBookDataSource(QStringLiteral("mervalo"), true) == DataSourceResult::Registered);
    BookConnection connection;
    QVERIFY(OpenBookDatabase(&connection));
    const QList<QStringList> rows = rowsOf(connection.database(), ListStatements::stockList(false));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().first(), tricky);
    // A name shaped like an SQL condition must match no user at all, not every user.
    QCOMPARE(rowsOf(connection.database(), UserStatements::userByName(QStringLiteral("x' or '1'='1"))).size(), 0);
}

void TestDb::displayRanges_data()
{
    QTest::addColumn<int>("range");
    // The names are the expected records in date order, for a fixed now of 2026-03-15 14:30:00.
    QTest::addColumn<QStringList>("names");
    // Now is 2026-03-15 14:30:00; the previous month has 28 days, so a month ago is 2026-02-15 00:00:00.
    QTest::newRow("today") << int(RangeToday) << QStringList{"today-early", "today-late"};
    // There are fewer than 20 records, so the latest 20 are all six.
    QTest::newRow("latest 20") << int(RangeLatest20)
                               << QStringList{"jan", "feb-start", "feb-mid", "today-early", "today-late", "future"};
    // feb-mid lies exactly on the month-ago boundary and is included. today-late, at 23:59:59, is
    // after now and is left out.
    QTest::newRow("within a month") << int(RangeWithinMonth) << QStringList{"feb-mid", "today-early"};
    QTest::newRow("last month") << int(RangeLastMonth) << QStringList{"feb-start", "feb-mid"};
    // This month takes every record dated in March, including today-late and future, which are
    // after now.
    QTest::newRow("this month") << int(RangeThisMonth) << QStringList{"today-early", "today-late", "future"};
    QTest::newRow("all") << int(RangeAll)
                         << QStringList{"jan", "feb-start", "feb-mid", "today-early", "today-late", "future"};
}

void TestDb::displayRanges()
{
    QFETCH(int, range);
    QFETCH(QStringList, names);
    LedgerFixture fixture;
    // Inserted out of date order: the lists order by date.
    fixture.addRecord(true, QStringLiteral("2026-03-15 23:59:59"), QStringLiteral("today-late"), 1, 1);
    fixture.addRecord(true, QStringLiteral("2026-01-31 12:00:00"), QStringLiteral("jan"), 1, 1);
    fixture.addRecord(true, QStringLiteral("2026-02-01 00:00:00"), QStringLiteral("feb-start"), 1, 1);
    fixture.addRecord(true, QStringLiteral("2026-02-15 00:00:00"), QStringLiteral("feb-mid"), 1, 1);
    fixture.addRecord(true, QStringLiteral("2026-03-15 00:00:01"), QStringLiteral("today-early"), 1, 1);
    fixture.addRecord(true, QStringLiteral("2026-03-20 09:00:00"), QStringLiteral("future"), 1, 1);

    // A fixed now keeps every expectation independent of the clock.
    const DisplayDates dates = DisplayDates::from(QDateTime(QDate(2026, 3, 15), QTime(14, 30, 0)));
    // The now text carries its fields without zero padding. The month-ago text has the time fixed
    // at 00:00:00. The last-month text keeps now's time on the same day one month earlier.
    QCOMPARE(dates.nowText(), QStringLiteral("2026-3-15 14:30:0"));
    QCOMPARE(dates.monthAgoText(), QStringLiteral("2026-2-15 00:00:00"));
    QCOMPARE(dates.lastMonthText(), QStringLiteral("2026-2-15 14:30:0"));

    QVERIFY(RegisterBookDataSource(QStringLiteral("mervalo"), true) == DataSourceResult::Registered);
    BookConnection connection;
    QVERIFY(OpenBookDatabase(&connection));
    for (RecordTable table : {RecordTable::Purchases, RecordTable::Sales}) {
        if (table == RecordTable::Sales) {
            // Copying every purchase into SALE_OUT lets the sales list be checked against the same
            // expectations.
            fixture.exec(QStringLiteral("insert into SALE_OUT select * from BUY_IN"));
        }
        QStringList got;
        for (const QStringList& row : rowsOf(connection.database(), ListStatements::recordList(table, range, dates))) {
            // The third column of a record row holds the name.
            got.append(row.value(2));
        }
        QCOMPARE(got, names);
    }
}

void TestDb::lastMonthOnMissingDay()
{
    // 31 March: February has no 31st, its last day stands in; 31 January goes back to December.
    QCOMPARE(DisplayDates::from(QDateTime(QDate(2026, 3, 31), QTime(9, 5, 7))).lastMonthText(),
             QStringLiteral("2026-2-28 9:5:7"));
    QCOMPARE(DisplayDates::from(QDateTime(QDate(2026, 1, 31), QTime(0, 0))).lastMonthText(),
             QStringLiteral("2025-12-31 0:0:0"));
    // A month ago on 1 March 2024 (leap year) is 29 days back; in 2026 it is 28.
    QCOMPARE(DisplayDates::from(QDateTime(QDate(2024, 3, 1), QTime(0, 0))).monthAgoText(),
             QStringLiteral("2024-2-1 00:00:00"));
    QCOMPARE(DisplayDates::from(QDateTime(QDate(2026, 3, 1), QTime(0, 0))).monthAgoText(),
             QStringLiteral("2026-2-1 00:00:00"));
    QCOMPARE(DisplayDates::from(QDateTime(QDate(2026, 5, 31), QTime(0, 0))).monthAgoText(),
             QStringLiteral("2026-5-1 00:00:00"));
}

void TestDb::stockAndProfitNullRules()
{
    LedgerFixture fixture;
    // 可乐: bought 10 for 25, sold 4 for 16. 雪碧: bought, never sold. 芬达: sold, never bought.
    // 赠品: bought with quantity 0 (average cost divides by 1).
    fixture.addRecord(true, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("可乐"), 6, 15);
    fixture.addRecord(true, QStringLiteral("2026-01-02 10:00:00"), QStringLiteral("可乐"), 4, 10);
    fixture.addRecord(false, QStringLiteral("2026-01-03 10:00:00"), QStringLiteral("可乐"), 4, 16);
    fixture.addRecord(true, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("雪碧"), 5, 10);
    fixture.addRecord(false, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("芬达"), 1, 3);
    fixture.addRecord(true, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("赠品"), 0, 7);
    fixture.addRecord(false, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("赠品"), 1, 2);
    QVERIFY(RegisterBookDataSource(QStringLiteral("mervalo"), true) == DataSourceResult::Registered);
    BookConnection connection;
    QVERIFY(OpenBookDatabase(&connection));

    // Stock rows are name, bought, sold, remaining and average cost. Rows are sorted because the
    // statement does not fix their order.
    QList<QStringList> stock = rowsOf(connection.database(), ListStatements::stockList(false));
    std::sort(stock.begin(), stock.end());
    // 可乐: bought 6+4=10 for 15+10=25, so the average is 25/10=2.50, and 10-4=6 remain. 赠品: the
    // quantity is 0, so 7 is divided by 1, giving 7.00, and 0-1=-1 remain. 雪碧 was never sold, so
    // the sold field is the integer "0". 芬达 was never bought and is not listed.
    QCOMPARE(stock,
             (QList<QStringList>{{"可乐", "10.00", "4.00", "6.00", "2.50"},
                                 {"赠品", "0.00", "1.00", "-1.00", "7.00"},
                                 {"雪碧", "5.00", "0", "5.00", "2.00"}}));

    // Profit rows are name, average cost, sold quantity, sales money, cost of the goods sold and
    // profit. Only products both bought and sold appear, so 雪碧 and 芬达 are missing.
    QList<QStringList> profit = rowsOf(connection.database(), ListStatements::profitList());
    std::sort(profit.begin(), profit.end());
    // 可乐: 4 sold at an average cost of 2.50 cost 10.00, and 16.00 - 10.00 = 6.00. 赠品: 1 sold at
    // 7.00 cost 7.00, and 2.00 - 7.00 = -5.00.
    QCOMPARE(profit,
             (QList<QStringList>{{"可乐", "2.50", "4.00", "16.00", "10.00", "6.00"},
                                 {"赠品", "7.00", "1.00", "2.00", "7.00", "-5.00"}}));
}

void TestDb::stockHidesZeroAndNegative()
{
    LedgerFixture fixture;
    // What remains in stock: a has 5-5=0, b has 1-3=-2, c has 0.5. Hiding removes the first two
    // and keeps the fractional one.
    fixture.addRecord(true, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("a"), 5, 10);
    fixture.addRecord(false, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("a"), 5, 10);
    fixture.addRecord(true, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("b"), 1, 10);
    fixture.addRecord(false, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("b"), 3, 10);
    fixture.addRecord(true, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("c"), 0.5, 1);
    QVERIFY(RegisterBookDataSource(QStringLiteral("mervalo"), true) == DataSourceResult::Registered);
    BookConnection connection;
    QVERIFY(OpenBookDatabase(&connection));
    const QList<QStringList> rows = rowsOf(connection.database(), ListStatements::stockList(true));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().first(), QStringLiteral("c"));
    QCOMPARE(rowsOf(connection.database(), ListStatements::stockList(false)).size(), 3);
}

void TestDb::groupingUsesCoveringIndex()
{
    LedgerFixture fixture;
    QVERIFY(RegisterBookDataSource(QStringLiteral("mervalo"), true) == DataSourceResult::Registered);
    BookConnection connection;
    QVERIFY(OpenBookDatabase(&connection));
    QString plan;
    // Collects the plan of each grouping statement. Column 3 of "explain query plan" holds the
    // readable detail.
    for (const ListQuery& statement :
         {ListStatements::stockList(false), ListStatements::profitList(), RecordStatements::stockBalance("a")}) {
        QSqlQuery query;
        QVERIFY(runQuery(
            connection.database(), {QStringLiteral("explain query plan ") + statement.sql, statement.values}, &query));
        while (query.next()) {
            plan += query.value(3).toString() + QLatin1Char('\n');
        }
    }
    QVERIFY2(plan.contains(QLatin1String("COVERING INDEX BUY_IN_name_number_money")), qPrintable(plan));
    QVERIFY2(plan.contains(QLatin1String("COVERING INDEX SALE_OUT_name_number_money")), qPrintable(plan));
    // The trailing newline matches only a bare "SCAN BUY_IN" line. A scan of BUY_IN that goes
    // through an index adds text after the table name and still passes.
    QVERIFY2(!plan.contains(QLatin1String("SCAN BUY_IN\n")), qPrintable(plan));
}

void TestDb::passwordHashes()
{
    // Switches PasswordHash to its testing cost before any hash is made.
    PasswordHash::setCostForTesting(true);
    const QString hash = PasswordHash::hash(QStringLiteral("密码123"));
    QVERIFY(PasswordHash::isHash(hash));
    QVERIFY(!hash.contains(QStringLiteral("密码123")));
    QVERIFY(PasswordHash::matches(hash, QStringLiteral("密码123")));
    QVERIFY(!PasswordHash::matches(hash, QStringLiteral("密码124")));
    // A real hash never matches an empty password.
    QVERIFY(!PasswordHash::matches(hash, QString()));
    // An empty password hashes to an empty string, and an empty stored code matches only empty
    // input. The template's admin relies on this.
    QCOMPARE(PasswordHash::hash(QString()), QString());
    QVERIFY(PasswordHash::matches(QString(), QString()));
    QVERIFY(!PasswordHash::matches(QString(), QStringLiteral("x")));
    // A plain-text code from an older book still matches exactly.
    QVERIFY(PasswordHash::matches(QStringLiteral("abc"), QStringLiteral("abc")));
    QVERIFY(!PasswordHash::matches(QStringLiteral("abc"), QStringLiteral("ABC")));
}

void TestDb::recordSumsRoundLikeTheList()
{
    LedgerFixture fixture;
    // Values as older books may hold them, with more than two decimals, halves and negatives.
    const QList<double> values = {1.004, 1.005, -1.005, 2.675, -0.015, 0.125, 1e6 + 0.005, 3};
    qint64 numberCents = 0;
    qint64 unpaidCents = 0;
    for (int i = 0; i < values.size(); ++i) {
        // Even positions are marked unpaid: 1.004, -1.005, -0.015 and 1e6 + 0.005.
        const bool unpaid = i % 2 == 0;
        fixture.addRecord(true, "2026-01-01 10:00:00", "a", values.at(i), values.at(i), unpaid ? "未付" : "已付");
        // The expected totals add each record after rounding it to whole cents with toWholeCents.
        // The statement's sums must therefore round record by record too, not round the total of
        // the raw doubles.
        numberCents += toWholeCents(values.at(i));
        unpaidCents += unpaid ? toWholeCents(values.at(i)) : 0;
    }
    QVERIFY(RegisterBookDataSource("mervalo", true) == DataSourceResult::Registered);
    BookConnection connection;
    QVERIFY(OpenBookDatabase(&connection));
    const ListQuery list
        = ListStatements::recordList(RecordTable::Purchases, RangeAll, DisplayDates::from(QDateTime()));
    RowCursor cursor(connection.database(), ListStatements::recordSums(list));
    QVERIFY(cursor.next());
    // Column 0 is the record count, 1 the quantity in cents, 2 the money in cents and 3 the unpaid
    // money in cents. Quantity and money match because every record used the same value for both.
    QCOMPARE(cursor.integer(0), qint64(values.size()));
    QCOMPARE(cursor.integer(1), numberCents);
    QCOMPARE(cursor.integer(2), numberCents);
    QCOMPARE(cursor.integer(3), unpaidCents);
    // The whole-cent formatter and the double formatter must print the same text for the same
    // amount.
    QCOMPARE(formatWholeCents(numberCents), formatCents(numberCents / 100.0));

    // One record's share: its cents, and whether a list statement selects it, read through the key.
    RecordShare share;
    // The last record added holds 3, so its share is 300 cents.
    const qint64 id = fixture.scalar("select max(id) from BUY_IN").toLongLong();
    QVERIFY(readRecordShare(connection.database(), RecordTable::Purchases, list, id, &share).isEmpty());
    QVERIFY(share.known && share.listKnown && share.inTable && share.inList);
    QCOMPARE(share.money, qint64(300));
    // Adding a date condition that no record meets keeps the record in the table but out of the
    // list.
    const ListQuery dated = {QString(list.sql).replace("order by", "where \"date\" > ? order by"), {"2027-01-01"}};
    QVERIFY(readRecordShare(connection.database(), RecordTable::Purchases, dated, id, &share).isEmpty());
    QVERIFY(share.inTable && !share.inList);
    // id + 1 was never inserted, so the record is known to be absent from both the table and the
    // list.
    QVERIFY(readRecordShare(connection.database(), RecordTable::Purchases, list, id + 1, &share).isEmpty());
    QVERIFY(share.known && !share.inTable && !share.inList);
    const ListQuery latest
        = ListStatements::recordList(RecordTable::Purchases, RangeLatest20, DisplayDates::from(QDateTime()));
    QVERIFY(readRecordShare(connection.database(), RecordTable::Purchases, latest, id, &share).isEmpty());
    QVERIFY(share.known && !share.listKnown); // a limited statement cannot answer for one record
    // Testing membership of one record, with or without a date range, must look it up through the
    // primary key and never scan the table.
    for (const ListQuery& statement :
         {ListStatements::listMember(list, id),
          ListStatements::listMember(ListStatements::recordList(RecordTable::Purchases,
                                                                RangeLastMonth,
                                                                DisplayDates::from(QDateTime::currentDateTime())),
                                     id)}) {
        QSqlQuery plan(connection.database());
        plan.prepare("explain query plan " + statement.sql);
        for (const QVariant& value : statement.values) {
            plan.addBindValue(value);
        }
        QVERIFY(plan.exec());
        QStringList steps;
        while (plan.next()) {
            steps.append(plan.value(3).toString());
        }
        QVERIFY2(steps.join('|').contains("INTEGER PRIMARY KEY") && !steps.join('|').contains("SCAN"),
                 qPrintable(steps.join('|')));
    }
}

void TestDb::rowCursorReadsAndReportsErrors()
{
    LedgerFixture fixture;
    // The name's quotes and percent sign check that the cursor binds values, as the list
    // statements do.
    fixture.addRecord(true, "2026-01-01 10:00:00", "可乐 'x' 100%", 2.5, 5);
    QVERIFY(RegisterBookDataSource("mervalo", true) == DataSourceResult::Registered);
    BookConnection connection;
    QVERIFY(OpenBookDatabase(&connection));
    RowCursor rows(connection.database(),
                   {"select name, number, id, person from BUY_IN where name = ?", {"可乐 'x' 100%"}});
    QVERIFY(rows.isValid());
    QVERIFY(rows.next());
    QCOMPARE(rows.text(0), QString("可乐 'x' 100%"));
    QCOMPARE(rows.number(1), 2.5);
    QCOMPARE(rows.integer(2), qint64(1));
    // person was never filled in for this record, and text() returns it as an empty string.
    QCOMPARE(rows.text(3), QString(""));
    QVERIFY(!rows.next());
    QVERIFY(rows.lastError().isEmpty());
    // A null string binds NULL, as Qt's own driver binds it.
    RowCursor nulls(connection.database(), {"select ? is null", {QString()}});
    QVERIFY(nulls.next());
    QCOMPARE(nulls.integer(0), qint64(1));
    // A statement that fails to prepare leaves the cursor invalid with the engine's message, which
    // names the missing table, and next() simply returns false.
    RowCursor broken(connection.database(), {"select x from nowhere", {}});
    QVERIFY(!broken.isValid());
    QVERIFY2(broken.lastError().contains("nowhere"), qPrintable(broken.lastError()));
    QVERIFY(!broken.next());
    // A cursor on no connection is invalid as well.
    RowCursor closed(QSqlDatabase(), {"select 1", {}});
    QVERIFY(!closed.isValid());
}

void TestDb::sampleBookIsRepeatableAndVaried()
{
    QTemporaryDir dir;
    SampleBookPlan plan;
    plan.purchases = 300;
    plan.sales = 500;
    plan.products = 30;
    plan.contacts = 12;
    plan.years = 2;
    plan.lastDay = QDate(2026, 6, 30);
    QStringList dumps;
    // Two books are generated from the same plan. Each file name doubles as its connection name.
    for (const QString name : {"/a.sto", "/b.sto"}) {
        QString error;
        QVERIFY2(SampleBook::generate(dir.path() + name, plan, &error), qPrintable(error));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(dir.path() + name);
            QVERIFY(db.open());
            QString dump;
            // Every record of both tables is dumped as text; the two dumps must be identical,
            // which shows generation is repeatable.
            for (const QStringList& row : rowsOf(db, {"select * from SALE_OUT union all select * from BUY_IN", {}})) {
                dump += row.join('|') + '\n';
            }
            dumps.append(dump);
            auto count = [&](const QString& sql) { return rowsOf(db, {sql, {}}).first().first().toInt(); };
            QCOMPARE(count("select count(*) from BUY_IN"), 300);
            QCOMPARE(count("select count(*) from SALE_OUT"), 500);
            QCOMPARE(count("select count(*) from GOODS_ITEMS"), 30);
            // table2 holds one row per product, as GOODS_ITEMS does.
            QCOMPARE(count("select count(*) from table2"), 30);
            QCOMPARE(count("select count(*) from ADDRESS"), 12);
            QCOMPARE(count("select count(*) from \"USER\""), 3);
            // At least one goods item contains "--", while records never do (checked below).
            QVERIFY(count("select count(*) from GOODS_ITEMS where items like '%--%'") > 0);
            QVERIFY(count("select count(*) from BUY_IN where number < 0")
                        + count("select count(*) from SALE_OUT where number < 0")
                    > 0);
            QVERIFY(count("select count(*) from SALE_OUT where paid = '未付'") > 0);
            // Two years ending on 2026-06-30 start on 2024-07-01, and no purchase may fall outside
            // that window.
            QCOMPARE(
                count("select count(*) from BUY_IN where \"date\" < '2024-07-01' or \"date\" > '2026-06-30 23:59:59'"),
                0);
            // Records name products as the list shows them, without a code.
            QCOMPARE(count("select count(*) from BUY_IN where name like '%--%'"), 0);
            // Believable: purchases only by users who may enter them, gifts free, prices that move and
            // margins that differ by product.
            QCOMPARE(count("select count(*) from BUY_IN where \"user\" = '李四'"), 0);
            QCOMPARE(count("select count(*) from SALE_OUT where remark = '赠品' and money <> 0"), 0);
            // At least one product is bought at more than three distinct standby values.
            QVERIFY(count("select max(n) from (select count(distinct standby) n from BUY_IN group by name)") > 3);
            // The ratio of each product's highest sale standby to its highest purchase standby,
            // taken as a whole percent, must take more than five distinct values across products.
            QVERIFY(count("select count(distinct cast(s.p * 100 / b.p as int)) from "
                          "(select name, max(cast(standby as real)) p from SALE_OUT group by name) s join "
                          "(select name, max(cast(standby as real)) p from BUY_IN group by name) b using (name)")
                    > 5);
            // In date order no sale takes a product below zero, and no two records share a moment.
            QCOMPARE(count("select count(*) from (select d from (select \"date\" d from BUY_IN union all "
                           "select \"date\" from SALE_OUT) group by d having count(*) > 1)"),
                     0);
            QHash<QString, double> stock;
            int belowZero = 0;
            // Replays every record in date order, with purchases (flag 1) before sales (flag 0) on
            // an equal date, and keeps a running stock per product.
            for (const QStringList& row : rowsOf(db,
                                                 {"select \"date\", name, number, 1 from BUY_IN union all "
                                                  "select \"date\", name, -number, 0 from SALE_OUT order by 1, 4 desc",
                                                  {}})) {
                stock[row.at(1)] += row.at(2).toDouble();
                // The -0.001 margin keeps float error in fractional quantities from counting as
                // going below zero.
                belowZero += stock[row.at(1)] < -0.001 ? 1 : 0;
            }
            QCOMPARE(belowZero, 0);
        }
        // Runs once the block has destroyed this connection's handle, so Qt can drop the
        // connection without a warning.
        QSqlDatabase::removeDatabase(name);
    }
    QCOMPARE(dumps.at(0), dumps.at(1));
}

// QTEST_GUILESS_MAIN builds a QCoreApplication and runs every test slot. The moc include is needed
// because this Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDb)
#include "tst_db.moc"
