#include "LedgerFixture.h"
#include "config/GbkText.h"
#include "controls/AutoBackupRunner.h"
#include "controls/CHoverButton.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "db/AutoBackup.h"
#include "db/BackgroundYield.h"
#include "db/BookBackup.h"
#include "db/BookDatabase.h"
#include "db/BookSchema.h"
#include "ledger/CheckoutOperations.h"
#include "ledger/ShiftOperations.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CProgStatusBar.h"
#include "mainwnd/CRecordListCtrl.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

namespace
{
QByteArray checksum(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A logged-in administrator on the purchase list of all records; the trash lives in the fixture.
struct Shop {
    explicit Shop(bool autoBackups = false)
    {
        AutoBackupRunner::setSuppressedForTesting(!autoBackups);
        qputenv("XDG_DATA_HOME", fixture.file("xdg").toUtf8());
        Clock::setNowForTesting(QDateTime(QDate(2024, 3, 7), QTime(10, 0)));
        fixture.writeSetIni({"0", "admin", "5", "0", "0", "0"});
        fixture.addUser("李四", Role::Salesperson, "ls");
        fixture.addRecord(true, "2024-03-01 08:00:00", "米", 10, 50);
        AppState::instance().m_strWorkDir = fixture.path();
        window = std::make_unique<CLedgerDlg>();
        window->resize(1400, 900);
        window->show();
        window->m_userCombo->setCurrentIndex(window->m_userCombo->findText("admin"));
        QTest::mouseClick(window->m_loginButton, Qt::LeftButton);
        window->ShowPurchases();
    }
    ~Shop()
    {
        window.reset();
        AutoBackupRunner::setSuppressedForTesting(true);
        Clock::setNowForTesting({});
        BookBackup::setFailureForTesting({});
        qunsetenv("XDG_DATA_HOME");
    }
    QString book() const { return fixture.file("data/mervalo.sto"); }
    // What data/ holds for the open book: its file, or its server settings.
    QString bookFileName() const { return LedgerFixture::onServer() ? "mervalo.server" : "mervalo.sto"; }
    // Equal when the open book holds the same: the file's bytes, or every row on the server.
    QByteArray fingerprint()
    {
        return LedgerFixture::onServer()
                   ? QCryptographicHash::hash(fixture.bookContents().toUtf8(), QCryptographicHash::Sha256)
                   : checksum(book());
    }
    // A backup of the open book written straight to `target`, without the menu.
    bool backupDirect(const QString& target, QString* error)
    {
        if (!LedgerFixture::onServer()) {
            return BookBackup::backup(book(), target, error);
        }
        BookConnection connection;
        return OpenBookDatabase(&connection, "mervalo")
               && BookBackup::backupServer(connection.database(), target, error);
    }
    // The book a restore replaced went to the trash: the book file, or a copy of what the server book held.
    bool oldBookInTrash() const
    {
        const QStringList trashed = QDir(fixture.file("xdg/Trash/files")).entryList(QDir::Files);
        return LedgerFixture::onServer() ? trashed.size() == 1 && trashed.first().startsWith("mervalo（恢复前 ")
                                         : trashed.contains("mervalo.sto");
    }
    QList<MessageBox::Shown> backupTo(const QString& path)
    {
        MessageBox::takeShown();
        FileDialog::setNextFileName(path);
        window->BackupBook();
        return MessageBox::takeShown();
    }
    QList<MessageBox::Shown> restoreFrom(const QString& path)
    {
        MessageBox::takeShown();
        FileDialog::setNextFileName(path);
        window->RestoreBook();
        return MessageBox::takeShown();
    }
    // Logs out and in again as admin; the daily backup that may start is waited for.
    void logInAgain()
    {
        MessageBox::setNextAnswer(MessageBox::Yes);
        window->ChangeUser();
        MessageBox::takeShown();
        window->m_userCombo->setCurrentIndex(window->m_userCombo->findText("admin"));
        QTest::mouseClick(window->m_loginButton, Qt::LeftButton);
        waitForBackups();
    }
    static void waitForBackups()
    {
        AutoBackupRunner::waitForAll();
        QCoreApplication::processEvents();
    }
    QStringList snapshotNames() const
    {
        return QDir(AutoBackup::folder("mervalo")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    LedgerFixture fixture;
    std::unique_ptr<CLedgerDlg> window;
};

// `count` purchases of 500 products with a remark of 100 characters each, in one transaction.
bool addPurchases(LedgerFixture& fixture, int count)
{
    bool added = false;
    {
        QSqlDatabase db = fixture.openBook("filler");
        QSqlQuery query(db);
        added = db.transaction()
                && query.prepare("insert into BUY_IN (\"date\", name, number, money, remark) values (?, ?, 1, 2, ?)");
        for (int i = 0; added && i < count; ++i) {
            query.addBindValue("2024-03-02 08:00:00");
            query.addBindValue(QString("商品%1").arg(i % 500));
            query.addBindValue(QString(100, QChar('x')));
            added = query.exec();
        }
        added = added && db.commit();
    }
    QSqlDatabase::removeDatabase("filler");
    return added;
}

// Purchases in a book file, counted.
int purchasesIn(const QString& file)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
        db.setDatabaseName(file);
        QSqlQuery query(db);
        if (db.open() && query.exec("select count(*) from BUY_IN") && query.next()) {
            count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase("peek");
    return count;
}
} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void offeredName();
    void backupIsAConsistentSnapshot();
    void backgroundSnapshotLetsSavesThrough();
    void dailySnapshotGivesWayToTheWindow();
    void restoreKeepsTodaysUsers();
    void receiptsAndShiftsTravelWithTheBook();
    void ownFileRefused();
    void unusableBackupsRefused_data();
    void unusableBackupsRefused();
    void failureAtEachStepKeepsTheBook_data();
    void failureAtEachStepKeepsTheBook();
    void backupToUnwritableFolder();
    void backupNeverReplacesABook_data();
    void backupNeverReplacesABook();
    void backupAsksBeforeReplacing();
    void restoreWithoutATrash_data();
    void restoreWithoutATrash();
    void automaticBackupAtTheFirstLoginOfADay();
    void automaticBackupBeforeReplacingSteps();
    void automaticBackupsOfAYear();
    void automaticBackupOnAFullDisk();
    void automaticBackupsTurnedOff();
};

void TestBackup::offeredName()
{
    QCOMPARE(BookBackup::offeredName("二店", QDate(2024, 3, 7)), QString("2024-3-7帐本“二店”数据库备份.sto"));
    Shop shop;
    shop.backupTo(shop.fixture.file("b.sto"));
    const auto asked = FileDialog::takeAsked();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().caption, QString("导出备份数据库"));
    QCOMPARE(asked.first().suggested, QString("2024-3-7帐本“mervalo”数据库备份.sto"));
    QCOMPARE(asked.first().filter, QString("数据库文件(*.sto)"));
}

void TestBackup::backupIsAConsistentSnapshot()
{
    Shop shop;
    // Another connection is in the middle of writing: committed rows are in the backup, the rest not.
    QSqlDatabase writer = shop.fixture.openBook("writer");
    QSqlQuery query(writer);
    QVERIFY(
        query.exec("insert into BUY_IN (\"date\", name, number, money) values ('2024-03-02 08:00:00', '面', 1, 2)"));
    QVERIFY(writer.transaction());
    QVERIFY(
        query.exec("insert into BUY_IN (\"date\", name, number, money) values ('2024-03-03 08:00:00', '油', 1, 2)"));
    const QString target = shop.fixture.file("backup.sto");
    QString error;
    QVERIFY2(shop.backupDirect(target, &error), qPrintable(error));
    writer.rollback();
    query.finish();
    writer.close();
    QSqlDatabase::removeDatabase("writer");
    QVERIFY2(BookBackup::checkRestorable(target, &error), qPrintable(error));
    QCOMPARE(shop.fixture.texts("select name from BUY_IN order by id", {}, "../backup"), QStringList({"米", "面"}));
    // Through the menu command: the success message, and the working directory kept.
    const auto shown = shop.backupTo(shop.fixture.file("menu.sto"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("数据库备份成功!"));
    QCOMPARE(shown.first().icon, MessageBox::Information);
    QVERIFY(QFile::exists(shop.fixture.file("menu.sto")));
    QCOMPARE(QDir::currentPath(), QDir(shop.fixture.path()).canonicalPath());
    QCOMPARE(QDir(shop.fixture.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).size(), 0);
}

// The daily snapshot copies a book in pieces: saves go on meanwhile (each a commit of its own), and the
// copy is still one consistent book holding every row committed before it ended, however often the saves
// made it start again.
void TestBackup::backgroundSnapshotLetsSavesThrough()
{
    if (LedgerFixture::onServer()) {
        QSKIP("a book file is copied in pieces");
    }
    LedgerFixture fixture;
    QVERIFY(addPurchases(fixture, 40000));
    const QString target = fixture.file("snapshot.sto");
    std::atomic<bool> done{false};
    bool copied = false;
    QString error;
    std::thread copier([&] {
        copied = BookBackup::backup(
            fixture.file("data/mervalo.sto"), target, &error, nullptr, BookBackup::BackupPace::Yielding);
        done = true;
    });
    int saves = 0;
    {
        QSqlDatabase writer = fixture.openBook("writer");
        QSqlQuery query(writer);
        while (!done) {
            QVERIFY(query.exec(
                "insert into SALE_OUT (\"date\", name, number, money) values ('2026-03-02 08:00:00', '米', 1, 3)"));
            ++saves;
        }
    }
    QSqlDatabase::removeDatabase("writer");
    copier.join();
    QVERIFY2(copied, qPrintable(error));
    QVERIFY(saves > 0);
    QVERIFY2(BookBackup::checkRestorable(target, &error), qPrintable(error));
    QCOMPARE(fixture.scalar("select count(*) from BUY_IN", {}, "../snapshot").toInt(), 40000);
    const int sales = fixture.scalar("select count(*) from SALE_OUT", {}, "../snapshot").toInt();
    QVERIFY(sales >= 0 && sales <= saves);
}

// The day's snapshot gives way to the window: while the window's thread works, away from its event loop,
// the snapshot waits between its pieces; once the window waits for events it goes on, and it is whole.
void TestBackup::dailySnapshotGivesWayToTheWindow()
{
    Shop shop;
    constexpr int Added = 20000; // several pieces of the copy on either engine
    QVERIFY(addPurchases(shop.fixture, Added));
    BackgroundYield::watchThisThread();
    AutoBackup::Source source = AutoBackup::sourceOf("mervalo");
    source.inBackground = true;
    std::atomic<bool> done{false};
    bool taken = false;
    QString path;
    QString error;
    std::thread snapshot([&] {
        taken = AutoBackup::take(source, Clock::now(), &path, &error);
        done = true;
    });
    QThread::msleep(800); // the window's thread at work
    const bool doneWhileBusy = done;
    QEventLoop idle;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &idle, [&] {
        if (done) {
            idle.quit();
        }
    });
    poll.start(20);
    QTimer::singleShot(60000, &idle, &QEventLoop::quit);
    idle.exec();
    snapshot.join();
    QVERIFY(!doneWhileBusy);
    QVERIFY2(taken, qPrintable(error));
    QCOMPARE(purchasesIn(path), Added + 1);
}

void TestBackup::restoreKeepsTodaysUsers()
{
    Shop shop;
    const QString backup = shop.fixture.file("old.sto");
    QCOMPARE(shop.backupTo(backup).first().text, QString("数据库备份成功!"));
    // Since the backup: a user added, one deleted, a purchase added.
    shop.fixture.addUser("张三", Role::Normal, "zs");
    shop.fixture.exec("delete from \"USER\" where userName = '李四'");
    shop.fixture.addRecord(true, "2024-03-06 08:00:00", "新货", 1, 1);
    shop.window->ShowPurchases();
    QCOMPARE(shop.window->m_recordList->GetItemCount(), 2);
    AppState::instance().m_strSummaryProduct = "米";

    MessageBox::setNextAnswer(MessageBox::Yes);
    const auto shown = shop.restoreFrom(backup);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).text, QString("进行数据恢复操作后，现有数据将会被全部覆盖，是否继续数据恢复操作？"));
    QCOMPARE(shown.at(0).icon, MessageBox::Warning);
    QCOMPARE(shown.at(1).text, QString("数据库恢复成功!"));
    // The list shows the backup's records, product text 所有.
    QCOMPARE(shop.window->m_recordList->GetItemCount(), 1);
    QCOMPARE(AppState::instance().m_strSummaryProduct, QString("所有"));
    QVERIFY(shop.window->m_strSummary.contains(" 商品:所有 "));
    // Today's users: 张三 with his password hash, 李四 gone; admin still logged in.
    QCOMPARE(shop.fixture.texts("select userName from \"USER\" order by id"), QStringList({"admin", "张三"}));
    QVERIFY(shop.window->m_bLoggedIn);
    QVERIFY(!QFile::exists(shop.fixture.file("userTemp.dat")));
    // The replaced book is in the trash.
    QVERIFY(shop.oldBookInTrash());
    // 张三 logs in with his password.
    shop.window->ChangeUser();
    shop.window->m_userCombo->setCurrentIndex(shop.window->m_userCombo->findText("张三"));
    shop.window->m_passwordEdit->setText("zs");
    QTest::mouseClick(shop.window->m_loginButton, Qt::LeftButton);
    QVERIFY(shop.window->m_bLoggedIn);
    QCOMPARE(AppState::instance().m_strUserName, QString("张三"));
}

