// A server book the server guards: each user of the book is a server login of his own, and what each role
// may do is enforced by the server, for the program's windows and for psql alike.
#include "LedgerFixture.h"
#include "TestServerCluster.h"
#include "books/CConnectServerBookDlg.h"
#include "books/CUploadBookDlg.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/ListQuery.h"
#include "db/PasswordHash.h"
#include "db/ServerBook.h"
#include "db/ServerGuard.h"
#include "ledger/Basket.h"
#include "ledger/CheckoutOperations.h"
#include "ledger/ShiftOperations.h"
#include "ledger/UserOperations.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "queries/CQueryStockDlg.h"
#include "records/CSaleRecordDlg.h"
#include "state/AppState.h"
#include "users/CAddUserDlg.h"
#include "users/CChangePasswordDlg.h"
#include "users/CManageUsersDlg.h"
#include "users/CModifyUserDlg.h"
#include "web/WebServer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "WebClient.h"

namespace
{
const char* const kDatabase = "guardbook";
const char* const kBook = "总店";

struct Person {
    const char* name;
    const char* role;
    const char* password;
};
const Person kPeople[]
    = {{"admin", "管理员", "admin-pw-1"}, {"张三", "普通用户", "zs-pw-2"}, {"李四", "销售员", "ls-pw-3"}};

QString passwordOf(const QString& name)
{
    for (const Person& person : kPeople) {
        if (name == QString::fromUtf8(person.name)) {
            return QString::fromUtf8(person.password);
        }
    }
    return QString();
}

// Runs one statement through psql as the book's user `name`; the exit code, and psql's complaint in *error.
int asUser(const QString& name, const QString& password, const QString& statement, QString* error = nullptr)
{
    QProcess psql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PGPASSWORD", password);
    environment.insert("PGHOST", testServer().host());
    environment.remove("PGPASSFILE");
    psql.setProcessEnvironment(environment);
    psql.start("psql",
               {"-X",
                "-w",
                "-q",
                "-v",
                "ON_ERROR_STOP=1",
                "-U",
                ServerGuard::loginName(kDatabase, name),
                "-d",
                kDatabase,
                "-c",
                statement});
    psql.waitForFinished(30000);
    if (error) {
        *error = QString::fromUtf8(psql.readAllStandardError());
    }
    return psql.exitCode();
}

// Sets a password the way the set-up does: a verifier made on the client, the book's hash beside it.
bool setPassword(const QSqlDatabase& db, const QString& name, const QString& password)
{
    QString error;
    const QString verifier = ServerGuard::scramVerifier(db, password, &error);
    error = verifier.isEmpty() ? error : ServerGuard::setPassword(db, name, verifier, PasswordHash::hash(password));
    if (!error.isEmpty()) {
        qWarning("%s", qPrintable(error));
    }
    return error.isEmpty();
}

bool guard(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(ServerGuard::guardScript())) {
        qWarning("%s", qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

// 管理用户 → 修改 of the user `name` (of role `role`, with id `id`): a new name and a new role.
void modifyUser(QWidget* window,
                qint64 id,
                const QString& name,
                const QString& role,
                const QString& newName,
                const QString& newRole)
{
    CModifyUserDlg modify(window);
    modify.m_strUserName = name;
    modify.m_nUserId = id;
    modify.m_strRole = role;
    modify.m_nAdminCount = 1;
    modify.show();
    modify.m_nameEdit->setText(newName);
    modify.m_roleCombo->setCurrentText(newRole);
    modify.ModifyUser();
}

// The book kBook of the fixture's folder as the guarded server book (data/总店.server), the program's current.
bool useGuardedBook()
{
    QString error;
    ServerBookSettings settings{testServer().host(), 5432, kDatabase, QString()};
    settings.userLogins = true;
    if (!ServerBook::write(kBook, settings, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    AppState::instance().m_strBookName = kBook;
    return true;
}

// `window` shown and logged in as `user` with his password, on the purchases of 所有记录; false when the
// login fails.
bool onPurchases(CLedgerDlg& window, const QString& user)
{
    window.show();
    if (!window.initialised() || !logIn(window, user, passwordOf(user))) {
        return false;
    }
    window.m_nDisplayRange = RangeAll;
    window.ShowPurchases();
    MessageBox::takeShown();
    return true;
}

bool serverHasLogin(const QString& userName)
{
    QSqlDatabase db = QSqlDatabase::database("guard-admin");
    QVariant found;
    queryFirstValue(
        db, {"select 1 from pg_roles where rolname = ?", {ServerGuard::loginName(kDatabase, userName)}}, &found);
    return found.isValid();
}
} // namespace

class TestGuard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void rightsOfEachRole_data();
    void rightsOfEachRole();
    void windowsDoWhatEachRoleMay();
    void usersAndTheirLoginsChangeTogether();
    void tillFollowsItsOwnUser();
    void loginsAreTheBooksOwn();
    void announcementsOnlyRing();
    void connectingAndUploadingWithTheAdministratorsLogin();
    void setUpCommandGuardsAnOlderBook();
    void browserViewReadsThroughEachLogin();
    void cleanup();
    void cleanupTestCase();
};

void TestGuard::initTestCase()
{
    QString error;
    QVERIFY2(testServer().start(&error), qPrintable(error));
}

// A fresh guarded book before every test: three users with passwords, a purchase, a sale, a contact.
void TestGuard::init()
{
    QSqlDatabase::removeDatabase("guard-admin");
    QSqlDatabase db = testServer().freshDatabase(kDatabase);
    QSqlDatabase admin = QSqlDatabase::cloneDatabase(db, "guard-admin");
    QVERIFY(admin.open());
    QVERIFY(makeServerTables(db));
    for (const Person& person : kPeople) {
        QVERIFY(execStatement(db,
                              {"insert into \"USER\" (userName, power, code) values (?, ?, '')",
                               {QString::fromUtf8(person.name), QString::fromUtf8(person.role)}})
                    .isEmpty());
    }
    QVERIFY(runScript(db,
                      "insert into BUY_IN (\"date\", name, number, money, paid, person, remark, \"user\", standby) "
                      "values ('2026-12-01 09:00:00', '可乐', 10, 25, '未付', '供货商甲', '', 'admin', '2.5');"
                      "insert into SALE_OUT (\"date\", name, number, money, paid, person, remark, \"user\", standby) "
                      "values ('2026-12-02 10:00:00', '可乐', 2, 8, '已付', '', '', 'admin', '4');"
                      "insert into ADDRESS (items, name, mobilephone) values ('', '供货商甲', '13800000000');"
                      "insert into table2 (row1, row2, row3, row4) values ('可乐', '2.5', '4', '供货商甲');"
                      "insert into GOODS_ITEMS (items) values ('可乐')"));
    QVERIFY(guard(db));
    QVERIFY(runScript(db,
                      "insert into SHIFT (till, opened, opened_by, opening_float, closed, closed_by, z_number, "
                      "report) values ('一号台', '2026-12-01 08:00:00', '李四', 0, '2026-12-01 20:00:00', '李四', "
                      "1, '{}');"
                      "insert into RECEIPT (number, \"date\", till, cashier, total, discount, cash, card, scan, "
                      "change_given, shift) values (1, '2026-12-01 10:00:00', '一号台', 'admin', 0, 0, 0, 0, 0, 0, 1);"
                      "insert into SHIFT (till, opened, opened_by, opening_float) values ('三号台', "
                      "'2026-12-02 08:00:00', 'admin', 0);"
                      "insert into RECEIPT (number, \"date\", till, cashier, total, discount, cash, card, scan, "
                      "change_given, shift) values (2, '2026-12-02 10:00:00', '三号台', 'admin', 0, 0, 0, 0, 0, 0, "
                      "(select id from SHIFT where till = '三号台'))"));
    for (const Person& person : kPeople) {
        QVERIFY(setPassword(db, QString::fromUtf8(person.name), QString::fromUtf8(person.password)));
    }
    db.close();
}

// What psql may do with each role's own login: exactly what the program lets that role do.
void TestGuard::rightsOfEachRole_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("allowed");
    const QString addSale = "insert into SALE_OUT (\"date\", name, number, money, paid, \"user\") values "
                            "('2026-12-03 09:00:00', '可乐', 1, 4, '已付', '%1')";
    const QString addPurchase = "insert into BUY_IN (\"date\", name, number, money, paid, \"user\") values "
                                "('2026-12-03 09:00:00', '可乐', 1, 2.5, '已付', '%1')";
    struct Case {
        const char* user;
        const char* what;
        QString statement;
        bool allowed;
    };
    const Case cases[] = {
        {"admin", "reads everything", "select sum(money), max(code) from BUY_IN, \"USER\"", true},
        {"admin", "deletes a purchase", "delete from BUY_IN where id = 1", true},
        {"admin", "adds a user", "insert into \"USER\" (userName, power, code) values ('王五', '销售员', '')", true},
        {"admin", "manages the logins", "select kv_sync_logins(null, null, null)", true},
        {"admin", "empties a table", "truncate REMARK_ITEMS", true},
        {"admin", "makes a server role", "create role intruder", false},
        {"张三", "reads purchases and profit", "select sum(money), sum(number) from BUY_IN", true},
        {"张三", "adds a purchase of his own", addPurchase.arg("张三"), true},
        {"张三", "adds a purchase in another's name", addPurchase.arg("admin"), false},
        {"张三", "marks a purchase paid", "update BUY_IN set paid = '已付' where id = 1", true},
        {"张三", "changes a purchase's amount", "update BUY_IN set money = 0 where id = 1", false},
        {"张三", "deletes a sale", "delete from SALE_OUT where id = 1", false},
        {"张三", "reads the contacts", "select mobilephone from ADDRESS", true},
        {"张三", "adds a contact", "insert into ADDRESS (items, name) values ('', '新客户')", true},
        {"张三", "deletes a contact", "delete from ADDRESS", false},
        {"张三", "keeps the catalogue", "update table2 set row2 = '3' where row1 = '可乐'", true},
        {"张三", "reads a password hash", "select code from \"USER\"", false},
        {"张三", "adds a user", "insert into \"USER\" (userName, power, code) values ('王五', '管理员', '')", false},
        {"张三", "manages the logins", "select kv_sync_logins(null, null, null)", false},
        {"张三", "sets another's password", "select kv_set_password('admin', 'SCRAM-SHA-256$x', null)", false},
        {"张三", "empties a table", "truncate SALE_OUT", false},
        {"李四", "reads the stock quantities", "select name, sum(number) from BUY_IN group by name", true},
        {"李四", "reads purchase amounts", "select sum(money) from BUY_IN", false},
        {"李四", "reads a purchase's unit price", "select standby from BUY_IN", false},
        {"李四", "filters the stock by supplier", "select sum(number) from BUY_IN where person = '供货商甲'", true},
        {"李四", "reads the purchase prices", "select row2 from table2", false},
        {"李四", "reads the sale prices", "select row1, row3 from table2", true},
        {"李四", "remembers a sale price", "update table2 set row3 = '5' where row1 = '可乐'", true},
        {"李四", "reads the sales", "select sum(money) from SALE_OUT", true},
        {"李四", "adds a sale of his own", addSale.arg("李四"), true},
        {"李四", "adds a sale in another's name", addSale.arg("admin"), false},
        {"李四", "changes a sale", "update SALE_OUT set money = 9 where id = 1", true},
        {"李四", "deletes a sale", "delete from SALE_OUT where id = 1", true},
        {"李四", "adds a purchase", addPurchase.arg("李四"), false},
        {"李四", "deletes a purchase", "delete from BUY_IN where id = 1", false},
        {"李四", "reads a contact's phone", "select mobilephone from ADDRESS", false},
        // Row-level security hides a closed shift from updates: the statement finds no row to change.
        {"李四",
         "changes a closed Z report",
         "do $$ begin update SHIFT set report = '{}' where z_number = 1; if not found then raise exception "
         "'row-level security left it'; end if; end $$",
         false},
        {"李四",
         "opens a shift in another's name",
         "insert into SHIFT (till, opened, opened_by, opening_float) values ('二号台', '2026-12-03 08:00:00', 'admin', "
         "0)",
         false},
        {"李四",
         "opens a shift of his own",
         "insert into SHIFT (till, opened, opened_by, opening_float) values ('二号台', '2026-12-03 08:00:00', '李四', "
         "0)",
         true},
        {"李四",
         "moves cash in another's name",
         "insert into CASH_MOVE (shift, \"date\", cashier, amount, reason) values (1, '2026-12-03 09:00:00', 'admin', "
         "100, '找零')",
         false},
        {"李四", "reads the user list", "select userName, power from \"USER\"", true},
        {"李四", "adds a user", "insert into \"USER\" (userName, power, code) values ('王五', '管理员', '')", false},
        {"李四",
         "makes himself an administrator",
         "update \"USER\" set power = '管理员' where userName = '李四'",
         false},
        {"李四", "makes a table", "create table mine (x int)", false},
        {"李四", "makes a temporary table", "create temporary table mine (x int)", false},
        // Ids come from the server: an id planted by hand would make the next till's save fail.
        {"张三",
         "plants a purchase's id",
         "insert into BUY_IN (id, \"date\", name, number, money, paid, \"user\") values "
         "((select max(id) + 1 from BUY_IN), '2026-12-03 09:00:00', '可乐', 1, 2.5, '已付', '张三')",
         false},
        {"李四",
         "plants a sale's id",
         "insert into SALE_OUT (id, \"date\", name, number, money, paid, \"user\") values "
         "((select max(id) + 1 from SALE_OUT), '2026-12-03 09:00:00', '可乐', 1, 4, '已付', '李四')",
         false},
        {"张三", "renumbers a catalogue row", "update table2 set id = id + 100", false},
        {"李四",
         "plants a receipt's id",
         "insert into RECEIPT (id, number, \"date\", total, discount, cash, card, scan, change_given, cashier) values "
         "(999, 999, '2026-12-03 09:00:00', 0, 0, 0, 0, 0, 0, '李四')",
         false},
        {"李四",
         "opens a shift already closed",
         "insert into SHIFT (till, opened, opened_by, opening_float, closed, closed_by, z_number, report) values "
         "('三号台', '2026-12-03 08:00:00', '李四', 0, '2026-12-03 20:00:00', '李四', 99, '{}')",
         false},
        // The stock rule is the server's too: 10 bought, 2 sold.
        {"李四", "sells beyond the stock", addSale.arg("李四").replace("'可乐', 1, 4", "'可乐', 1000000, 4"), false},
        {"李四", "sells the whole stock", addSale.arg("李四").replace("'可乐', 1, 4", "'可乐', 8, 4"), true},
        {"李四", "raises a sale beyond the stock", "update SALE_OUT set number = 1000 where id = 1", false},
        {"张三", "sells beyond the stock", addSale.arg("张三").replace("'可乐', 1, 4", "'可乐', 9, 4"), false},
        // The counter's tables: an open shift takes receipts and cash of its sellers, a closed one nothing.
        {"李四",
         "adds a line to another's receipt",
         "insert into RECEIPT_LINE (receipt, line, record) values ((select id from RECEIPT where number = 2), 9, 1)",
         false},
        {"李四",
         "puts a receipt into a closed shift",
         "insert into RECEIPT (number, \"date\", till, cashier, total, discount, cash, card, scan, change_given, "
         "shift) values (3, '2026-12-03 10:00:00', '一号台', '李四', 0, 0, 0, 0, 0, 0, 1)",
         false},
        {"李四",
         "moves cash in a closed shift",
         "insert into CASH_MOVE (shift, \"date\", cashier, amount, reason) values (1, '2026-12-03 09:00:00', '李四', "
         "-50000, '取出')",
         false},
        {"李四",
         "moves cash in an open shift",
         "insert into CASH_MOVE (shift, \"date\", cashier, amount, reason) values ((select id from SHIFT where till "
         "= '三号台'), '2026-12-03 09:00:00', '李四', -500, '取出')",
         true},
        {"李四",
         "sells into an open shift",
         "insert into RECEIPT (number, \"date\", till, cashier, total, discount, cash, card, scan, change_given, "
         "shift) values (3, '2026-12-03 10:00:00', '三号台', '李四', 0, 0, 0, 0, 0, 0, (select id from SHIFT where "
         "till = '三号台')); insert into RECEIPT_LINE (receipt, line, record) select id, 0, 1 from RECEIPT where "
         "number = 3",
         true},
        {"李四",
         "rewrites an open shift's report",
         "update SHIFT set z_number = 77, report = '{}', closed_by = '李四' where till = '三号台'",
         false},
        // What else a login could do to the book or the cluster.
        {"张三", "makes a large object", "select lo_create(0)", false},
        {"李四", "makes a large object from bytes", "select lo_from_bytea(0, 'x')", false},
    };
    for (const Case& c : cases) {
        QTest::addRow("%s %s", c.user, c.what) << QString::fromUtf8(c.user) << c.statement << c.allowed;
    }
}

void TestGuard::rightsOfEachRole()
{
    QFETCH(QString, user);
    QFETCH(QString, statement);
    QFETCH(bool, allowed);
    QString error;
    const int code = asUser(user, passwordOf(user), statement, &error);
    if (allowed) {
        QVERIFY2(code == 0, qPrintable(error));
    } else {
        QVERIFY2(code != 0, "the server let it through");
        QVERIFY2(error.contains("permission denied") || error.contains("row-level security")
                     || error.contains("只有管理员") || error.contains("只能修改自己") || error.contains("库存不足"),
                 qPrintable(error));
    }
}

// The program's windows on the guarded book: the server judges the login, each role does all the program
// gives it, and nothing of a password reaches a file.
void TestGuard::windowsDoWhatEachRoleMay()
{
    LedgerFixture fixture;
    QString error;
    QVERIFY(useGuardedBook());
    {
        CLedgerDlg window;
        window.resize(1400, 900);
        window.show();
        QVERIFY(window.initialised());
        // Nobody is logged in: the name is typed, the last user offered, and nothing has connected.
        QVERIFY(window.m_userCombo->isEditable());
        QCOMPARE(window.m_userCombo->currentText(), QString("admin"));
        QVERIFY(ServerBook::awaitsLogin(kBook));
        QVERIFY(MessageBox::takeShown().isEmpty());

        QVERIFY(!logIn(window, "李四", "wrong"));
        QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QString("密码错误!"));
        QVERIFY(!logIn(window, "nobody", "ls-pw-3"));
        QCOMPARE(MessageBox::takeShown().value(0).text, QString("密码错误!"));

        // The salesperson: sales, the stock without amounts, a sale through the sale form.
        const bool in = logIn(window, "李四", "ls-pw-3");
        QVERIFY2(in, qPrintable(MessageBox::takeShown().value(0).text.replace("\n", " ")));
        QCOMPARE(AppState::instance().m_strRole, QString("销售员"));
        window.m_nDisplayRange = RangeAll;
        window.ShowSales();
        QCOMPARE(window.m_recordList->GetItemCount(), 1);
        window.ShowStock();
        QCOMPARE(window.m_stockList->GetItemCount(), 1);
        QCOMPARE(window.m_stockList->GetItemText(0, 4), QString("8.00"));
        {
            CQueryStockDlg query(&window);
            query.show();
            query.m_buyPersonCombo->setEditText("供货商甲");
            query.RunQuery();
        }
        QCOMPARE(window.m_stockList->GetItemCount(), 1);
        QCOMPARE(window.m_stockList->GetItemText(0, 5), QString());
        window.ShowSales();
        {
            CSaleRecordDlg dialog(&window);
            dialog.show();
            dialog.m_nameCombo->setEditText("可乐");
            emit dialog.m_nameCombo->lineEdit()->textEdited("可乐"); // as typed
            QCOMPARE(dialog.m_priceEdit->text(), QString("4")); // the sale price, read without the purchase price
            dialog.m_numberEdit->setText("3");
            dialog.SaveRecord();
        }
        QCOMPARE(window.m_recordList->GetItemCount(), 2);
        window.SelectListRow(1);
        MessageBox::setNextAnswer(MessageBox::Yes);
        window.DeleteRecords();
        QCOMPARE(window.m_recordList->GetItemCount(), 1);
        shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QString("真的要删除第 2 条记录吗？"));
        // The counter through his own login: a receipt, the X report, the day's close.
        {
            BookConnection db;
            QVERIFY(OpenBookDatabase(&db, kBook));
            Basket basket;
            basket.addOne("可乐", "可乐", 400);
            const CounterSale sale{"2026-12-14 10:00:00", "李四", "一号台"};
            const CheckoutOutcome receipt = CheckoutOperations::checkout(db.database(), basket, {500, 0, 0}, sale);
            QVERIFY2(receipt.done(), qPrintable(receipt.reason));
            ShiftReport report;
            QCOMPARE(ShiftOperations::readXReport(db.database(), "一号台", sale.date, &report), QString());
            QCOMPARE(report.sales, qint64(400));
            const ShiftCloseOutcome closed
                = ShiftOperations::closeShift(db.database(), "一号台", "李四", sale.date, 400, QString());
            QVERIFY2(closed.done(), qPrintable(closed.reason));
        }

        // The normal user: purchases with their amounts, profit.
        MessageBox::setNextAnswer(MessageBox::Yes);
        window.ChangeUser();
        MessageBox::takeShown();
        QVERIFY(logIn(window, "张三", "zs-pw-2"));
        window.ShowPurchases();
        QCOMPARE(window.m_recordList->GetItemCount(), 1);
        QVERIFY2(window.currentSummaryText().contains("进货总额:25.00"), qPrintable(window.currentSummaryText()));
        window.ShowProfit();
        QCOMPARE(window.m_recordList->GetItemCount(), 1);
        window.ShowContacts();
        QCOMPARE(window.m_recordList->GetItemCount(), 1);
        shown = MessageBox::takeShown();
        QVERIFY2(shown.isEmpty(), qPrintable(shown.value(0).text.replace("\n", " ")));
    }
    // No password in any file the program wrote.
    QDirIterator files(fixture.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const Person& person : kPeople) {
            QVERIFY2(!bytes.contains(person.password), qPrintable(file.fileName()));
        }
    }
}

