/*
 * Tests CLedgerApp's start-up and the main window's handling of its book. Each test builds a
 * LedgerFixture, then either runs startUp, which returns whether start-up goes on and writes an
 * exit code through its pointer, or builds a CLedgerDlg and checks initialised(). Messages are
 * read back from MessageBox's record, dialogs are answered through whenShown or m_openBookDialog,
 * and ProcessExit's test handler records the exit code in place of ending the test process. Lock
 * tests use either CLedgerApp::defaultLockPath() or a lock path inside the fixture given to the
 * constructor.
 */
#include "LedgerFixture.h"
#include "app/CLedgerApp.h"
#include "books/COpenBookDlg.h"
#include "config/InstanceLock.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "mainwnd/CLedgerDlg.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <memory>

class TestApp : public QObject
{
    Q_OBJECT
private slots:
    void secondCopyIsRefused();
    void leftoverLockFileDoesNotBlock_data();
    void leftoverLockFileDoesNotBlock();
    void lockIsFreedWithItsHolder();
    void hugeBookNameRefusedWithShortMessage();
    void titlesGetNoSuffix();
    void qtTextsInChinese();
    void missingDatabaseSetEndsBeforeSetIni();
    void missingBookFileAsksThenGoesOn_data();
    void missingBookFileAsksThenGoesOn();
    void leftoversOfKilledWritesRemoved();
    void setIniCreatedAndVersionFileRemoved();
    void missingBookAtRegistrationEndsProcess();
    void windowUnregistersItsBook();

private:
    // A lock file inside the fixture, used by tests whose subject is not the default lock.
    QString lockPath(const LedgerFixture& fixture) const { return fixture.file(QStringLiteral("ledger.lock")); }
};

void TestApp::secondCopyIsRefused()
{
    LedgerFixture fixture;
    // Both copies start in the same folder with the default lock, whatever their environment says.
    CLedgerApp first;
    // -1 marks "not written"; the refused second copy must set it to 0.
    int code = -1;
    QVERIFY(first.startUp(&code));
    // A marker value: it must survive the refused start-up, so the second copy stops before it
    // sets the working directory.
    AppState::instance().m_strWorkDir = QStringLiteral("null");
    // Had the lock path followed this variable, the second copy would have taken a fresh lock and
    // started.
    qputenv("XDG_RUNTIME_DIR", fixture.file(QStringLiteral("elsewhere")).toUtf8());
    CLedgerApp second;
    QVERIFY(!second.startUp(&code));
    qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(code, 0);
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("当前已有一个帐本程序在运行！"));
    QCOMPARE(AppState::instance().m_strWorkDir, QStringLiteral("null"));
}

void TestApp::leftoverLockFileDoesNotBlock_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    // The length 13 is given because the literal holds a NUL that would otherwise end the byte
    // string.
    QTest::newRow("garbled") << QByteArray("\xFF\x00garbage\n\n\n", 13);
    QTest::newRow("other host") << QByteArray("4242\nkorvane-ledger\nfar-away-host\n");
}