// A book's receipts, shifts and cash moves are part of its backup and come back with its restore, on a
// book file and on a server book (where they are copied table by table).
void TestBackup::receiptsAndShiftsTravelWithTheBook()
{
    Shop shop;
    const CounterSale sale{"2024-03-07 10:00:00", "admin", "一号台"};
    const auto sellRice = [&](qint64 cash) {
        BookConnection db;
        QVERIFY(OpenBookDatabase(&db, "mervalo"));
        Basket basket;
        basket.addOne("米", "米", 600);
        QVERIFY(CheckoutOperations::checkout(db.database(), basket, {cash, 0, 0}, sale).done());
    };
    {
        BookConnection db;
        QVERIFY(OpenBookDatabase(&db, "mervalo"));
        QVERIFY(ShiftOperations::openShift(db.database(), "一号台", "admin", sale.date, 10000).done());
        QVERIFY(ShiftOperations::moveCash(db.database(), "一号台", "admin", sale.date, -500, "零钱").done());
    }
    sellRice(1000);
    {
        BookConnection db;
        QVERIFY(OpenBookDatabase(&db, "mervalo"));
        QVERIFY(ShiftOperations::closeShift(db.database(), "一号台", "admin", sale.date, 10100, QString()).done());
    }
    const QString counterRows = "select 'R', number, total, shift from RECEIPT union all select 'L', receipt, line, "
                                "record from RECEIPT_LINE union all select 'S', id, z_number, opening_float from SHIFT "
                                "union all select 'C', id, shift, amount from CASH_MOVE order by 1, 2";
    const QStringList before = shop.fixture.texts(counterRows);
    QCOMPARE(before.size(), 4); // a receipt, its line, the shift, the cash move
    const QString backup = shop.fixture.file("counter.sto");
    QCOMPARE(shop.backupTo(backup).first().text, QString("数据库备份成功!"));
    QCOMPARE(shop.fixture.texts(counterRows, {}, "../counter"), before);

    sellRice(600); // a second receipt, and a new shift, after the backup
    MessageBox::setNextAnswer(MessageBox::Yes);
    QCOMPARE(shop.restoreFrom(backup).last().text, QString("数据库恢复成功!"));
    QCOMPARE(shop.fixture.texts(counterRows), before);
    sellRice(600); // numbered after the backup's receipt, in a shift of its own
    QCOMPARE(shop.fixture.texts("select number from RECEIPT order by number"), (QStringList{"1", "2"}));
    QCOMPARE(shop.fixture.scalar("select count(*) from SHIFT where closed is null").toInt(), 1);
}