// 管理用户 and 修改密码 change the server's logins in the same step: a new user can log in with psql at once,
// a role change moves his rights, a deleted user's login is gone, and an administrator may rename himself.
void TestGuard::usersAndTheirLoginsChangeTogether()
{
    LedgerFixture fixture;
    QString error;
    QVERIFY(useGuardedBook());
    QList<MessageBox::Shown> shown;
    {
        CLedgerDlg window;
        window.show();
        QVERIFY(window.initialised());
        QVERIFY(logIn(window, "admin", "admin-pw-1"));
        {
            CAddUserDlg add(&window);
            add.m_nameEdit->setText("王五");
            add.m_roleCombo->setCurrentText("普通用户");
            add.AddUser(); // no password: the server takes none
            QCOMPARE(MessageBox::takeShown().value(0).text,
                     QString("服务器帐本的每个用户都必须有密码：服务器不接受空密码。"));
            add.m_passwordEdit->setText("ww-pw-4");
            add.m_confirmEdit->setText("ww-pw-4");
            add.AddUser();
            QCOMPARE(add.result(), int(QDialog::Accepted));
        }
        QCOMPARE(asUser("王五", "ww-pw-4", "select sum(money) from BUY_IN"), 0);
        QVariant id;
        QVERIFY(queryFirstValue(
                    QSqlDatabase::database("guard-admin"), {"select id from \"USER\" where userName = '王五'", {}}, &id)
                    .isEmpty());
        modifyUser(&window, id.toLongLong(), "王五", "普通用户", "王五", "销售员");
        QVERIFY(asUser("王五", "ww-pw-4", "select sum(money) from BUY_IN") != 0);
        QCOMPARE(asUser("王五", "ww-pw-4", "select sum(money) from SALE_OUT"), 0);
        modifyUser(&window, id.toLongLong(), "王五", "销售员", "王小五", "销售员"); // the password goes along
        shown = MessageBox::takeShown();
        QVERIFY2(!serverHasLogin("王五"), qPrintable(shown.value(shown.size() - 1).text.replace("\n", " ")));
        QCOMPARE(asUser("王小五", "ww-pw-4", "select 1"), 0);
        {
            BookConnection db;
            QVERIFY(OpenBookDatabase(&db, kBook));
            QVERIFY(UserOperations::deleteUser(db.database(), id.toLongLong()).done());
        }
        QVERIFY(!serverHasLogin("王小五"));

        // The administrator renames himself: his new login works at once, the program goes on with it.
        QVariant adminId;
        QVERIFY(queryFirstValue(QSqlDatabase::database("guard-admin"),
                                {"select id from \"USER\" where userName = 'admin'", {}},
                                &adminId)
                    .isEmpty());
        modifyUser(&window, adminId.toLongLong(), "admin", "管理员", "店长", "管理员");
        MessageBox::takeShown();
        QCOMPARE(AppState::instance().m_strUserName, QString("店长"));
        QCOMPARE(asUser("店长", "admin-pw-1", "select count(*) from \"USER\""), 0);
        QVERIFY(asUser("admin", "admin-pw-1", "select count(*) from BUY_IN") != 0);
        window.m_nDisplayRange = RangeAll;
        window.ShowPurchases();
        QCOMPARE(window.m_recordList->GetItemCount(), 1);
        shown = MessageBox::takeShown();
        QVERIFY2(shown.isEmpty(), qPrintable(shown.value(0).text.replace("\n", " ")));

        // 修改密码: the current password is the server's to check.
        {
            CChangePasswordDlg change(&window);
            change.m_currentEdit->setText("falsch");
            change.m_newEdit->setText("new-pw-5");
            change.m_confirmEdit->setText("new-pw-5");
            change.ChangePassword();
            QCOMPARE(MessageBox::takeShown().value(0).text, QString("您输入的当前密码不正确!"));
            change.m_currentEdit->setText("admin-pw-1");
            change.ChangePassword();
            QCOMPARE(change.result(), int(QDialog::Accepted));
        }
        QCOMPARE(asUser("店长", "new-pw-5", "select 1"), 0);
        window.ShowSales();
        QVERIFY2(MessageBox::takeShown().size() <= 1, "the window lost its connection");
    }
}