void TestApp::leftoverLockFileDoesNotBlock()
{
    QFETCH(QByteArray, content);
    LedgerFixture fixture;
    // A leftover file at the default path with no process holding it must be taken over without
    // any message.
    QFile leftover(CLedgerApp::defaultLockPath());
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write(content);
    leftover.close();
    CLedgerApp app;
    int code = -1;
    QVERIFY(app.startUp(&code));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestApp::lockIsFreedWithItsHolder()
{
    LedgerFixture fixture;
    const QString path = CLedgerApp::defaultLockPath();
    // Another process holds the lock, then is killed: its lock goes with it.
    QProcess holder;
    // With -o the lock stays with flock itself rather than with the command it runs, so killing
    // the process QProcess started frees the lock.
    holder.start(QStringLiteral("flock"),
                 {QStringLiteral("-o"), path, QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 10")});
    // Waits for "held" so acquire is tried only after the other process holds the lock.
    QVERIFY(holder.waitForReadyRead(10000));
    InstanceLock lock(path);
    QCOMPARE(lock.acquire(), InstanceLock::HeldByAnother);
    holder.kill();
    QVERIFY(holder.waitForFinished());
    // The same InstanceLock can retry acquire after an earlier HeldByAnother.
    QCOMPARE(lock.acquire(), InstanceLock::Acquired);
}

void TestApp::hugeBookNameRefusedWithShortMessage()
{
    LedgerFixture fixture;
    QFile file(QStringLiteral("DatabaseSet.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A single 10 MiB line becomes the book name read at start-up.
    file.write(QByteArray(10 * 1024 * 1024, 'x') + "\r\n");
    file.close();
    CLedgerApp app(lockPath(fixture));
    int code = -1;
    // The book list is offered; cancelled, start-up goes on.
    bool offered = false;
    // Rejects the book list as soon as it appears; offered records that it was shown.
    whenShown<COpenBookDlg>([](COpenBookDlg* dialog) { dialog->reject(); }, &offered);
    QVERIFY(app.startUp(&code));
    QVERIFY(offered);
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // The message shows only the first 40 characters of the name, followed by an ellipsis.
    QCOMPARE(shown.first().text,
             QStringLiteral("未找到数据库文件 “%1….sto” ，请选择需要打开的数据库!").arg(QString(40, QLatin1Char('x'))));
    QVERIFY(QDir(QStringLiteral("data")).entryList(QDir::Files).size() == 1); // no file made from the name
}

void TestApp::titlesGetNoSuffix()
{
    // X11 window titles get " — <display name>" appended whenever a display name is set; without one
    // the display name reads as the application name and nothing is appended.
    CLedgerApp::setUpApplication();
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

// Qt's own texts speak Chinese too: the file dialogs and the context menu of every text field.
void TestApp::qtTextsInChinese()
{
    QVERIFY(CLedgerApp::setUpApplication());
    QLineEdit edit;
    edit.setText("x");
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            items.append(action->text().section('\t', 0, 0)); // without the shortcut
        }
    }
    // Seven entries in menu order, with separators and shortcuts left out.
    QCOMPARE(items, QStringList({"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除", "全选"}));
    // Both contexts belong to Qt's own catalogues, so their translations must have been loaded
    // too.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("查找范围："));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("取消"));
}

void TestApp::missingDatabaseSetEndsBeforeSetIni()
{
    LedgerFixture fixture;
    // Both files are removed so the test can tell whether start-up creates set.ini.
    QFile::remove(QStringLiteral("DatabaseSet.ini"));
    QFile::remove(QStringLiteral("set.ini"));
    CLedgerApp app(lockPath(fixture));
    int code = -1;
    QVERIFY(!app.startUp(&code));
    QCOMPARE(code, 0);
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("DatabaseSet.ini 文件丢失!"));
    QCOMPARE(shown.first().icon, MessageBox::Critical);
    // Start-up ends on the missing DatabaseSet.ini before the step that writes set.ini.
    QVERIFY(!QFile::exists(QStringLiteral("set.ini")));
    // InitInstance reports 0 in the same situation.
    QCOMPARE(app.InitInstance(), 0);
}

void TestApp::missingBookFileAsksThenGoesOn_data()
{
    QTest::addColumn<QByteArray>("firstLine");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing book") << QByteArray("gone") << "未找到数据库文件 “gone.sto” ，请选择需要打开的数据库!";
    QTest::newRow("empty name") << QByteArray() << "未找到数据库文件 “.sto” ，请选择需要打开的数据库!";
    // A name reaching outside data/ is quoted as written, not resolved to another path.
    QTest::newRow("name leaving data/") << QByteArray("../mervalo")
                                        << "未找到数据库文件 “../mervalo.sto” ，请选择需要打开的数据库!";
}

void TestApp::missingBookFileAsksThenGoesOn()
{
    QFETCH(QByteArray, firstLine);
    QFETCH(QString, message);
    LedgerFixture fixture;
    QFile file(QStringLiteral("DatabaseSet.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(firstLine + "\r\n");
    file.close();
    CLedgerApp app(lockPath(fixture));
    bool dialogShown = false;
    // Replaces the book dialog; the flag records that start-up asked for it, and nothing is
    // chosen.
    app.m_openBookDialog = [&] { dialogShown = true; };
    int code = -1;
    QVERIFY(app.startUp(&code));
    QVERIFY(dialogShown);
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, message);
    QCOMPARE(shown.first().icon, MessageBox::Critical);
    // The name is kept as read even though its file is missing, which makes the window below fail.
    QCOMPARE(AppState::instance().m_strBookName, QString::fromUtf8(firstLine));

    // The cancelled dialog leaves the book missing: the main window's registration ends the process.
    int exitCode = -1;
    // Records the exit code in place of ending the test process.
    ProcessExit::setHandlerForTesting([&](int c) { exitCode = c; });
    CLedgerDlg window;
    QVERIFY(!window.initialised());
    QCOMPARE(exitCode, 0);
    const auto later = MessageBox::takeShown();
    QCOMPARE(later.size(), 1);
    // Only the start and end are fixed because the path in between depends on the fixture's
    // folder.
    QVERIFY(later.first().text.startsWith(QStringLiteral("数据库文件")));
    QVERIFY(later.first().text.endsWith(QStringLiteral(".sto丢失!")));
    QCOMPARE(later.first().caption, QStringLiteral("错误"));
    QCOMPARE(later.first().icon, MessageBox::Critical);
}

// Part files a killed write left: in data/ by their names, elsewhere by the list of part files. Nothing
// else is touched, even when the list names it.
void TestApp::leftoversOfKilledWritesRemoved()
{
    LedgerFixture fixture;
    QVERIFY(QDir().mkpath("exports"));
    // data/.book-Zz9999.part-journal has no part file beside it and goes by its name alone;
    // exports/.book-Qw3rty.part-journal is not in the list but goes with its listed part file.
    const QStringList leftovers = {"data/.book-a1B2c3.part",
                                   "data/.book-a1B2c3.part-journal",
                                   "data/.book-Zz9999.part-journal",
                                   "exports/.export-Qw3rty.part",
                                   "exports/.book-Qw3rty.part",
                                   "exports/.book-Qw3rty.part-journal"};
    // The two exports/ files are listed yet kept because their names do not have the part-file
    // form; data/notes.part is kept despite its suffix.
    const QStringList kept = {"exports/mine.part", "exports/.export-Qw3rty.part.bak", "data/notes.part"};
    for (const QString& path : leftovers + kept) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QFile list("part-files.lst");
    QVERIFY(list.open(QIODevice::WriteOnly));
    for (const char* path : {"exports/.export-Qw3rty.part",
                             "exports/.book-Qw3rty.part",
                             "exports/mine.part",
                             "exports/.export-Qw3rty.part.bak"}) {
        list.write(QFile::encodeName(QDir::current().absoluteFilePath(path)) + "\n");
    }
    // The last entry has no trailing newline; start-up must still succeed and then remove the
    // list.
    list.write(QFile::encodeName(QDir::current().absoluteFilePath("data/notes.part"))); // cut short
    list.close();
    CLedgerApp app(lockPath(fixture));
    int code = -1;
    QVERIFY(app.startUp(&code));
    for (const QString& path : leftovers) {
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    }
    for (const QString& path : kept) {
        QVERIFY2(QFile::exists(path), qPrintable(path));
    }
    QVERIFY(!QFile::exists("part-files.lst"));
}

void TestApp::setIniCreatedAndVersionFileRemoved()
{
    LedgerFixture fixture;
    QFile::remove(QStringLiteral("set.ini"));
    QFile version(QStringLiteral("version.txt"));
    QVERIFY(version.open(QIODevice::WriteOnly));
    // A version file left by an earlier update check must be removed at start-up.
    version.write("301\r\n");
    version.close();
    CLedgerApp app(lockPath(fixture));
    int code = -1;
    QVERIFY(app.startUp(&code));
    QVERIFY(MessageBox::takeShown().isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("version.txt")));
    QCOMPARE(AppState::instance().m_strWorkDir, QDir::currentPath());
    QCOMPARE(AppState::instance().m_strBookName, QStringLiteral("mervalo"));
    QFile setIni(QStringLiteral("set.ini"));
    QVERIFY(setIni.open(QIODevice::ReadOnly));
    // set.ini is created with six CRLF-ended lines, the second naming admin.
    QCOMPARE(setIni.readAll(), QByteArray("0\r\nadmin\r\n3\r\n0\r\n0\r\n0\r\n"));

    // The first window shows the login panel with admin chosen and 上个月记录 as the range.
    CLedgerDlg window;
    QVERIFY(window.initialised());
    QCOMPARE(window.m_userCombo->currentText(), QStringLiteral("admin"));
    QCOMPARE(window.m_rangeCombo->currentText(), QStringLiteral("上个月记录"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Korvane店铺帐本V3.0.0  ——  帐本：mervalo"));
}

void TestApp::missingBookAtRegistrationEndsProcess()
{
    LedgerFixture fixture;
    AppState::instance().m_strBookName = QStringLiteral("mervalo");
    // The book is named but its file is gone, so registration in the window's constructor fails.
    QFile::remove(QStringLiteral("data/mervalo.sto"));
    int exitCode = -1;
    ProcessExit::setHandlerForTesting([&](int c) { exitCode = c; });
    CLedgerDlg window;
    QCOMPARE(exitCode, 0);
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(
        shown.first().text,
        QStringLiteral("数据库文件%1丢失!").arg(QDir::current().absoluteFilePath(QStringLiteral("data/mervalo.sto"))));
    // Failing registration leaves no data source behind for the book.
    QVERIFY(!isBookDataSourceRegistered(QStringLiteral("mervalo")));
}

void TestApp::windowUnregistersItsBook()
{
    LedgerFixture fixture;
    AppState::instance().m_strBookName = QStringLiteral("mervalo");
    {
        CLedgerDlg window;
        QVERIFY(window.initialised());
        QVERIFY(isBookDataSourceRegistered(QStringLiteral("mervalo")));
    }
    QVERIFY(!isBookDataSourceRegistered(QStringLiteral("mervalo")));
}

QTEST_MAIN(TestApp)
#include "tst_app.moc"