void TestBackup::ownFileRefused()
{
    if (LedgerFixture::onServer()) {
        QSKIP("a book on a server has no file of its own to restore from");
    }
    Shop shop;
    const QByteArray before = shop.fingerprint();
    for (const QString& path : {shop.book(), shop.fixture.file("data/../data/./mervalo.sto")}) {
        const auto shown = shop.restoreFrom(path);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QString("试图用原数据库进行恢复,操作失败!"));
        QCOMPARE(shown.first().caption, QString("注意"));
        QCOMPARE(shown.first().icon, MessageBox::Warning);
    }
    QCOMPARE(shop.fingerprint(), before);
}

void TestBackup::unusableBackupsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << "text";
    QTest::newRow("truncated backup") << "truncated";
    QTest::newRow("another schema") << "schema";
    QTest::newRow("missing file") << "missing";
}

void TestBackup::unusableBackupsRefused()
{
    QFETCH(QString, kind);
    Shop shop;
    const QString path = shop.fixture.file("bad.sto");
    if (kind == "text") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("进货\t米\r\n");
    } else if (kind == "truncated") {
        QString error;
        QVERIFY(shop.backupDirect(path, &error));
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2));
    } else if (kind == "schema") {
        QVERIFY(BookSchema::createBookFile(path));
        shop.fixture.exec("drop table table2", {}, "../bad");
    }
    const QByteArray before = shop.fingerprint();
    MessageBox::setNextAnswer(MessageBox::Yes);
    const auto shown = shop.restoreFrom(path);
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown.last().text.startsWith("文件“"), qPrintable(shown.last().text));
    QVERIFY(shown.last().text.contains("不是可以恢复的帐本备份"));
    QCOMPARE(shop.fingerprint(), before);
    QCOMPARE(QDir(shop.fixture.file("data")).entryList(QDir::Files | QDir::Hidden), QStringList({shop.bookFileName()}));
}