// Another till changes the role of the user logged in here, then deletes him: this till follows each
// change with what the user may read, and logs him out with a word.
void TestGuard::tillFollowsItsOwnUser()
{
    LedgerFixture fixture;
    QVERIFY(useGuardedBook());
    CLedgerDlg window;
    QVERIFY(onPurchases(window, "张三"));
    QSqlDatabase admin = QSqlDatabase::database("guard-admin");
    QVariant id;
    QVERIFY(queryFirstValue(admin, {"select id from \"USER\" where userName = '张三'", {}}, &id).isEmpty());

    QVERIFY(UserOperations::modifyUser(admin, id.toLongLong(), "张三", "销售员", std::nullopt).done());
    QTRY_COMPARE_WITH_TIMEOUT(AppState::instance().m_strRole, QString("销售员"), 10000);
    QVERIFY2(window.windowTitle().contains("销售员"), qPrintable(window.windowTitle()));
    QVERIFY(AppState::instance().m_nModule != ModulePurchases); // a salesperson sees no purchases
    QVERIFY(window.m_bLoggedIn);

    QVERIFY(UserOperations::deleteUser(admin, id.toLongLong()).done());
    QTRY_VERIFY_WITH_TIMEOUT(!window.m_bLoggedIn, 10000);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("用户“张三”已在另一台电脑上被删除，请重新登录。"));
}

