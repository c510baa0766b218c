#include "LedgerFixture.h"
#include "TestServerCluster.h"
#include "app/CLedgerApp.h"
#include "books/BookFiles.h"
#include "books/CConnectServerBookDlg.h"
#include "books/COpenBookDlg.h"
#include "books/CUploadBookDlg.h"
#include "charts/ChartData.h"
#include "config/BookSetting.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/BookBackup.h"
#include "db/BookDatabase.h"
#include "db/BookSchema.h"
#include "db/BookTransfer.h"
#include "db/EngineError.h"
#include "db/ListQuery.h"
#include "db/ListStatements.h"
#include "db/PasswordHash.h"
#include "db/QueryStatements.h"
#include "db/ReceiptStatements.h"
#include "db/RecordStatements.h"
#include "db/RowCursor.h"
#include "db/ServerBook.h"
#include "db/ServerGuard.h"
#include "db/TermStatements.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "records/CPurchaseRecordDlg.h"
#include "state/AppState.h"
#include "users/CConfirmPasswordDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace
{
} // namespace

namespace
{
// Every row of a statement as the list fills read it, one text per row; numbers rounded to 6 decimals so
// that the engines' float formatting does not count.
QStringList rowsOf(const QSqlDatabase& db, const ListQuery& statement, QString* error)
{
    QStringList rows;
    RowCursor cursor(db, statement);
    if (!cursor.isValid()) {
        *error = cursor.lastError();
        return rows;
    }
    while (cursor.next()) {
        // The cursor does not tell its column count: sixteen columns cover every statement here (the
        // columns past the last read as empty on both engines).
        QStringList cells;
        for (int column = 0; column < 16; ++column) {
            const QString text = cursor.text(column);
            bool number = false;
            const double value = text.toDouble(&number);
            cells.append(number ? QString::number(value, 'f', 6) : text);
        }
        rows.append(cells.join('|'));
    }
    if (!cursor.lastError().isEmpty()) {
        *error = cursor.lastError();
    }
    return rows;
}

// A small shop: purchases and sales of products with codes, returns, unpaid records, mixed case.
QStringList shopData()
{
    QStringList statements;
    const char* names[] = {"可乐", "cola", "Cola", "雪碧", "米"};
    for (int i = 0; i < 60; ++i) {
        const QString name = names[i % 5];
        const double number = (i % 7 == 0 ? -1 : 1) * (1 + i % 9) * 0.5;
        const double money = number * (1.005 + (i % 11) * 1.37);
        const QString date = QString("2026-%1-%2 %3:15:00")
                                 .arg(1 + i % 12, 2, 10, QChar('0'))
                                 .arg(1 + i % 28, 2, 10, QChar('0'))
                                 .arg(8 + i % 12, 2, 10, QChar('0'));
        for (const char* table : {"BUY_IN", "SALE_OUT"}) {
            if (QString(table) == "SALE_OUT" && i % 3 == 0) {
                continue;
            }
            statements.append(QString("insert into %1 (\"date\", name, number, money, paid, person, remark, \"user\", "
                                      "standby) values ('%2', '%3', %4, %5, '%6', '%7', '%8', 'admin', '%9')")
                                  .arg(table, date, name)
                                  .arg(number, 0, 'g', 17)
                                  .arg(money, 0, 'g', 17)
                                  .arg(i % 4 == 0 ? "未付" : "已付", i % 2 ? "张三" : "李四", i % 5 ? "批发" : "")
                                  .arg(QString::number(1.5 + i % 3)));
        }
    }
    // What the engines could tell apart: empty dates and names, "%" and "\\" in names, letters beyond
    // ASCII in both cases, Chinese names whose code points and pinyin order differ.
    const char* odd[] = {"100%", "a\\b", "C:\\", "ＣＯＬＡ", "ｃｏｌａ", "ÉCLAIR", "éclair", "中", "阿", "吧"};
    int n = 0;
    for (const char* name : odd) {
        ++n;
        statements.append(QString("insert into BUY_IN (\"date\", name, number, money, paid, person, remark, \"user\", "
                                  "standby) values ('2026-05-%1 09:00:00', '%2', %3, %4, '已付', '', '', 'admin', '1')")
                              .arg(n, 2, 10, QChar('0'))
                              .arg(QString::fromUtf8(name))
                              .arg(n)
                              .arg(n * 1.5));
    }
    statements.append("insert into BUY_IN (\"date\", name, number, money, paid) values (null, '无日期', 1, 2, '已付')");
    statements.append(
        "insert into BUY_IN (\"date\", name, number, money, paid) values ('2026-05-20 09:00:00', null, 1, 2, '已付')");
    statements.append("insert into SALE_OUT (\"date\", name, number, money, paid) values ('2026-05-21 09:00:00', null, "
                      "1, 3, '已付')");
    statements.append("insert into GOODS_ITEMS (items) values ('A01--可乐')");
    statements.append("insert into GOODS_ITEMS (items) values ('雪碧')");
    statements.append("insert into GOODS_ITEMS (items) values ('米')");
    // An entry edited later keeps its place in the catalogue.
    statements.append("update GOODS_ITEMS set items = 'B02--雪碧' where items = '雪碧'");
    statements.append("insert into REMARK_ITEMS (items) values ('批发')");
    statements.append("insert into REMARK_ITEMS (items) values ('零售')");
    statements.append("update REMARK_ITEMS set items = '批发价' where items = '批发'");
    statements.append("insert into table2 (row1, row2, row3, row4) values ('可乐', '2.5', '3', '张三')");
    for (const char* contact : {"'张三', '男', 'Acme'", "'赵六', '女', ''"}) {
        statements.append(QString("insert into ADDRESS (items, name, sex, company, mobilephone, telephone, QQ, E_mail) "
                                  "values ('朋友', %1, '', '', '', '')")
                              .arg(QString::fromUtf8(contact)));
    }
    statements.append("update ADDRESS set sex = '女' where name = '张三'"); // an update keeps the contact's place
    return statements;
}

// The statements of the lists, summaries, counters, queries, stock test and charts, each as the program
// builds it.
QList<std::pair<QString, ListQuery>> programStatements()
{
    using namespace QueryCriteria;
    QList<std::pair<QString, ListQuery>> all;
    const DisplayDates dates = DisplayDates::from(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    for (int range = 0; range <= RangeAll; ++range) {
        const ListQuery list = ListStatements::recordList(RecordTable::Purchases, range, dates);
        all.append({QString("purchases, range %1").arg(range), list});
        all.append({QString("sums, range %1").arg(range), ListStatements::recordSums(list)});
        if (!ListStatements::listMember(list, 7).sql.isEmpty()) { // 最近20条 has no member statement
            all.append({QString("member, range %1").arg(range), ListStatements::listMember(list, 7)});
        }
    }
    all.append({"sales", ListStatements::recordList(RecordTable::Sales, RangeAll, dates)});
    all.append({"counters", ListStatements::countAndMoney(RecordTable::Sales)});
    all.append({"cents of one", ListStatements::recordCents(RecordTable::Purchases, 5)});
    all.append({"stock", ListStatements::stockList(false)});
    all.append({"stock without zero", ListStatements::stockList(true)});
    all.append({"profit", ListStatements::profitList()});
    all.append({"contacts", ListStatements::contactList()});
    all.append({"stock test", RecordStatements::stockBalance("可乐")});
    all.append({"products", RecordStatements::productEntries()});
    all.append({"prices", RecordStatements::productPrices("可乐", RecordTable::Purchases)});
    all.append({"sale price", RecordStatements::productPrices("可乐", RecordTable::Sales)});
    all.append({"catalogue with prices", TermStatements::productsWithPrices()});
    all.append({"remarks", TermStatements::names(TermStatements::Remarks)});
    all.append(
        {"detail", RecordStatements::productRecords(RecordTable::Sales, "米", true, {2026, 12, 31}, {2026, 1, 1})});
    RecordQuery records;
    records.table = RecordTable::Purchases;
    records.dated = true;
    records.start = QDate(2026, 3, 1);
    records.end = QDate(2026, 9, 30);
    records.name = FormatCriterion(Fuzzy, "cola");
    records.paid = FormatCriterion(Exact, AllEntry);
    records.person = records.remark = records.user = FormatCriterion(Fuzzy, AllEntry);
    records.numberLow = 4;
    records.numberHigh = -1; // reversed
    records.moneyLow = -99999999;
    records.moneyHigh = 99999999;
    all.append({"record query", QueryStatements::records(records)});
    // Fuzzy names: "\\" is an ordinary character, the case of ASCII letters only is ignored.
    for (const char* fuzzy : {"\\", "C:\\", "%", "ｃｏｌａ", "éclair", "COLA"}) {
        RecordQuery byName = records;
        byName.dated = false;
        byName.numberLow = -99999999;
        byName.numberHigh = 99999999;
        byName.name = FormatCriterion(Fuzzy, QString::fromUtf8(fuzzy));
        all.append(
            {QString("record query, name like %1").arg(QString::fromUtf8(fuzzy)), QueryStatements::records(byName)});
    }
    ContactQuery contacts;
    contacts.group = contacts.name = contacts.sex = contacts.company = contacts.mobile = contacts.telephone
        = contacts.qq = contacts.email = FormatCriterion(Fuzzy, AllEntry);
    all.append({"contact query", QueryStatements::contacts(contacts)});
    StockQuery stock;
    stock.dated = true;
    stock.end = QDate(2026, 8, 31);
    stock.user = stock.buyPerson = stock.buyRemark = stock.salePerson = stock.saleRemark = stock.name
        = FormatCriterion(Fuzzy, AllEntry);
    stock.inLow = stock.outLow = stock.balanceLow = -99999999;
    stock.inHigh = stock.outHigh = stock.balanceHigh = 99999999;
    all.append({"stock query", QueryStatements::stock(stock)});
    ProfitQuery profit;
    profit.dated = true;
    profit.start = QDate(2026, 2, 1);
    profit.end = QDate(2026, 11, 30);
    profit.buyPerson = profit.buyRemark = profit.salePerson = profit.saleRemark = profit.user = profit.name
        = FormatCriterion(Fuzzy, AllEntry);
    profit.costLow = profit.outLow = profit.moneyLow = profit.totalCostLow = profit.profitLow = -99999999;
    profit.costHigh = profit.outHigh = profit.moneyHigh = profit.totalCostHigh = profit.profitHigh = 99999999;
    all.append({"profit query", QueryStatements::profit(profit)});
    all.append({"monthly chart", ChartData::monthlySums({2026, 1, 1}, {2026, 12, 31})});
    all.append({"daily chart", ChartData::dailySums(2026, 3)});
    all.append({"yearly chart", ChartData::yearlySums({2020, 1, 1}, {2026, 12, 31})});
    return all;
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
    void sameRowsOnBothEngines_data();
    void sameRowsOnBothEngines();
    void cursorsNestOnOneConnection();
    void windowWorksOnAServerBook();
    void bookMovesBetweenEngines();
    void failedRestoreChangesNothing();
    void serverBookFromTheCommandLine();
    void tlsConnectionsAreCheckedAgainstTheShopsCa();
    void serverBooksInTheBookList();
    void connectThroughTheMenu();
    void deletingAServerBookAsksItsOwnPassword();
    void uploadThroughTheMenu();
    void passwordAskedWhenTheServerWantsOne();
    void connectionsReusedAndRenewed();
    void serverDownSaysSoAndComesBack();
    void serverFailuresExplained_data();
    void serverFailuresExplained();
    void cleanupTestCase();
};

void TestServer::initTestCase()
{
    QString error;
    QVERIFY2(testServer().start(&error), qPrintable(error));
}

void TestServer::schemaHasTheBookLayout()
{
    {
        QSqlDatabase db = testServer().freshDatabase("layout");
        QVERIFY(db.isOpen());
        QVERIFY(makeServerTables(db));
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
        QSqlDatabase db = testServer().freshDatabase("readback");
        QVERIFY(makeServerTables(db));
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
        QSqlDatabase db = testServer().freshDatabase("otherlayout");
        QVERIFY(makeServerTables(db));
        QVERIFY(runScript(db, "alter table table2 drop column row4"));
        QString detail;
        int code = 0;
        QCOMPARE(BookSchema::checkLayout(db, &detail, &code), BookSchema::LayoutCheck::Differs);
        QCOMPARE(detail, QString("数据表 table2 的列为 (ID, ROW1, ROW2, ROW3)，应为 (ID, ROW1, ROW2, ROW3, ROW4)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("otherlayout");
}

// The same book on both engines gives the same rows, texts and totals for every statement of the lists.
void TestServer::sameRowsOnBothEngines_data()
{
    QTest::addColumn<QString>("options");
    QTest::newRow("cluster's collation") << QString();
    QTest::newRow("ICU zh collation") << QString("locale_provider icu icu_locale 'zh'");
}

void TestServer::sameRowsOnBothEngines()
{
    QFETCH(QString, options);
    QTemporaryDir dir;
    const QString file = dir.filePath("book.sto");
    QVERIFY(BookSchema::createBookFile(file));
    {
        QSqlDatabase fileBook = QSqlDatabase::addDatabase("QSQLITE", "fileBook");
        fileBook.setDatabaseName(file);
        QVERIFY(fileBook.open());
        QSqlDatabase server = testServer().freshDatabase("differential", options);
        QVERIFY(makeServerTables(server));
        for (const QString& statement : shopData()) {
            QVERIFY(runScript(fileBook, statement));
            QVERIFY(runScript(server, statement));
        }
        for (const auto& [name, statement] : programStatements()) {
            QString fileError;
            QString serverError;
            const QStringList onFile = rowsOf(fileBook, statement, &fileError);
            const QStringList onServer = rowsOf(server, statement, &serverError);
            QVERIFY2(fileError.isEmpty(), qPrintable(name + ": " + fileError));
            QVERIFY2(serverError.isEmpty(), qPrintable(name + ": " + serverError + "\n" + statement.sql));
            QVERIFY2(!onFile.isEmpty() || name.contains("member") || name.startsWith("purchases, range 0"),
                     qPrintable(name + ": no rows to compare"));
            QVERIFY2(onFile == onServer,
                     qPrintable(QString("%1:\nfile   %2\nserver %3")
                                    .arg(name, onFile.join("\n       "), onServer.join("\n       "))));
        }
        fileBook.close();
        server.close();
    }
    QSqlDatabase::removeDatabase("fileBook");
    QSqlDatabase::removeDatabase("differential");
}

namespace
{
// Every row of every program statement, and the users, as one text per statement.
QStringList everything(const QSqlDatabase& db)
{
    QStringList all;
    QList<std::pair<QString, ListQuery>> statements = programStatements();
    statements.append({"users", {"select id, userName, power, code from \"USER\" order by id", {}}});
    statements.append({"contacts whole", {"select * from ADDRESS order by id", {}}});
    for (const auto& [name, statement] : statements) {
        QString error;
        const QStringList rows = rowsOf(db, statement, &error);
        if (!error.isEmpty()) {
            qWarning("%s: %s", qPrintable(name), qPrintable(error));
        }
        all.append(name + ":\n" + rows.join('\n'));
    }
    return all;
}

// The id the next purchase gets.
qint64 nextPurchaseId(const QSqlDatabase& db)
{
    qint64 id = 0;
    execInsert(db, {"insert into BUY_IN (name, number, money) values ('探针', 1, 1)", {}}, &id);
    execStatement(db, {"delete from BUY_IN where id = ?", {id}});
    return id;
}

// A file book with the small shop, a second user, and a counter past its largest id.
void makeShopFile(const QString& path)
{
    QVERIFY(BookSchema::createBookFile(path));
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "shopFile");
    db.setDatabaseName(path);
    QVERIFY(db.open());
    for (const QString& statement : shopData()) {
        QVERIFY(runScript(db, statement));
    }
    QVERIFY(runScript(db,
                      "insert into \"USER\" (userName, power, code) values ('李四', '销售员', 'x');"
                      "delete from BUY_IN where id = (select max(id) from BUY_IN)"));
    // A record whose texts the copies between the engines must carry byte for byte (tabs, line breaks, a
    // backslash, the text \N, an empty text beside NULL, a character beyond the BMP) and whose numbers
    // have no short decimal form.
    QVERIFY(runScript(db,
                      "insert into SALE_OUT (\"date\", name, number, money, paid, person, remark, \"user\", standby) "
                      "values ('2026-12-02 11:00:00', '可乐', 0.1 + 0.2, 1.0 / 3, '已付', NULL, "
                      "'a' || char(9) || 'b' || char(10) || 'c' || char(13) || '\\N \\\\ 😀', '', '2.5')"));
    // The counter's tables: a closed shift with its report, a cash move whose reason COPY must escape, a
    // receipt of two lines, and counters past the largest ids.
    QVERIFY(ReceiptStatements::ensureTables(db).isEmpty());
    QVERIFY(runScript(db,
                      "insert into SHIFT (id, till, opened, opened_by, opening_float, closed, closed_by, z_number, "
                      "report) values (4, '一号台', '2026-12-01 08:00:00', 'admin', 10000, '2026-12-01 20:00:00', "
                      "'admin', 1, '{\"z\":1,\"till\":\"一号台\"}');"
                      "insert into CASH_MOVE (id, shift, \"date\", cashier, amount, reason) values (7, 4, "
                      "'2026-12-01 12:00:00', 'admin', -500, '零钱' || char(9) || '备用' || char(10) || '\\ 第二行');"
                      "insert into RECEIPT (id, number, \"date\", till, cashier, customer, total, discount, cash, "
                      "card, scan, change_given, refund_of, shift) values (3, 1, '2026-12-01 10:00:00', '一号台', "
                      "'admin', NULL, 700, 0, 1000, 0, 0, 300, NULL, 4);"
                      "insert into RECEIPT_LINE (receipt, line, record) values (3, 1, 1), (3, 2, 2);"
                      "update sqlite_sequence set seq = 9 where name in ('SHIFT', 'RECEIPT', 'CASH_MOVE')"));
    db.close();
}

// The counter's tables row by row and, when asked, the ids their counters hand out next (a probe that
// uses one up).
QStringList counterRows(const QSqlDatabase& db, bool nextIds = false)
{
    QStringList all;
    for (const char* table : {"SHIFT", "CASH_MOVE", "RECEIPT", "RECEIPT_LINE"}) {
        QString error;
        all.append(rowsOf(db, {QString("select * from %1 order by 1, 2").arg(table), {}}, &error));
        all.append(error);
    }
    for (const char* table : {"SHIFT", "RECEIPT"}) {
        if (!nextIds) {
            break;
        }
        QSqlDatabase probe = db;
        QSqlQuery query(probe);
        const bool server = db.driverName() == "QPSQL";
        query.exec(QString("insert into %1 (%2) values (%3)")
                       .arg(table,
                            QString(table) == "SHIFT" ? "till, opened, opening_float"
                                                      : "number, \"date\", total, discount, cash, card, scan, "
                                                        "change_given",
                            QString(table) == "SHIFT" ? "'探针', '', 0" : "99, '', 0, 0, 0, 0, 0, 0")
                   + (server ? " returning id" : ""));
        const QVariant id = server ? (query.next() ? query.value(0) : QVariant()) : query.lastInsertId();
        all.append(QString("%1 next id %2").arg(table, id.toString()));
        query.exec(QString("delete from %1 where id = %2").arg(table, id.toString()));
    }
    return all;
}
} // namespace

// A file book goes up to a server and comes back as a backup, and a backup restores into a server book:
// every statement shows the same rows on each side, the counters go on from the same number, and the
// restore keeps the server book's users and puts what it held into the trash as a book file.
void TestServer::bookMovesBetweenEngines()
{
    LedgerFixture fixture;
    qputenv("XDG_DATA_HOME", QFile::encodeName(fixture.file("xdg")));
    const QString shop = fixture.file("shop.sto");
    makeShopFile(shop);
    QSqlDatabase::removeDatabase("shopFile");
    {
        QSqlDatabase fileBook = QSqlDatabase::addDatabase("QSQLITE", "fileBook");
        fileBook.setDatabaseName(shop);
        QVERIFY(fileBook.open());
        QSqlDatabase server = testServer().freshDatabase("uploaded");
        QString error;
        QVERIFY2(BookTransfer::fileToServer(shop, server, BookTransfer::ServerTarget::Upload, &error),
                 qPrintable(error));
        const QStringList original = everything(fileBook);
        QCOMPARE(everything(server), original);
        const QStringList counters = counterRows(fileBook);
        QCOMPARE(counterRows(server), counters);
        const QStringList probed = counterRows(server, true);
        QCOMPARE(probed.mid(probed.size() - 2), (QStringList{"SHIFT next id 10", "RECEIPT next id 10"}));
        QCOMPARE(nextPurchaseId(server), nextPurchaseId(fileBook));
        QCOMPARE(nextPurchaseId(server), nextPurchaseId(fileBook)); // the probe's number is not handed out again

        // A second upload finds a book with records and leaves it alone.
        QVERIFY(!BookTransfer::fileToServer(shop, server, BookTransfer::ServerTarget::Upload, &error));
        QVERIFY2(error.startsWith("服务器上的数据库“uploaded”里已经有帐本数据"), qPrintable(error));
        QCOMPARE(everything(server), original);

        // The backup of the server book is a checked book file that shows the same.
        const QString backup = fixture.file("backup.sto");
        QVERIFY2(BookBackup::backupServer(server, backup, &error), qPrintable(error));
        QVERIFY(BookBackup::checkRestorable(backup, &error));
        {
            QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", "copy");
            copy.setDatabaseName(backup);
            QVERIFY(copy.open());
            QCOMPARE(everything(copy), original);
            QCOMPARE(counterRows(copy), counters);
            QCOMPARE(nextPurchaseId(copy), nextPurchaseId(server));
            QVariant indexes; // the list indexes, made again after the rows went in
            QVERIFY(queryFirstValue(
                        copy,
                        {"select count(*) from sqlite_master where type = 'index' and name not like 'sqlite_%'", {}},
                        &indexes)
                        .isEmpty());
            QCOMPARE(indexes.toInt(), 7); // and the counter's one open shift per till
            copy.close();
        }
        QSqlDatabase::removeDatabase("copy");

        // Changed since, the server book restores from the backup; today's users stay.
        QVERIFY(runScript(server,
                          "insert into \"USER\" (userName, power, code) values ('王五', '管理员', '');"
                          "insert into SALE_OUT (\"date\", name, number, money) values ('2026-12-01 09:00:00', '米', "
                          "3, 9);"
                          "update GOODS_ITEMS set items = '可乐' where items = 'A01--可乐'"));
        const QStringList changed = everything(server);
        QString trashed;
        QVERIFY(runScript(
            server, "delete from RECEIPT_LINE; insert into CASH_MOVE (shift, \"date\", amount) values (4, '', 1)"));
        QVERIFY2(BookBackup::restoreServer(server, "二店", backup, &trashed, &error), qPrintable(error));
        QCOMPARE(counterRows(server), counters);
        QStringList restored = everything(server);
        QVERIFY(restored.last().startsWith("contacts whole"));
        QCOMPARE(restored.mid(0, restored.size() - 2), original.mid(0, original.size() - 2));
        QVERIFY2(restored.at(restored.size() - 2).contains("王五"), qPrintable(restored.at(restored.size() - 2)));
        QCOMPARE(restored.last(), original.last());

        // What the server book held before is in the trash, a book that shows it.
        QVERIFY2(QFileInfo(trashed).fileName().startsWith("二店（恢复前 "), qPrintable(trashed));
        QVERIFY(trashed.startsWith(fixture.file("xdg/Trash/files/")));
        {
            QSqlDatabase before = QSqlDatabase::addDatabase("QSQLITE", "before");
            before.setDatabaseName(trashed);
            QVERIFY(before.open());
            QCOMPARE(everything(before), changed);
            before.close();
        }
        QSqlDatabase::removeDatabase("before");
        fileBook.close();
        server.close();
    }
    QSqlDatabase::removeDatabase("fileBook");
    QSqlDatabase::removeDatabase("uploaded");
    qunsetenv("XDG_DATA_HOME");
}

// scripts/server-book.sh DATABASE ACCOUNT BOOK.sto makes the server book from a book file in one checked
// transaction; a copy that does not add up leaves no database behind.
void TestServer::serverBookFromTheCommandLine()
{
    LedgerFixture fixture;
    const QString shop = fixture.file("shop.sto");
    makeShopFile(shop);
    QSqlDatabase::removeDatabase("shopFile");
    testServer().dropDatabase("scripted");
    // The passwords come one per line on standard input (empty: none yet).
    const auto runScriptFile = runServerBookCommand;
    QString output;
    QCOMPARE(runScriptFile({"--help"}, {}, &output), 0);
    QVERIFY2(output.contains("korvane-server-book --guard DATABASE"), qPrintable(output));
    QCOMPARE(runScriptFile({"scripted", shop}, "\n\n\n", &output), 0);
    {
        QSqlDatabase fileBook = QSqlDatabase::addDatabase("QSQLITE", "fileBook");
        fileBook.setDatabaseName(shop);
        QVERIFY(fileBook.open());
        QSqlDatabase server = QSqlDatabase::addDatabase("QPSQL", "scripted");
        server.setHostName(testServer().host());
        server.setUserName(testServer().user());
        server.setDatabaseName("scripted");
        QVERIFY2(server.open(), qPrintable(server.lastError().text()));
        QString detail;
        int code = 0;
        QCOMPARE(BookSchema::checkLayout(server, &detail, &code), BookSchema::LayoutCheck::Matches);
        QCOMPARE(everything(server), everything(fileBook));
        QCOMPARE(counterRows(server, true), counterRows(fileBook, true));
        QCOMPARE(nextPurchaseId(server), nextPurchaseId(fileBook));
        QVERIFY(ServerGuard::isGuarded(server));
        server.close();
        fileBook.close();
    }
    QSqlDatabase::removeDatabase("fileBook");
    QSqlDatabase::removeDatabase("scripted");
    // No user has a password yet; one set with --password logs in as himself.
    QCOMPARE(runScriptFile({"--password", "scripted", "admin"}, "pw-of-admin\n", &output), 0);
    {
        QSqlDatabase server = QSqlDatabase::addDatabase("QPSQL", "scripted");
        server.setHostName(testServer().host());
        server.setUserName(ServerGuard::loginName("scripted", "admin"));
        server.setPassword("pw-of-admin");
        server.setDatabaseName("scripted");
        QVERIFY2(server.open(), qPrintable(server.lastError().text()));
        QVERIFY(nextPurchaseId(server) > 0); // an administrator writes
        server.close();
    }
    QSqlDatabase::removeDatabase("scripted");
    // A book file whose rows the server refuses: nothing is left.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bad");
        db.setDatabaseName(shop);
        QVERIFY(db.open());
        QVERIFY(runScript(db, "update BUY_IN set number = 'viel' where id = 3"));
        db.close();
    }
    QSqlDatabase::removeDatabase("bad");
    QVERIFY(runScriptFile({"scripted2", shop}, {}, &output) != 0);
    QVERIFY2(output.contains("the database scripted2 was removed again"), qPrintable(output));
    {
        QSqlDatabase admin = testServer().freshDatabase("scriptadmin");
        QVariant left;
        QVERIFY(queryFirstValue(admin, {"select 1 from pg_database where datname = 'scripted2'", {}}, &left).isEmpty());
        QVERIFY(!left.isValid());
        admin.close();
    }
    QSqlDatabase::removeDatabase("scriptadmin");
}

// A restore that fails on the server leaves the server book as it was and nothing in the trash.
void TestServer::failedRestoreChangesNothing()
{
    LedgerFixture fixture;
    qputenv("XDG_DATA_HOME", QFile::encodeName(fixture.file("xdg")));
    const QString shop = fixture.file("shop.sto");
    makeShopFile(shop);
    QSqlDatabase::removeDatabase("shopFile");
    {
        QSqlDatabase server = testServer().freshDatabase("restorefails");
        QVERIFY(makeServerTables(server));
        QVERIFY(
            runScript(server,
                      "insert into \"USER\" (userName, power, code) values ('admin', '管理员', '');"
                      "insert into BUY_IN (\"date\", name, number, money) values ('2026-12-01 09:00:00', '盐', 1, 2)"));
        const QStringList before = everything(server);
        QString error;
        QString trashed;
        BookBackup::setFailureForTesting(
            [](BookBackup::RestoreStep step) { return step == BookBackup::RestoreStep::Users; });
        QVERIFY(!BookBackup::restoreServer(server, "二店", shop, &trashed, &error));
        BookBackup::setFailureForTesting({});
        QVERIFY2(error.startsWith("数据库恢复失败，现有帐本保持原样。"), qPrintable(error));
        QCOMPARE(everything(server), before);
        QVERIFY(QDir(fixture.file("xdg/Trash/files")).isEmpty());
        // A file that is not a book changes nothing either: the copy fails inside the transaction.
        QFile junk(fixture.file("junk.sto"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a book");
        junk.close();
        QVERIFY(!BookBackup::restoreServer(server, "二店", junk.fileName(), &trashed, &error));
        QCOMPARE(everything(server), before);
        QVERIFY(QDir(fixture.file("xdg/Trash/files")).isEmpty());
        QVERIFY(QDir(fixture.file("data")).entryList({"*.sto"}) == QStringList({"mervalo.sto"}));
        server.close();
    }
    QSqlDatabase::removeDatabase("restorefails");
    qunsetenv("XDG_DATA_HOME");
}

// A record looked up while another statement's rows are being read: both read all their rows, and a
// cursor left half-read frees the connection for the next statement.
void TestServer::cursorsNestOnOneConnection()
{
    {
        QSqlDatabase db = testServer().freshDatabase("nested");
        QVERIFY(makeServerTables(db));
        for (const QString& statement : shopData()) {
            QVERIFY(runScript(db, statement));
        }
        const ListQuery all{"select id, name from BUY_IN order by id", {}};
        QString error;
        const QStringList expected = rowsOf(db, all, &error);
        QCOMPARE(expected.size(), 72);
        QStringList outer;
        RowCursor cursor(db, all);
        while (cursor.next()) {
            outer.append(rowsOf(db, all, &error).value(outer.size())); // a whole statement inside each row
            QCOMPARE(QString::number(cursor.integer(0)),
                     expected.at(outer.size() - 1).section('|', 0, 0).section('.', 0, 0));
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(outer, expected);
        {
            RowCursor halfRead(db, all);
            QVERIFY(halfRead.next());
        }
        QCOMPARE(rowsOf(db, all, &error), expected);
        db.close();
    }
    QSqlDatabase::removeDatabase("nested");
}

// A server book through the program's own windows: the login panel lists its users, admin logs in, a
// purchase saved through the dialog reaches the server, the list, the summary and the counters, and a
// delete leaves the list as a fill shows it.
void TestServer::windowWorksOnAServerBook()
{
    LedgerFixture fixture;
    {
        QSqlDatabase db = testServer().freshDatabase("shopbook");
        QVERIFY(makeServerTables(db));
        QVERIFY(runScript(db,
                          "insert into \"USER\" (userName, power, code) values ('admin', '管理员', '');"
                          "insert into \"USER\" (userName, power, code) values ('李四', '销售员', '')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("shopbook");
    QString error;
    QVERIFY2(ServerBook::write("二店", {testServer().host(), 5432, "shopbook", testServer().user()}, &error),
             qPrintable(error));
    AppState::instance().m_strBookName = "二店";
    {
        CLedgerDlg window;
        window.resize(1400, 900);
        window.show();
        QVERIFY(window.initialised());
        QCOMPARE(window.m_userCombo->count(), 2);
        QVERIFY(logIn(window, "admin", ""));
        window.m_nDisplayRange = RangeAll;
        window.ShowPurchases();
        for (int i = 0; i < 3; ++i) {
            CPurchaseRecordDlg dialog(&window);
            dialog.show();
            dialog.m_nameCombo->setEditText(QString("可乐%1").arg(i));
            dialog.m_numberEdit->setText("4");
            dialog.m_priceEdit->setText("2.50");
            dialog.SaveRecord();
        }
        const auto shown = MessageBox::takeShown();
        QVERIFY2(shown.isEmpty(), qPrintable(shown.value(0).text));
        QCOMPARE(window.m_recordList->GetItemCount(), 3);
        QCOMPARE(window.m_strBuyCount, QString("3"));
        QVERIFY2(window.currentSummaryText().contains("进货总额:30.00"), qPrintable(window.currentSummaryText()));
        window.SelectListRow(1);
        MessageBox::setNextAnswer(MessageBox::Yes);
        window.DeleteRecords();
        QCOMPARE(window.m_recordList->GetItemCount(), 2);
        QCOMPARE(window.m_recordList->GetItemText(1, 2), QString("可乐2"));
        QCOMPARE(window.m_strBuyCount, QString("2"));
        window.FillPurchaseList();
        QCOMPARE(window.m_recordList->GetItemCount(), 2);
        QVERIFY(window.currentSummaryText().contains("进货总额:20.00"));
        MessageBox::takeShown();

        // 总盈利额 beyond 2^53 fen is exact to the fen (the server's sum is no double on its way).
        {
            BookConnection db;
            QVERIFY(OpenBookDatabase(&db, "二店"));
            for (const char* money : {"45035996273704.5", "45035996273704.5", "45035996273704.5", "0.01"}) {
                QVERIFY(execStatement(db.database(),
                                      {"insert into SALE_OUT (\"date\", name, number, money, paid) values "
                                       "('2026-01-01 08:00:00', '可乐0', 0, ?, '已付')",
                                       {QString(money).toDouble()}})
                            .isEmpty());
            }
        }
        window.UpdateRecordCounts();
        QCOMPARE(window.m_strProfitTotal, QString("135107988821093.51")); // 135107988821113.51 - 20.00
    }
    UnregisterBookDataSource("二店");
    AppState::instance().m_strBookName = "mervalo";
}

// Server books stand in 打开/删除帐本 beside the file books, marked; they open, rename and leave the list
// as their settings file (their database on the server stays).
void TestServer::serverBooksInTheBookList()
{
    LedgerFixture fixture;
    qputenv("XDG_DATA_HOME", QFile::encodeName(fixture.file("xdg")));
    QString error;
    QVERIFY(ServerBook::write("二店", {testServer().host(), 5432, "shopbook", testServer().user()}, &error));
    {
        COpenBookDlg dialog;
        dialog.show();
        QStringList shown;
        for (int row = 0; row < dialog.m_bookList->model()->rowCount(); ++row) {
            shown.append(dialog.m_bookList->model()->index(row, 0).data().toString());
        }
        shown.sort();
        QCOMPARE(shown, QStringList({"mervalo", "二店（服务器）"}));
        QVERIFY(dialog.SelectBook("二店"));
        MessageBox::takeShown();
        dialog.OpenBook();
        QVERIFY2(MessageBox::takeShown().isEmpty(), "opening the server book was refused");
        QCOMPARE(AppState::instance().m_strBookName, QString("二店"));
    }
    UnregisterBookDataSource("二店");
    AppState::instance().m_strBookName = "mervalo";
    QCOMPARE(BookFiles::renameBook("二店", "mervalo"), BookFiles::existsMessage());
    QVERIFY(BookFiles::renameBook("二店", "三店").isEmpty());
    QVERIFY(ServerBook::exists("三店") && !ServerBook::exists("二店"));
    QVERIFY(BookFiles::moveToTrash("三店").isEmpty());
    QVERIFY(!ServerBook::exists("三店"));
    QVERIFY(QFile::exists(fixture.file("xdg/Trash/files/三店.server")));
    qunsetenv("XDG_DATA_HOME");
}

// 连接服务器帐本: what is wrong is said and the dialog stays; a book connects, becomes the current book,
// and its own users log in. The password never reaches the settings file.
void TestServer::connectThroughTheMenu()
{
    LedgerFixture fixture;
    {
        QSqlDatabase db = testServer().freshDatabase("menubook");
        QVERIFY(makeServerTables(db));
        QVERIFY(runScript(db, "insert into \"USER\" (userName, power, code) values ('店长', '管理员', '')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("menubook");
    {
        QSqlDatabase db = testServer().freshDatabase("notabook");
        QVERIFY(runScript(db, "create table notes (line text)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("notabook");
    CLedgerDlg window;
    window.show();
    QVERIFY(logIn(window, "admin", ""));
    QList<MessageBox::Shown> refusals;
    bool seen = false;
    whenShown<CConnectServerBookDlg>(
        [&refusals](CConnectServerBookDlg* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("连接服务器帐本"));
            dialog->m_nameEdit->setText("总店");
            dialog->m_hostEdit->setText(testServer().host());
            dialog->m_userLoginsCheck->setChecked(false); // an older book: the server's account
            dialog->m_userEdit->setText(testServer().user());
            dialog->m_passwordEdit->setText("s3cret-not-kept");
            for (const char* database : {"nosuchbook", "notabook"}) {
                dialog->m_databaseEdit->setText(database);
                refusals += click(dialog->m_connectButton);
                QVERIFY(dialog->isVisible());
            }
            dialog->m_databaseEdit->setText("menubook");
            const QList<MessageBox::Shown> connected = click(dialog->m_connectButton);
            QCOMPARE(connected.size(), 1); // how the connection is protected: a socket is not encrypted
            QCOMPARE(connected.first().text,
                     QString("已连接服务器帐本“总店”。\n") + ServerBook::securityText(ServerSecurity::Plain));
        },
        &seen);
    window.action(CLedgerDlg::CmdConnectServer)->trigger();
    QVERIFY(seen);
    QCOMPARE(refusals.size(), 2);
    QVERIFY2(refusals.at(0).text.startsWith("服务器上没有这个帐本的数据库。"), qPrintable(refusals.at(0).text));
    QVERIFY2(refusals.at(1).text.startsWith("服务器上的数据库“notabook”不是本程序的帐本"),
             qPrintable(refusals.at(1).text));
    QCOMPARE(refusals.at(1).caption, QString("无法连接服务器帐本"));
    QCOMPARE(AppState::instance().m_strBookName, QString("总店"));
    QFile settings(ServerBook::settingsFile("总店"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(!settings.readAll().contains("s3cret"));
    QVERIFY(!window.m_bLoggedIn);
    QCOMPARE(window.m_userCombo->count(), 1);
    QVERIFY(logIn(window, "店长", ""));
    QVERIFY(window.windowTitle().contains("帐本:总店"));
    UnregisterBookDataSource("总店");
    AppState::instance().m_strBookName = "mervalo";
}

// scripts/server-book.sh --tls makes a shop's CA and the server's certificate; a server offering TLS with
// it is reached encrypted, and with the shop's CA the certificate is checked: another CA, or a name the
// certificate does not hold, is refused with a clear message.
void TestServer::tlsConnectionsAreCheckedAgainstTheShopsCa()
{
    QTemporaryDir shop;
    QTemporaryDir stranger;
    for (const QTemporaryDir* folder : {&shop, &stranger}) {
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start("bash", {LEDGER_SOURCE_DIR "/scripts/server-book.sh", "--tls", folder->path(), "localhost"});
        QVERIFY(script.waitForFinished(120000));
        QVERIFY2(script.exitCode() == 0, script.readAll().constData());
    }
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    QTemporaryDir parent;
    const QString cluster = parent.filePath("tls-cluster");
    const auto runCluster = [&](const QString& command) {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KORVANE_PG_TLS", shop.path());
        environment.insert("KORVANE_PG_PORT", QString::number(port));
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start("bash", {LEDGER_SOURCE_DIR "/scripts/pg-cluster.sh", command, cluster});
        script.waitForFinished(120000);
        return script.exitCode() == 0 ? QString() : QString::fromUtf8(script.readAll());
    };
    chmod(parent.path().toLocal8Bit().constData(), 0755); // the server's account goes through it
    const QString started = runCluster("start");
    const auto stop = qScopeGuard([&] { runCluster("stop"); });
    QVERIFY2(started.isEmpty(), qPrintable(started));

    struct Case {
        const char* host;
        QString ca;
        QString expected; // how it is protected, or the start of the refusal
    };
    const Case cases[] = {
        {"localhost", shop.filePath("ca.crt"), ServerBook::securityText(ServerSecurity::Verified)},
        {"localhost", QString(), ServerBook::securityText(ServerSecurity::Encrypted)},
        {"127.0.0.1", shop.filePath("ca.crt"), "服务器的证书不是商店的 CA 签发的，或与服务器的地址不符"},
        {"localhost", stranger.filePath("ca.crt"), "服务器的证书不是商店的 CA 签发的，或与服务器的地址不符"},
        {"localhost", shop.filePath("missing.crt"), "找不到或读不了商店的 CA 证书文件"},
        {"", QString(), ServerBook::securityText(ServerSecurity::Plain)}, // the socket
    };
    for (const Case& c : cases) {
        const ServerBookSettings settings{
            QString(c.host).isEmpty() ? cluster : c.host, port, "postgres", "korvane", c.ca};
        QString found;
        {
            QSqlDatabase db = ServerBook::addConnection("tls", settings, QString());
            found = db.open() ? ServerBook::securityText(ServerBook::securityOf(db, settings))
                              : EngineError::describe(db.lastError());
            db.close();
        }
        QSqlDatabase::removeDatabase("tls");
        QVERIFY2(found.startsWith(c.expected), qPrintable(QString("%1 %2: %3").arg(c.host, c.ca, found)));
    }
}

// Deleting a server book from 打开/删除帐本 asks for the password of one of that book's own users (read
// from the server), then moves its settings file to the trash; the database on the server stays.
void TestServer::deletingAServerBookAsksItsOwnPassword()
{
    LedgerFixture fixture;
    qputenv("XDG_DATA_HOME", QFile::encodeName(fixture.file("xdg")));
    {
        QSqlDatabase db = testServer().freshDatabase("guardedbook");
        QVERIFY(makeServerTables(db));
        QVERIFY(execStatement(db,
                              {"insert into \"USER\" (userName, power, code) values (?, ?, ?)",
                               {"店长", "管理员", PasswordHash::hash("pw")}})
                    .isEmpty());
        db.close();
    }
    QSqlDatabase::removeDatabase("guardedbook");
    QString error;
    QVERIFY(ServerBook::write("三店", {testServer().host(), 5432, "guardedbook", testServer().user()}, &error));
    CLedgerDlg window;
    window.show();
    QVERIFY(logIn(window, "admin", ""));
    COpenBookDlg dialog(&window);
    dialog.show();
    QVERIFY(dialog.SelectBook("三店"));
    QStringList users;
    QList<MessageBox::Shown> wrong;
    bool seen = false;
    whenShown<CConfirmPasswordDlg>(
        [&](CConfirmPasswordDlg* confirm) {
            for (int i = 0; i < confirm->m_userCombo->count(); ++i) {
                users.append(confirm->m_userCombo->itemText(i));
            }
            confirm->m_passwordEdit->setText("falsch");
            wrong = click(confirm->m_confirmButton);
            confirm->m_passwordEdit->setText("pw");
            QTest::mouseClick(confirm->m_confirmButton, Qt::LeftButton);
        },
        &seen);
    MessageBox::setNextAnswer(MessageBox::Yes);
    const auto shown = click(dialog.m_deleteButton);
    QVERIFY(seen);
    QCOMPARE(users, QStringList({"店长"}));
    QCOMPARE(wrong.size(), 1);
    QCOMPARE(wrong.first().text, QString("请输入正确的密码!"));
    QVERIFY2(!shown.isEmpty() && shown.first().text.contains("真的要删除帐本文件 “三店” 吗？"),
             qPrintable(shown.value(0).text));
    QVERIFY(!ServerBook::exists("三店"));
    QVERIFY(QFile::exists(fixture.file("xdg/Trash/files/三店.server")));
    {
        QSqlDatabase db = testServer().freshDatabase("stillthere");
        QVariant kept;
        QVERIFY(queryFirstValue(db, {"select 1 from pg_database where datname = 'guardedbook'", {}}, &kept).isEmpty());
        QVERIFY(kept.isValid());
        db.close();
    }
    QSqlDatabase::removeDatabase("stillthere");
    qunsetenv("XDG_DATA_HOME");
}

// 上传到服务器 copies the open book file into an empty database and lists it as a server book; a database
// that holds a book already is refused and the dialog stays. The book file is left as it was.
void TestServer::uploadThroughTheMenu()
{
    LedgerFixture fixture;
    fixture.addRecord(true, "2026-05-01 09:00:00", "可乐", 10, 25);
    fixture.addRecord(false, "2026-05-02 10:00:00", "可乐", 4, 14);
    fixture.addUser("李四", "销售员", "pw");
    testServer().freshDatabase("emptydb").close();
    QSqlDatabase::removeDatabase("emptydb");
    {
        QSqlDatabase db = testServer().freshDatabase("fullbook");
        QVERIFY(makeServerTables(db));
        QVERIFY(runScript(db, "insert into BUY_IN (name, number, money) values ('盐', 1, 2)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("fullbook");
    QFile book(fixture.file("data/mervalo.sto"));
    QVERIFY(book.open(QIODevice::ReadOnly));
    const QByteArray bytes = book.readAll();
    book.close();

    CLedgerDlg window;
    window.show();
    QVERIFY(logIn(window, "admin", ""));
    QList<MessageBox::Shown> refusals;
    bool seen = false;
    whenShown<CUploadBookDlg>(
        [&refusals](CUploadBookDlg* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("上传到服务器"));
            dialog->m_nameEdit->setText("总店");
            dialog->m_hostEdit->setText(testServer().host());
            dialog->m_userLoginsCheck->setChecked(false); // an older book: the server's account
            dialog->m_userEdit->setText(testServer().user());
            dialog->m_databaseEdit->setText("fullbook");
            refusals += click(dialog->m_connectButton);
            QVERIFY(dialog->isVisible());
            dialog->m_databaseEdit->setText("emptydb");
            QVERIFY(click(dialog->m_connectButton).isEmpty());
        },
        &seen);
    window.action(CLedgerDlg::CmdUploadServer)->trigger();
    QVERIFY(seen);
    QCOMPARE(refusals.size(), 1);
    QCOMPARE(refusals.at(0).caption, QString("上传失败"));
    QVERIFY2(refusals.at(0).text.contains("已经有帐本数据"), qPrintable(refusals.at(0).text));
    const auto done = MessageBox::takeShown();
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).caption, QString("上传成功"));
    QCOMPARE(AppState::instance().m_strBookName, QString("mervalo")); // the file book stays the current one
    QVERIFY(ServerBook::exists("总店"));
    QVERIFY(book.open(QIODevice::ReadOnly));
    QCOMPARE(book.readAll(), bytes);
    book.close();

    // The server book opens with the file book's users and records.
    QCOMPARE(RegisterBookDataSource("总店", true), DataSourceResult::Registered);
    {
        BookConnection connection;
        QVERIFY(OpenBookDatabase(&connection, "总店"));
        QVariant value;
        QVERIFY(queryFirstValue(
                    connection.database(), {"select string_agg(userName, ',' order by id) from \"USER\"", {}}, &value)
                    .isEmpty());
        QCOMPARE(value.toString(), QString("admin,李四"));
        QVERIFY(queryFirstValue(connection.database(), ListStatements::stockList(false), &value).isEmpty());
        QCOMPARE(value.toString(), QString("可乐"));
    }
    UnregisterBookDataSource("总店");
}

// A server account with a password and no password file: opening the book asks for it (again after a
// wrong one), keeps it for the run, and never shows it; cancelled, the book does not open and says why.
void TestServer::passwordAskedWhenTheServerWantsOne()
{
    LedgerFixture fixture;
    qputenv("PGPASSFILE", QFile::encodeName(fixture.file("no-pgpass")));
    {
        QSqlDatabase db = testServer().freshDatabase("guarded");
        QVERIFY(makeServerTables(db));
        QVERIFY(runScript(db, "insert into \"USER\" (userName, power, code) values ('admin', '管理员', '')"));
        QVariant known;
        QVERIFY(queryFirstValue(db, {"select 1 from pg_roles where rolname = 'kassierer'", {}}, &known).isEmpty());
        QVERIFY(known.isValid() || runScript(db, "create role kassierer login"));
        QVERIFY(runScript(db,
                          "alter role kassierer password 'geheim-8472';"
                          "grant all on all tables in schema public to kassierer;"
                          "grant all on all sequences in schema public to kassierer"));
        // The account must give its password on the socket; everyone else stays as the cluster was made.
        QSqlQuery query(db);
        QVERIFY(query.exec("show hba_file") && query.next());
        QFile hba(query.value(0).toString());
        QVERIFY(hba.open(QIODevice::ReadOnly));
        QByteArray rules = hba.readAll();
        hba.close();
        if (!rules.startsWith("local all kassierer")) {
            rules.prepend("local all kassierer scram-sha-256\n");
            QVERIFY(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
            hba.write(rules);
            hba.close();
        }
        QVERIFY(query.exec("select pg_reload_conf()"));
        db.close();
    }
    QSqlDatabase::removeDatabase("guarded");
    QString error;
    QVERIFY(ServerBook::write("收银台", {testServer().host(), 5432, "guarded", "kassierer"}, &error));

    // Start-up on the server book: the password is asked before any window; cancelled, the reason is said
    // and the books are offered to choose from. Given, the book opens and the login panel lists its users.
    QVERIFY(BookSetting::writeCurrentBook("收银台"));
    for (const bool give : {false, true}) {
        if (give) {
            MessageBox::setNextPassword("geheim-8472");
        }
        CLedgerApp app(fixture.file("ledger.lock"));
        bool chooserShown = false;
        app.m_openBookDialog = [&] { chooserShown = true; };
        int code = -1;
        QVERIFY(app.startUp(&code));
        QCOMPARE(chooserShown, !give);
        const auto asked = MessageBox::takeShown();
        QCOMPARE(asked.size(), give ? 1 : 2);
        QCOMPARE(asked.at(0).caption, QString("服务器帐本密码"));
        if (!give) {
            QVERIFY2(asked.at(1).text.startsWith("不能打开数据库\n\n服务器要求输入帐本帐户的密码。"),
                     qPrintable(asked.at(1).text));
            QVERIFY(!isBookDataSourceRegistered("收银台"));
            continue;
        }
        QCOMPARE(AppState::instance().m_strBookName, QString("收银台"));
        CLedgerDlg window;
        QVERIFY(window.initialised());
        QCOMPARE(window.m_userCombo->count(), 1);
        QVERIFY(MessageBox::takeShown().isEmpty());
    }
    UnregisterBookDataSource("收银台");
    ServerBook::rememberPassword("收银台", QString());
    AppState::instance().m_strBookName = "mervalo";
    QCOMPARE(RegisterBookDataSource("收银台", true), DataSourceResult::Registered);

    BookConnection connection;
    QVERIFY(!openBookOrReport(nullptr, &connection, "收银台")); // no password queued: the question is cancelled
    auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).caption, QString("服务器帐本密码"));
    QVERIFY2(shown.at(1).text.startsWith("不能打开数据库\n\n服务器要求输入帐本帐户的密码。"),
             qPrintable(shown.at(1).text));

    MessageBox::setNextPassword("falsch");
    MessageBox::setNextPassword("geheim-8472");
    QVERIFY(openBookOrReport(nullptr, &connection, "收银台"));
    shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown.at(0).text.startsWith("服务器帐本“收银台”需要帐户密码。"), qPrintable(shown.at(0).text));
    QVERIFY2(shown.at(1).text.startsWith("服务器没有接受这个密码。\n"), qPrintable(shown.at(1).text));
    connection.close();
    // Kept for the run: the next opens, and the book registered again, ask nothing.
    QVERIFY(openBookOrReport(nullptr, &connection, "收银台"));
    UnregisterBookDataSource("收银台");
    QCOMPARE(RegisterBookDataSource("收银台", true), DataSourceResult::Registered);
    QVERIFY(openBookOrReport(nullptr, &connection, "收银台"));
    QVERIFY(MessageBox::takeShown().isEmpty());
    connection.close();
    UnregisterBookDataSource("收银台");
    QFile settings(ServerBook::settingsFile("收银台"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(!settings.readAll().contains("geheim"));
    qunsetenv("PGPASSFILE");
}

// A closed connection waits open for the next open of its book; one the server has dropped is replaced
// by a new one without a word to the user.
void TestServer::connectionsReusedAndRenewed()
{
    LedgerFixture fixture;
    {
        QSqlDatabase db = testServer().freshDatabase("pooled");
        QVERIFY(makeServerTables(db));
        db.close();
    }
    QSqlDatabase::removeDatabase("pooled");
    QString error;
    QVERIFY(ServerBook::write("池", {testServer().host(), 5432, "pooled", testServer().user()}, &error));
    QCOMPARE(RegisterBookDataSource("池", true), DataSourceResult::Registered);
    auto backendOf = [](BookConnection& connection) {
        QVariant pid;
        queryFirstValue(connection.database(), {"select pg_backend_pid()", {}}, &pid);
        return pid.toLongLong();
    };
    BookConnection connection;
    QVERIFY(openBookOrReport(nullptr, &connection, "池"));
    const qint64 first = backendOf(connection);
    connection.close();
    QVERIFY(openBookOrReport(nullptr, &connection, "池"));
    QCOMPARE(backendOf(connection), first);
    connection.close();
    // The server ends that process (a restart, an administrator, a network cut).
    {
        QSqlDatabase admin = testServer().freshDatabase("pooladmin");
        QVariant ended;
        QVERIFY(queryFirstValue(admin, {"select pg_terminate_backend(?)", {first}}, &ended).isEmpty());
        QVERIFY(ended.toBool());
        admin.close();
    }
    QSqlDatabase::removeDatabase("pooladmin");
    QTest::qWait(100);
    QVERIFY(openBookOrReport(nullptr, &connection, "池"));
    QVERIFY(backendOf(connection) != first);
    QVERIFY(MessageBox::takeShown().isEmpty());
    connection.close();
    UnregisterBookDataSource("池");
}

// The server goes down while the window is open: a save and a list fill each say so once, in Chinese,
// and leave nothing on the server; when it is back, the same window saves and fills again.
void TestServer::serverDownSaysSoAndComesBack()
{
    ServerCluster own;
    QString error;
    QVERIFY2(own.start(&error, true), qPrintable(error));
    {
        QSqlDatabase db = own.freshDatabase("tills");
        QVERIFY(makeServerTables(db));
        QVERIFY(runScript(db, "insert into \"USER\" (userName, power, code) values ('admin', '管理员', '')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("tills");
    LedgerFixture fixture;
    QVERIFY(ServerBook::write("断网", {own.host(), 5432, "tills", own.user()}, &error));
    AppState::instance().m_strBookName = "断网";
    auto save = [](CLedgerDlg& window, const QString& name) {
        CPurchaseRecordDlg dialog(&window);
        dialog.show();
        dialog.m_nameCombo->setEditText(name);
        dialog.m_numberEdit->setText("2");
        dialog.m_priceEdit->setText("3.00");
        dialog.SaveRecord();
        return MessageBox::takeShown();
    };
    const QString lost = "与帐本服务器的连接中断或无法建立，刚才的操作没有完成，服务器上也没有留下一半的改动。";
    {
        CLedgerDlg window;
        window.show();
        QVERIFY(logIn(window, "admin", ""));
        window.m_nDisplayRange = RangeAll;
        window.ShowPurchases();
        QVERIFY(save(window, "米").isEmpty());
        QCOMPARE(window.m_recordList->GetItemCount(), 1);

        QVERIFY(own.pause());
        auto shown = save(window, "面");
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(lost), qPrintable(shown.first().text));
        QCOMPARE(window.m_recordList->GetItemCount(), 1);
        QCOMPARE(window.m_strBuyCount, QString("1"));
        QTest::qWait(1); // the user's next action
        window.FillPurchaseList();
        shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(lost), qPrintable(shown.first().text));

        QVERIFY(own.resume());
        // The server stops while a save is inside its transaction (waiting for the product's lock, which
        // another connection holds): the same message, and nothing of it on the server.
        {
            QSqlDatabase holder = QSqlDatabase::addDatabase("QPSQL", "holder");
            holder.setHostName(own.host());
            holder.setUserName(own.user());
            holder.setDatabaseName("tills");
            QVERIFY(holder.open());
            QSqlQuery hold(holder);
            QVERIFY(hold.exec("begin") && hold.exec("select pg_advisory_xact_lock(hashtext('面条'))"));
            std::thread stopper([&own] {
                QThread::msleep(500);
                own.pause();
            });
            QTest::qWait(1);
            shown = save(window, "面条");
            stopper.join();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().text.startsWith(lost), qPrintable(shown.first().text));
            hold = QSqlQuery();
            holder.close();
        }
        QSqlDatabase::removeDatabase("holder");
        QVERIFY(own.resume());
        QTest::qWait(1);
        QVERIFY(save(window, "油").isEmpty());
        window.FillPurchaseList();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(window.m_recordList->GetItemCount(), 2);
        QCOMPARE(window.m_recordList->GetItemText(1, 2), QString("油"));
        QCOMPARE(window.m_strBuyCount, QString("2"));
    }
    UnregisterBookDataSource("断网");
    AppState::instance().m_strBookName = "mervalo";
    own.stop();
}

void TestServer::serverFailuresExplained_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such database") << ""
                                      << "nosuchbook"
                                      << "服务器上没有这个帐本的数据库。\n请检查服务器帐本的连接设置。";
    QTest::newRow("no such host")
        << "no-such-host.invalid"
        << "shopbook"
        << "与帐本服务器的连接中断或无法建立，刚才的操作没有完成，服务器上也没有留下一半的改动。\n"
           "请检查网络和服务器；服务器恢复后再操作即可，不必重新启动程序。";
    QTest::newRow("no server")
        << "/nonexistent-korvane-server"
        << "shopbook"
        << "与帐本服务器的连接中断或无法建立，刚才的操作没有完成，服务器上也没有留下一半的改动。\n"
           "请检查网络和服务器；服务器恢复后再操作即可，不必重新启动程序。";
}

// What goes wrong with a server is said in Chinese, with the client's text as detail and no secret in it.
void TestServer::serverFailuresExplained()
{
    QFETCH(QString, host);
    QFETCH(QString, database);
    QFETCH(QString, message);
    LedgerFixture fixture;
    QString error;
    QVERIFY(ServerBook::write(
        "远程", {host.isEmpty() ? testServer().host() : host, 5432, database, testServer().user()}, &error));
    QCOMPARE(RegisterBookDataSource("远程", true), DataSourceResult::Registered);
    BookConnection connection;
    QVERIFY(!OpenBookDatabase(&connection, "远程"));
    QVERIFY2(connection.lastError().startsWith(message + "\n\n详细信息："), qPrintable(connection.lastError()));
    UnregisterBookDataSource("远程");
}

void TestServer::cleanupTestCase()
{
    testServer().stop();
}

QTEST_MAIN(TestServer)
#include "tst_server.moc"