void TestBackup::failureAtEachStepKeepsTheBook_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("copy") << int(BookBackup::RestoreStep::Copy);
    QTest::newRow("users") << int(BookBackup::RestoreStep::Users);
    QTest::newRow("trash") << int(BookBackup::RestoreStep::Trash);
    QTest::newRow("rename") << int(BookBackup::RestoreStep::Rename);
}

void TestBackup::failureAtEachStepKeepsTheBook()
{
    QFETCH(int, step);
    if (LedgerFixture::onServer() && step == int(BookBackup::RestoreStep::Rename)) {
        QSKIP("a server book's restore renames nothing");
    }
    Shop shop;
    const QString backup = shop.fixture.file("old.sto");
    shop.backupTo(backup);
    shop.fixture.addRecord(true, "2024-03-06 08:00:00", "新货", 1, 1);
    const QByteArray before = shop.fingerprint();
    const bool trashBefore = QFileInfo::exists(shop.fixture.file("xdg/Trash"));
    BookBackup::setFailureForTesting([step](BookBackup::RestoreStep at) { return int(at) == step; });
    MessageBox::setNextAnswer(MessageBox::Yes);
    const auto shown = shop.restoreFrom(backup);
    QVERIFY2(shown.last().text.startsWith("数据库恢复失败，现有帐本保持原样。"), qPrintable(shown.last().text));
    if (step != int(BookBackup::RestoreStep::Rename)) { // the book went to the trash and came back from it
        QCOMPARE(QFileInfo::exists(shop.fixture.file("xdg/Trash")), trashBefore); // no folders left behind
    }
    QCOMPARE(shop.fingerprint(), before);
    QCOMPARE(QDir(shop.fixture.file("data")).entryList(QDir::Files | QDir::Hidden), QStringList({shop.bookFileName()}));
    QVERIFY(QDir(shop.fixture.file("xdg/Trash/files")).isEmpty());
    // The book is open and working.
    shop.window->ShowPurchases();
    QCOMPARE(shop.window->m_recordList->GetItemCount(), 2);
    BookBackup::setFailureForTesting(nullptr);
    if (step != int(BookBackup::RestoreStep::Copy)) {
        return;
    }
    // A disk that is full: the same, and no folder made for the trash stays behind.
    {
        FileSizeLimit limit(4096);
        MessageBox::setNextAnswer(MessageBox::Yes);
        const auto full = shop.restoreFrom(backup);
        QVERIFY2(full.last().text.startsWith("数据库恢复失败，现有帐本保持原样。"), qPrintable(full.last().text));
    }
    QCOMPARE(shop.fingerprint(), before);
    QCOMPARE(QFileInfo::exists(shop.fixture.file("xdg/Trash")), trashBefore);
}