// The book finds its logins through its own table and groups, never by the shape of a role's name: roles of
// another book or of nobody that look like this book's logins survive a change of users, and no role's
// comment tells the cluster who the book's users are. A held lock makes a till give up within seconds.
void TestGuard::loginsAreTheBooksOwn()
{
    QSqlDatabase admin = QSqlDatabase::database("guard-admin");
    const QStringList strangers = {"kv_guardbook_uncle_bob_account", // the old shape's prefix
                                   "kv_guardbook_u0123456789_admin", // a group of a book named guardbook_u0123456789
                                   "kv_guardbook_u0123456789abcdef"}; // a login's very shape
    for (const QString& role : strangers) {
        QVERIFY(execStatement(admin, {QString("drop role if exists \"%1\"").arg(role), {}}).isEmpty());
        QVERIFY(execStatement(admin, {QString("create role \"%1\" login").arg(role), {}}).isEmpty());
    }
    QString error;
    QCOMPARE(
        asUser("admin", "admin-pw-1", "insert into \"USER\" (userName, power, code) values ('王五', '销售员', '')"), 0);
    QVERIFY2(asUser("admin", "admin-pw-1", "select kv_sync_logins(null, null, null)", &error) == 0, qPrintable(error));
    QVERIFY(serverHasLogin("王五"));
    QCOMPARE(asUser("admin", "admin-pw-1", "delete from \"USER\" where userName = '王五'"), 0);
    QVERIFY2(asUser("admin", "admin-pw-1", "select kv_sync_logins(null, null, null)", &error) == 0, qPrintable(error));
    QVERIFY(!serverHasLogin("王五"));
    for (const QString& role : strangers) {
        QVariant found;
        QVERIFY(queryFirstValue(admin, {"select 1 from pg_roles where rolname = ?", {role}}, &found).isEmpty());
        QVERIFY2(found.isValid(), qPrintable(role + " was dropped"));
        execStatement(admin, {QString("drop role \"%1\"").arg(role), {}});
    }
    QVariant described;
    QVERIFY(queryFirstValue(admin,
                            {"select count(*) from pg_roles where rolname like 'kv_guardbook%' "
                             "and shobj_description(oid, 'pg_authid') is not null",
                             {}},
                            &described)
                .isEmpty());
    QCOMPARE(described.toInt(), 0);

    // A lock held through psql: the till's statement gives up within the book's lock timeout.
    QVERIFY(execStatement(admin, {"begin", {}}).isEmpty());
    QVERIFY(execStatement(admin, {"lock table SALE_OUT in access exclusive mode", {}}).isEmpty());
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(asUser("李四", "ls-pw-3", "select count(*) from SALE_OUT", &error) != 0, true);
    QVERIFY2(error.contains("lock timeout"), qPrintable(error));
    QVERIFY(waited.elapsed() < 30000);
    QVERIFY(execStatement(admin, {"rollback", {}}).isEmpty());
}

// What other tills learn comes from the book's log, read through each role's rights: a forged announcement
// shows nothing false, a salesperson reads no purchase amounts there, and a change made in "bulk" is logged
// as a change of the whole book instead of staying hidden.
void TestGuard::announcementsOnlyRing()
{
    LedgerFixture fixture;
    QVERIFY(useGuardedBook());
    CLedgerDlg window;
    QVERIFY(onPurchases(window, "admin"));
    const QStringList counters = {window.m_strBuyCount, window.m_strSaleCount, window.m_strProfitTotal};
    QCOMPARE(counters, (QStringList{"1", "1", "-17.00"}));

    QString error;
    QVERIFY2(asUser("李四",
                    "ls-pw-3",
                    "select pg_notify('korvane_book', 'forged buy_in INSERT 999 0 0 0 100 93588170 0')",
                    &error)
                 == 0,
             qPrintable(error));
    QTest::qWait(1500);
    QCOMPARE((QStringList{window.m_strBuyCount, window.m_strSaleCount, window.m_strProfitTotal}), counters);
    QCOMPARE(window.m_recordList->GetItemCount(), 1);

    // The log: nobody below the administrators reads it directly; a salesperson's view of it has no amounts
    // of purchases, a clerk's has them.
    QVERIFY(asUser("admin",
                   "admin-pw-1",
                   "insert into BUY_IN (\"date\", name, number, money, paid, \"user\") values ('2026-12-04 09:00:00', "
                   "'可乐', 5, 12.5, '已付', 'admin')")
            == 0);
    QTRY_COMPARE(window.m_strBuyCount, QString("2"));
    QVERIFY(asUser("李四", "ls-pw-3", "select * from kv_change") != 0);
    QVERIFY(asUser("张三", "zs-pw-2", "select * from kv_change") != 0);
    const QString amounts
        = "do $$ begin if (select coalesce(sum(abs(b_money) + abs(a_money)), 0) from kv_changes_since(0) "
          "where tbl = 'buy_in') %1 0 then raise exception 'amounts: %2'; end if; end $$";
    QVERIFY2(asUser("李四", "ls-pw-3", amounts.arg("<>", "seen"), &error) == 0, qPrintable(error));
    QVERIFY2(asUser("张三", "zs-pw-2", amounts.arg("=", "missing"), &error) == 0, qPrintable(error));

    // A sale made with the old "bulk" switch is not hidden from the other tills.
    QVERIFY2(asUser("李四",
                    "ls-pw-3",
                    "select set_config('korvane.bulk', 'on', false); insert into SALE_OUT (\"date\", name, number, "
                    "money, paid, \"user\") values ('2026-12-04 10:00:00', '可乐', 1, 4, '已付', '李四')",
                    &error)
                 == 0,
             qPrintable(error));
    QTRY_COMPARE(window.m_strSaleCount, QString("2"));
}