void TestBackup::backupToUnwritableFolder()
{
    Shop shop;
    QFile blocker(shop.fixture.file("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QStringList before = QDir(shop.fixture.path()).entryList(QDir::Files | QDir::Hidden);
    const auto shown = shop.backupTo(shop.fixture.file("blocker/b.sto"));
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.startsWith("数据库备份失败"), qPrintable(shown.first().text));
    QCOMPARE(shown.first().icon, MessageBox::Critical);
    QCOMPARE(QDir(shop.fixture.path()).entryList(QDir::Files | QDir::Hidden), before);
}

void TestBackup::backupNeverReplacesABook_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    const QString elsewhere = "\n请另选位置或文件名。";
    QTest::newRow("open book") << "data/mervalo.sto"
                               << "“%1”是当前正在使用的帐本文件，不能用备份替换它。" + elsewhere;
    QTest::newRow("open book by another path") << "data/../data/./mervalo.sto"
                                               << "“%1”是当前正在使用的帐本文件，不能用备份替换它。" + elsewhere;
    QTest::newRow("another book") << "data/二店.sto"
                                  << "“%1”是帐本“二店”的文件，不能用备份替换它。" + elsewhere;
    QTest::newRow("template") << "data/NewBook.newS"
                              << "“%1”是新建帐本所用的模板文件，不能用备份替换它：否则以后新建的帐本都会带上当前帐本的"
                                 "记录和用户。"
                                     + elsewhere;
    QTest::newRow("link to the template")
        << "link.sto"
        << "“%1”是新建帐本所用的模板文件，不能用备份替换它：否则以后新建的帐本都会带上"
           "当前帐本的记录和用户。"
               + elsewhere;
}