// 连接服务器帐本 and 上传到服务器 with a user of the book: the settings keep no login, and an upload gives the
// file's users their logins, refused when the uploader would not stay an administrator.
void TestGuard::connectingAndUploadingWithTheAdministratorsLogin()
{
    LedgerFixture fixture;
    CLedgerDlg window;
    window.show();
    QVERIFY(logIn(window, "admin", ""));
    bool seen = false;
    QList<MessageBox::Shown> refusals;
    whenShown<CConnectServerBookDlg>(
        [&refusals](CConnectServerBookDlg* dialog) {
            QVERIFY(dialog->m_userLoginsCheck->isChecked());
            dialog->m_nameEdit->setText(kBook);
            dialog->m_hostEdit->setText(testServer().host());
            dialog->m_databaseEdit->setText(kDatabase);
            dialog->m_userEdit->setText("张三");
            dialog->m_passwordEdit->setText("wrong");
            refusals += click(dialog->m_connectButton);
            dialog->m_passwordEdit->clear(); // a guarded book takes no empty password: said as such
            refusals += click(dialog->m_connectButton);
            dialog->m_passwordEdit->setText("wrong");
            dialog->m_userLoginsCheck->setChecked(false); // the server's own account: refused, the book is guarded
            dialog->m_userEdit->setText(testServer().user());
            refusals += click(dialog->m_connectButton);
            dialog->m_userLoginsCheck->setChecked(true);
            dialog->m_userEdit->setText("张三");
            dialog->m_passwordEdit->setText("zs-pw-2");
            click(dialog->m_connectButton);
        },
        &seen);
    window.action(CLedgerDlg::CmdConnectServer)->trigger();
    QVERIFY(seen);
    QCOMPARE(refusals.size(), 3);
    QVERIFY2(refusals.at(0).text.contains("密码"), qPrintable(refusals.at(0).text));
    QCOMPARE(refusals.at(1).text,
             QString("这个帐本由服务器核对每个用户，服务器不接受空密码。\n请输入用户“张三”在这个帐本中的密码。"));
    QVERIFY2(refusals.at(2).text.contains("由服务器核对每个用户"), qPrintable(refusals.at(2).text));
    QCOMPARE(AppState::instance().m_strBookName, QString(kBook));
    QFile file(ServerBook::settingsFile(kBook));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    QVERIFY2(kept.contains("logins=user") && kept.contains("user=\r\n") && !kept.contains("zs-pw"), kept.constData());
    QVERIFY(!window.m_bLoggedIn);
    QVERIFY(logIn(window, "张三", "zs-pw-2"));
    cleanup();

    // An upload into an empty guarded book, whose one user is its administrator: the file's users get
    // logins without passwords, and the uploader must be one of the file's administrators.
    QSqlDatabase db = QSqlDatabase::database("guard-admin");
    QVERIFY(runScript(db,
                      "delete from BUY_IN; delete from SALE_OUT; delete from ADDRESS; delete from table2;"
                      "delete from GOODS_ITEMS; delete from \"USER\" where userName <> 'admin';"
                      "update \"USER\" set userName = '店员' where userName = 'admin'"));
    QVERIFY(setPassword(db, "店员", "dy-pw-6"));
    fixture.addUser("李四", "销售员", "file-pw");
    const auto upload = [&](const QString& user, const QString& password) {
        CUploadBookDlg dialog(fixture.file("data/mervalo.sto"));
        dialog.m_nameEdit->setText("上传的");
        dialog.m_hostEdit->setText(testServer().host());
        dialog.m_databaseEdit->setText(kDatabase);
        dialog.m_userEdit->setText(user);
        dialog.m_passwordEdit->setText(password);
        return click(dialog.m_connectButton);
    };
    // 店员 is no user of the file: refused, nothing changed.
    QList<MessageBox::Shown> said = upload("店员", "dy-pw-6");
    QVERIFY2(!said.isEmpty() && said.last().text.contains("不是管理员"), qPrintable(said.value(0).text));
    QCOMPARE(asUser("店员", "dy-pw-6", "select userName from \"USER\""), 0);
    QVERIFY(runScript(db, "update \"USER\" set userName = 'admin' where userName = '店员'"));
    QVERIFY(setPassword(db, "admin", "admin-pw-1"));
    said = upload("admin", "admin-pw-1");
    QVERIFY2(!said.isEmpty() && said.first().text.contains("李四"), qPrintable(said.value(0).text));
    QVERIFY(serverHasLogin("李四"));
    QVERIFY(asUser("李四", "file-pw", "select 1") != 0); // no server password until the administrator sets one
    QCOMPARE(asUser("admin", "admin-pw-1", "select count(*) from \"USER\""), 0);
    UnregisterBookDataSource("上传的");
}