void TestBackup::backupNeverReplacesABook()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    if (LedgerFixture::onServer() && target.contains("mervalo")) {
        QSKIP("a book on a server has no file of its own");
    }
    Shop shop;
    shop.fixture.makeBookFile("NewBook.newS");
    shop.fixture.makeBookFile("二店.sto");
    QVERIFY(QFile::link(shop.fixture.file("data/NewBook.newS"), shop.fixture.file("link.sto")));
    shop.fixture.exec("update \"USER\" set code = 'secret' where userName = 'admin'");
    const QStringList books = {"data/二店.sto", "data/NewBook.newS"};
    QList<QByteArray> before;
    for (const QString& book : books) {
        before.append(checksum(shop.fixture.file(book)));
    }
    const QByteArray openBook = shop.fingerprint();
    const auto shown = shop.backupTo(shop.fixture.file(target));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, message.arg(QFileInfo(shop.fixture.file(target)).absoluteFilePath()));
    QCOMPARE(shown.first().caption, QString("注意"));
    QCOMPARE(shown.first().icon, MessageBox::Warning);
    for (int i = 0; i < books.size(); ++i) {
        QCOMPARE(checksum(shop.fixture.file(books.at(i))), before.at(i));
    }
    QCOMPARE(shop.fingerprint(), openBook);
    QCOMPARE(QDir(shop.fixture.file("data")).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());
    // The template still makes books without records whose admin has no password.
    QVERIFY(QFile::copy(shop.fixture.file("data/NewBook.newS"), shop.fixture.file("data/三店.sto")));
    QCOMPARE(shop.fixture.scalar("select count(*) from BUY_IN", {}, "三店").toInt(), 0);
    QCOMPARE(shop.fixture.scalar("select code from \"USER\" where userName = 'admin'", {}, "三店").toString(),
             QString());
    // The open book keeps working.
    shop.fixture.addRecord(true, "2024-03-06 08:00:00", "新货", 1, 1);
    shop.window->ShowPurchases();
    QCOMPARE(shop.window->m_recordList->GetItemCount(), 2);
}

void TestBackup::backupAsksBeforeReplacing()
{
    Shop shop;
    const QString target = shop.fixture.file("old.sto");
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("an earlier file");
    file.close();
    // 否 (the default) keeps the file.
    MessageBox::setNextAnswer(MessageBox::No);
    auto shown = shop.backupTo(target);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("old.sto 已存在。\n要替换它吗？"));
    QCOMPARE(shown.first().caption, QString("确认另存为"));
    QCOMPARE(shown.first().icon, MessageBox::Warning);
    QCOMPARE(shown.first().buttons, MessageBox::Yes | MessageBox::No);
    QCOMPARE(checksum(target), QCryptographicHash::hash("an earlier file", QCryptographicHash::Sha256));
    // 是 replaces it with the backup.
    MessageBox::setNextAnswer(MessageBox::Yes);
    shown = shop.backupTo(target);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().text, QString("数据库备份成功!"));
    QString error;
    QVERIFY2(BookBackup::checkRestorable(target, &error), qPrintable(error));
}

void TestBackup::restoreWithoutATrash_data()
{
    QTest::addColumn<QString>("blocked");
    // The trash's folder is a file; the user's data folder cannot be made (its parent is a file).
    QTest::newRow("trash is a file") << "xdg/Trash";
    QTest::newRow("no data folder") << "xdg";
}

void TestBackup::restoreWithoutATrash()
{
    QFETCH(QString, blocked);
    Shop shop;
    const QString backup = shop.fixture.file("old.sto");
    shop.backupTo(backup);
    shop.fixture.addRecord(true, "2024-03-06 08:00:00", "新货", 1, 1);
    QDir(shop.fixture.file("xdg")).removeRecursively();
    if (blocked.contains('/')) {
        QVERIFY(QDir().mkpath(shop.fixture.file("xdg")));
    }
    QFile blocker(shop.fixture.file(blocked));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray before = shop.fingerprint();
    const QStringList filesBefore = QDir(shop.fixture.path()).entryList(QDir::AllEntries | QDir::Hidden);

    MessageBox::setNextAnswer(MessageBox::Yes);
    const auto shown = shop.restoreFrom(backup);
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown.last().text.startsWith("数据库恢复失败，现有帐本保持原样。"), qPrintable(shown.last().text));
    QVERIFY2(shown.last().text.contains("回收站"), qPrintable(shown.last().text));
    QCOMPARE(shop.fingerprint(), before);
    QCOMPARE(QDir(shop.fixture.file("data")).entryList(QDir::Files | QDir::Hidden), QStringList({shop.bookFileName()}));
    // Nothing went to a stand-in trash beside the program.
    QCOMPARE(QDir(shop.fixture.path()).entryList(QDir::AllEntries | QDir::Hidden), filesBefore);
    shop.window->ShowPurchases();
    QCOMPARE(shop.window->m_recordList->GetItemCount(), 2);
}

// The first login of a day takes a snapshot of the book in the background, a second login that day none,
// the next day's first login another; each is a book holding the records of its moment.
void TestBackup::automaticBackupAtTheFirstLoginOfADay()
{
    Shop shop(true);
    Shop::waitForBackups();
    QCOMPARE(shop.snapshotNames(), QStringList{"2024-03-07 10.00.00.sto"});
    QVERIFY(MessageBox::takeShown().isEmpty());
    const QString first = AutoBackup::folder("mervalo") + "/2024-03-07 10.00.00.sto";
    QString error;
    QVERIFY2(BookBackup::checkRestorable(first, &error), qPrintable(error));
    QCOMPARE(purchasesIn(first), 1);

    shop.fixture.addRecord(true, "2024-03-07 11:00:00", "面", 2, 8);
    Clock::setNowForTesting(QDateTime(QDate(2024, 3, 7), QTime(18, 30)));
    shop.logInAgain();
    QCOMPARE(shop.snapshotNames().size(), 1);

    Clock::setNowForTesting(QDateTime(QDate(2024, 3, 8), QTime(8, 15, 9)));
    shop.logInAgain();
    QCOMPARE(shop.snapshotNames(), QStringList({"2024-03-07 10.00.00.sto", "2024-03-08 08.15.09.sto"}));
    QCOMPARE(purchasesIn(AutoBackup::folder("mervalo") + "/2024-03-08 08.15.09.sto"), 2);
    QCOMPARE(shop.window->m_statusBar->PaneText(3), QString());

    // The restore dialog opens where the snapshots are.
    FileDialog::takeAsked();
    shop.restoreFrom(QString());
    const auto asked = FileDialog::takeAsked();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().suggested, AutoBackup::folder("mervalo"));
}

// A restore and a backup written over an existing file each take a snapshot of the book first.
void TestBackup::automaticBackupBeforeReplacingSteps()
{
    Shop shop(true);
    Shop::waitForBackups();
    const QString backup = shop.fixture.file("old.sto");
    QVERIFY(shop.backupTo(backup).size() == 1);
    QCOMPARE(shop.snapshotNames().size(), 1); // a new file replaces nothing

    shop.fixture.addRecord(true, "2024-03-07 11:00:00", "面", 2, 8);
    Clock::setNowForTesting(QDateTime(QDate(2024, 3, 7), QTime(12, 0)));
    MessageBox::setNextAnswer(MessageBox::Yes);
    shop.backupTo(backup);
    // The day keeps its newest snapshot: the one taken before the file was replaced.
    QCOMPARE(shop.snapshotNames(), QStringList({"2024-03-07 12.00.00.sto"}));
    QCOMPARE(purchasesIn(AutoBackup::folder("mervalo") + "/2024-03-07 12.00.00.sto"), 2);

    shop.fixture.addRecord(true, "2024-03-07 12:30:00", "油", 1, 30);
    Clock::setNowForTesting(QDateTime(QDate(2024, 3, 7), QTime(13, 0)));
    MessageBox::setNextAnswer(MessageBox::Yes);
    const auto shown = shop.restoreFrom(backup);
    QCOMPARE(shown.last().text, QString("数据库恢复成功!"));
    // The snapshot before the restore holds what the restore replaced.
    QCOMPARE(shop.snapshotNames(), QStringList({"2024-03-07 13.00.00.sto"}));
    QCOMPARE(purchasesIn(AutoBackup::folder("mervalo") + "/2024-03-07 13.00.00.sto"), 3);
}