// korvane-server-book --guard brings a book of the shared account over: its users get their own logins with
// the passwords typed (none for an empty line), and the shared account no longer reaches the book.
void TestGuard::setUpCommandGuardsAnOlderBook()
{
    {
        QSqlDatabase db = testServer().freshDatabase("older");
        QVariant known;
        QVERIFY(queryFirstValue(db, {"select 1 from pg_roles where rolname = 'till'", {}}, &known).isEmpty());
        QVERIFY(known.isValid() || runScript(db, "create role till login"));
        QVERIFY(runScript(db, "alter role till password 'till-pw'; alter database older owner to till; set role till"));
        QVERIFY(makeServerTables(db));
        for (const Person& person : kPeople) {
            QVERIFY(execStatement(db,
                                  {"insert into \"USER\" (userName, power, code) values (?, ?, '')",
                                   {QString::fromUtf8(person.name), QString::fromUtf8(person.role)}})
                        .isEmpty());
        }
        QVERIFY(runScript(db,
                          "insert into BUY_IN (\"date\", name, number, money, \"user\") values "
                          "('2026-12-01 09:00:00', '可乐', 10, 25, 'admin'); reset role"));
        db.close();
    }
    QSqlDatabase::removeDatabase("older");
    QString output;
    // The passwords of admin, 张三 (none yet) and 李四.
    QVERIFY2(runServerBookCommand({"--guard", "older"}, "adm-older\n\nls-older\n", &output) == 0, qPrintable(output));
    QVERIFY2(output.contains("张三 has no password yet") && output.contains("the account till no longer reaches"),
             qPrintable(output));

    const auto run = [](const QString& login, const QString& password, const QString& statement, QString* error) {
        QProcess psql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PGPASSWORD", password);
        env.insert("PGHOST", testServer().host());
        psql.setProcessEnvironment(env);
        psql.start("psql", {"-X", "-w", "-q", "-v", "ON_ERROR_STOP=1", "-U", login, "-d", "older", "-c", statement});
        psql.waitForFinished(30000);
        *error = QString::fromUtf8(psql.readAllStandardError());
        return psql.exitCode();
    };
    QString error;
    QVERIFY(run("till", "till-pw", "select count(*) from BUY_IN", &error) != 0);
    QVERIFY2(error.contains("permission denied"), qPrintable(error));
    QCOMPARE(run(ServerGuard::loginName("older", "admin"), "adm-older", "delete from BUY_IN", &error), 0);
    QCOMPARE(run(ServerGuard::loginName("older", "李四"), "ls-older", "select sum(number) from BUY_IN", &error), 0);
    QVERIFY(run(ServerGuard::loginName("older", "李四"), "ls-older", "select sum(money) from BUY_IN", &error) != 0);
    QVERIFY(run(ServerGuard::loginName("older", "张三"), "", "select 1", &error) != 0);
    testServer().dropDatabase("older");
}