// A year of days with a snapshot each leaves exactly the newest of the last 7 days, 4 weeks and 12
// months, each a book that can be restored; a file of another name in the folder is never touched.
void TestBackup::automaticBackupsOfAYear()
{
    if (LedgerFixture::onServer()) {
        QSKIP("the rule is the same for every book; the server's snapshots are taken at the logins above");
    }
    Shop shop;
    const AutoBackup::Source source = AutoBackup::sourceOf("mervalo");
    QVERIFY(QDir().mkpath(source.folder));
    QFile note(source.folder + "/说明.sto");
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.close();
    for (QDate day(2025, 1, 1); day.year() == 2025; day = day.addDays(1)) {
        QString path;
        QString error;
        QVERIFY2(AutoBackup::take(source, QDateTime(day, QTime(9, 0)), &path, &error), qPrintable(error));
    }
    QStringList expected
        = {"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30", "2025-05-31", "2025-06-30", "2025-07-31",
           "2025-08-31", "2025-09-30", "2025-10-31", "2025-11-30", "2025-12-14", "2025-12-21", "2025-12-25",
           "2025-12-26", "2025-12-27", "2025-12-28", "2025-12-29", "2025-12-30", "2025-12-31"};
    for (QString& name : expected) {
        name += " 09.00.00.sto";
    }
    expected.append("说明.sto");
    QCOMPARE(shop.snapshotNames(), expected);
    for (const AutoBackup::Snapshot& snapshot : AutoBackup::snapshots(source.folder)) {
        QString error;
        QVERIFY2(BookBackup::checkRestorable(snapshot.path, &error), qPrintable(error));
    }
}

// A disk that fills up during the snapshot: one message, no file left in the folder, the snapshots
// there before untouched, and the window works on.
void TestBackup::automaticBackupOnAFullDisk()
{
    Shop shop(true);
    Shop::waitForBackups();
    QCOMPARE(shop.snapshotNames().size(), 1);
    Clock::setNowForTesting(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));
    {
        FileSizeLimit limit(4096);
        shop.logInAgain();
    }
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // One true reason, in Chinese: what the disk did to the copy (a server book's copy is written through
    // Qt, which does not tell a full disk from another write error).
    const QString said = shown.first().text;
    const QString lead = "帐本“mervalo”的自动备份没有完成；您的工作不受影响。\n原因：";
    QVERIFY2(said == lead + "备份文件所在的磁盘空间已满。"
                 || (LedgerFixture::onServer() && said == lead + "写入备份文件时磁盘出错（磁盘可能已满）。"),
             qPrintable(said));
    QCOMPARE(shop.snapshotNames(), QStringList{"2024-03-07 10.00.00.sto"});
    QVERIFY(shop.window->m_bLoggedIn);
    shop.window->ShowPurchases();
    QCOMPARE(shop.window->m_recordList->GetItemCount(), 1);
    // Another login that day tries again without saying it again.
    {
        FileSizeLimit limit(4096);
        shop.logInAgain();
    }
    QVERIFY(MessageBox::takeShown().isEmpty());
    shop.logInAgain();
    QCOMPARE(shop.snapshotNames().size(), 2);

    // A failed first snapshot leaves no folder behind.
    const QString folder = AutoBackup::folder("mervalo");
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().rmdir("backups"));
    Clock::setNowForTesting(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    {
        FileSizeLimit limit(4096);
        shop.logInAgain();
    }
    QCOMPARE(MessageBox::takeShown().size(), 1);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists("backups"));
}

// 设置 → 自动备份 turns the automatic backups off (set.ini's seventh line) and on again.
void TestBackup::automaticBackupsTurnedOff()
{
    Shop shop(true);
    Shop::waitForBackups();
    QAction* toggle = shop.window->action(CLedgerDlg::CmdAutoBackup);
    QVERIFY(toggle->isChecked());
    QVERIFY(toggle->isEnabled());
    toggle->trigger();
    QCOMPARE(MessageBox::takeShown().size(), 1);
    QVERIFY(!toggle->isChecked());
    QList<QByteArray> lines;
    QVERIFY(GbkText::readLineFile("set.ini", &lines));
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.at(6), QByteArray("0"));
    Clock::setNowForTesting(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));
    shop.logInAgain();
    MessageBox::setNextAnswer(MessageBox::Yes);
    shop.backupTo(shop.fixture.file("again.sto"));
    shop.backupTo(shop.fixture.file("again.sto"));
    QCOMPARE(shop.snapshotNames().size(), 1);
    toggle->trigger();
    MessageBox::takeShown();
    QVERIFY(toggle->isChecked());
    shop.logInAgain();
    QCOMPARE(shop.snapshotNames().size(), 2);
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