// The browser view of a guarded book: the server checks each login, and each user's pages are read through
// his own login, so the server gives each exactly what it gives him in the program.
void TestGuard::browserViewReadsThroughEachLogin()
{
    LedgerFixture fixture;
    QString error;
    QVERIFY(useGuardedBook());
    QCOMPARE(RegisterBookDataSource(kBook, true), DataSourceResult::Registered);
    {
        WebSettings web;
        web.bookName = kBook;
        web.port = 0;
        WebServer server(web);
        QVERIFY2(server.start(&error), qPrintable(error));
        Browser seller(server.port());
        QCOMPARE(seller.logIn("李四", "wrong").status, 401);
        QCOMPARE(seller.logIn("nobody", "ls-pw-3").status, 401);
        QCOMPARE(seller.logIn("李四", "ls-pw-3").status, 303);
        Browser owner(server.port());
        QCOMPARE(owner.logIn("admin", "admin-pw-1").status, 303);
        // Turn about, each page through its user's own login.
        Reply reply = seller.get("/stock");
        QCOMPARE(reply.status, 200);
        QVERIFY2(reply.body.contains("<td>可乐</td>") && !reply.body.contains("库存金额"),
                 qPrintable(reply.body.right(600)));
        reply = owner.get("/stock");
        QVERIFY(reply.body.contains("库存金额") && reply.body.contains("<td>20.00</td>")); // 8 left at 2.50
        reply = seller.get("/today");
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.body.contains("sales-month") && !reply.body.contains("profit-month"));
        reply = owner.get("/records?kind=purchases&range=5");
        QVERIFY(reply.body.contains("进货总量:10.00 进货总额:25.00"));
        reply = seller.get("/records?kind=purchases&range=5");
        QVERIFY(reply.body.contains("销售总量:2.00 销售总额:8.00"));
        QCOMPARE(owner.get("/charts").status, 200);
    }
    LogInToServerBook(kBook, QString(), QString());
    UnregisterBookDataSource(kBook);
}

// Nobody stays logged in to the book, whatever the test did.
void TestGuard::cleanup()
{
    UnregisterBookDataSource(kBook);
    LogInToServerBook(kBook, QString(), QString());
    AppState::instance().m_strBookName = "mervalo";
    MessageBox::takeShown();
}

void TestGuard::cleanupTestCase()
{
    QSqlDatabase::removeDatabase("guard-admin");
}

QTEST_MAIN(TestGuard)
#include "tst_guard.moc"
