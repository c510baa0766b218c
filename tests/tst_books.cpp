/*
 * Qt Test cases for the ledger's book files: listing them, creating one from the NewBook.newS
 * template, renaming, moving to the desktop trash, and the new, open and rename dialogs built on
 * these operations. Each case builds a LedgerFixture whose working directory holds data/ with the
 * book mervalo, and every path here is relative to it. GUI cases use Shop, which also points
 * XDG_DATA_HOME into the fixture and logs admin into a CLedgerDlg. Modal dialogs are driven by
 * whenShown callbacks registered before the triggering click, and MessageBox reports what it
 * showed so expectOne can check it. dataFiles snapshots taken before and after a refused operation
 * show that nothing under data/ was added, removed or changed.
 */
#include "LedgerFixture.h"
#include "app/CLedgerApp.h"
#include "books/BookFiles.h"
#include "books/CNewBookDlg.h"
#include "books/COpenBookDlg.h"
#include "books/CRenameBookDlg.h"
#include "config/BookSetting.h"
#include "controls/AutoBackupRunner.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/AutoBackup.h"
#include "db/BookBackup.h"
#include "db/BookDatabase.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "state/AppState.h"
#include "users/CConfirmPasswordDlg.h"

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <cerrno>
#include <cstring>

namespace
{
// Every file under data/ with a digest of its bytes, to show that nothing changed.
QMap<QString, QByteArray> dataFiles()
{
    // A QMap is keyed and ordered by path, so two snapshots compare equal whatever order the
    // iterator visits entries in.
    QMap<QString, QByteArray> files;
    // Dirs is included so an added or removed folder also changes the snapshot, and Hidden so dot
    // files are counted too.
    QDirIterator it(
        "data", QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // An entry that cannot be opened for reading, such as a directory, is recorded as "dir"
        // instead of a digest, so it still counts by its path.
        files.insert(path,
                     file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5)
                                                    : QByteArray("dir"));
    }
    return files;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, so two missing files compare equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The working directory holds the template and the book mervalo; the main window has admin logged in.
struct Shop {
    // The template is made and XDG_DATA_HOME is set before the window exists, so anything the
    // window later moves to the trash lands under the fixture's home-data folder.
    Shop()
    {
        fixture.makeBookFile("NewBook.newS");
        // The desktop trash of this test, inside its own folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(fixture.file("home-data")));
        window = std::make_unique<CLedgerDlg>();
        window->show();
        // The result is not checked here; tests that depend on the login call login themselves and
        // check it.
        login("admin", "");
    }
    // The destructor body runs first, then members are destroyed in reverse order: the window goes
    // before the fixture.
    ~Shop() { qunsetenv("XDG_DATA_HOME"); }
    bool login(const QString& user, const QString& password) { return logIn(*window, user, password); }
    LedgerFixture fixture;
    std::unique_ptr<CLedgerDlg> window;
};

// The default caption is the one warnings use in these tests. On a failed QCOMPARE, only this
// helper returns; the failure is still recorded against the running test.
void expectOne(const QList<MessageBox::Shown>& shown, const QString& text, const QString& caption = "注意")
{
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, text);
    QCOMPARE(shown.first().caption, caption);
}

// Creates `name` through the new-book dialog; the messages shown while it was open.
QList<MessageBox::Shown> tryNewBook(CNewBookDlg& dialog, const QString& name)
{
    dialog.m_nameEdit->setText(name);
    // click returns the messages shown while the button was handled, so they come back to the
    // caller unshown elsewhere.
    return click(dialog.m_okButton);
}

// Confirms the next password dialog as admin with an empty password.
void confirmAsAdmin(bool* seen)
{
    // Registered before the click that opens the confirmation; seen is set once the dialog has
    // appeared, so the caller can check it was asked.
    whenShown<CConfirmPasswordDlg>(
        [](CConfirmPasswordDlg* confirm) {
            // The user is typed as text, so the combo's item list does not matter.
            confirm->m_userCombo->setEditText("admin");
            confirm->m_passwordEdit->clear();
            QTest::mouseClick(confirm->m_confirmButton, Qt::LeftButton);
        },
        seen);
}
} // namespace

class TestBooks : public QObject
{
    Q_OBJECT
private slots:
    void listing();
    void createCopiesTheTemplateWithoutOverwriting();
    void createOnAFullDisk();
    void renameNeverOverwrites();
    void trashAndBringBack();
    void newBookLogsIn();
    void newBookRefusals_data();
    void newBookRefusals();
    void currentBookRefusedBeforeAnyPassword();
    void deleteAnotherBook();
    void renameAnotherBook();
    void renameRefusals_data();
    void renameRefusals();
    void openAnotherBook();
    void openRefusesAForeignFile();
    void startUpOffersTheBooks();
};

// Only the names of mervalo.sto and 二店.sto count: upper-case .STO, .bak files, a second dot, an
// empty stem, the template and a folder named z.sto are all skipped.
void TestBooks::listing()
{
    LedgerFixture fixture;
    fixture.makeBookFile("二店.sto");
    for (const char* name : {"x.bak", "y.STO", "a.b.sto", ".sto", "NewBook.newS", "c.sto.bak"}) {
        QFile file(QString("data/") + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir().mkpath("data/z.sto"));
    QStringList books = BookFiles::listBooks();
    // Sorted here because the order listBooks returns is not part of what is checked.
    books.sort();
    QCOMPARE(books, QStringList({"mervalo", "二店"}));
    QVERIFY(BookFiles::bookExists("二店"));
    QVERIFY(!BookFiles::bookExists("z")); // a folder is no book
}

void TestBooks::createCopiesTheTemplateWithoutOverwriting()
{
    LedgerFixture fixture;
    fixture.makeBookFile("NewBook.newS");
    // An empty string means success; any other return is the message for the user.
    QVERIFY(BookFiles::createFromTemplate("二店").isEmpty());
    QCOMPARE(fileBytes("data/二店.sto"), fileBytes("data/NewBook.newS"));
    const QByteArray before = fileBytes("data/mervalo.sto");
    // An existing name is refused, and its file keeps its bytes.
    QCOMPARE(BookFiles::createFromTemplate("mervalo"), QString("该帐本名称已存在!"));
    QCOMPARE(fileBytes("data/mervalo.sto"), before);
    // Three files are expected: mervalo.sto, NewBook.newS and the new 二店.sto, so no temporary file
    // was left beside them.
    QCOMPARE(QDir("data").entryList(QDir::Files | QDir::Hidden).size(), 3); // no part file left
}

void TestBooks::createOnAFullDisk()
{
    LedgerFixture fixture;
    fixture.makeBookFile("NewBook.newS");
    const auto before = dataFiles();
    QString failure;
    {
        // The limit lasts only for this block: while it lives the copy fails with the EFBIG error
        // the message is checked against, and it is gone before the retry below.
        FileSizeLimit limit(1024);
        failure = BookFiles::createFromTemplate("二店");
    }
    QVERIFY(failure.startsWith("无法创建新帐本文件“data/二店.sto”，没有留下任何文件。"));
    // The system's own reason, not a placeholder.
    QVERIFY2(failure.endsWith("详细信息：" + QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(failure));
    // An unchanged snapshot shows the failed copy left neither a partial nor an empty book behind.
    QCOMPARE(dataFiles(), before);
    // Once there is room again it works.
    QVERIFY(BookFiles::createFromTemplate("二店").isEmpty());
}

void TestBooks::renameNeverOverwrites()
{
    LedgerFixture fixture;
    fixture.makeBookFile("二店.sto");
    // A row in the book lets the end of the test show that its data moves with the rename.
    fixture.exec("insert into ADDRESS_ITEMS (items) values ('x')", {}, "二店");
    const auto before = dataFiles();
    // A taken name is refused outright, before anything is moved.
    QCOMPARE(BookFiles::renameBook("二店", "mervalo"), QString("该帐本名称已存在!"));
    QCOMPARE(BookFiles::renameBook("gone", "new"), QString("帐本文件“data/gone.sto”已不存在。"));
    // A book left with a hot journal after a crash is not separated from it (the journal's header starts
    // with SQLite's magic bytes)...
    QFile journal("data/二店.sto-journal");
    QVERIFY(journal.open(QIODevice::WriteOnly));
    // Eight header bytes plus 504 filler bytes make a 512-byte file.
    journal.write(QByteArray::fromHex("d9d505f920a163d7") + QByteArray(504, '\1'));
    journal.close();
    const auto withJournal = dataFiles();
    QVERIFY(BookFiles::renameBook("二店", "三店").contains("日志文件"));
    QVERIFY(BookFiles::moveToTrash("二店").contains("日志文件"));
    // Both refusals leave the book and its journal exactly as they were.
    QCOMPARE(dataFiles(), withJournal);
    // ...but a dead one (a zeroed header, as a write cut short leaves it) means nothing and is cleared.
    QVERIFY(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    journal.write(QByteArray(512, '\0'));
    journal.close();
    // The dead journal is removed, not carried along to the new name.
    QVERIFY(BookFiles::renameBook("二店", "三店").isEmpty());
    QVERIFY(!QFile::exists("data/二店.sto-journal"));
    QVERIFY(!QFile::exists("data/三店.sto-journal"));
    QVERIFY(BookFiles::renameBook("三店", "二店").isEmpty());
    // Renaming back restores the first snapshot, which had no journal, so nothing else was left
    // behind.
    QCOMPARE(dataFiles(), before);
    QVERIFY(BookFiles::renameBook("二店", "三店").isEmpty());
    // Read through the new name, the row inserted at the start is still there.
    QCOMPARE(fixture.scalar("select items from ADDRESS_ITEMS", {}, "三店").toString(), QString("x"));
    QVERIFY(!QFile::exists("data/二店.sto"));
}

void TestBooks::trashAndBringBack()
{
    LedgerFixture fixture;
    fixture.makeBookFile("二店.sto");
    fixture.exec("insert into ADDRESS_ITEMS (items) values ('x')", {}, "二店");
    // The user's data folder does not exist yet: it is made, and the trash is the desktop's own.
    const QString home = fixture.file("no-such/home-data");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    QString trashed;
    // On success trashed receives the path the book now has inside the trash.
    const QString failure = BookFiles::moveToTrash("二店", &trashed);
    qunsetenv("XDG_DATA_HOME");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!QFile::exists("data/二店.sto"));
    // No files folder appears in the working directory, so the trash was not built relative to it.
    QVERIFY(!QDir("files").exists());
    // The freedesktop trash layout keeps the file under Trash/files and a .trashinfo under
    // Trash/info whose Path= line holds the original absolute path.
    QCOMPARE(QFileInfo(trashed).absolutePath(), home + "/Trash/files");
    QVERIFY(fileBytes(home + "/Trash/info/" + QFileInfo(trashed).fileName() + ".trashinfo")
                .contains("Path=" + fixture.file("data/二店.sto").toUtf8()));
    // Brought back from the trash, it is the same book.
    QVERIFY(QFile::rename(trashed, "data/二店.sto"));
    QCOMPARE(fixture.scalar("select items from ADDRESS_ITEMS", {}, "二店").toString(), QString("x"));

    // Without a place for the trash the book stays where it is, and the user is told.
    QFile blocker("blocker");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(fixture.file("blocker/home-data")));
    const QString refused = BookFiles::moveToTrash("二店");
    qunsetenv("XDG_DATA_HOME");
    QVERIFY(refused.startsWith("无法将帐本“二店”移到回收站，帐本文件保持原样。"));
    QVERIFY(QFile::exists("data/二店.sto"));
    QVERIFY(!QDir("files").exists());
}

void TestBooks::newBookLogsIn()
{
    Shop shop;
    bool seen = false;
    QList<MessageBox::Shown> whileOpen;
    // Registered before trigger because the dialog is modal and trigger only returns once it
    // closes.
    whenShown<CNewBookDlg>(
        [&whileOpen](CNewBookDlg* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("创建新建帐本"));
            whileOpen = tryNewBook(*dialog, "二店");
        },
        &seen);
    // Messages from setting up are discarded so the check below sees only those of the new book.
    MessageBox::takeShown();
    shop.window->action(CLedgerDlg::CmdNewBook)->trigger();
    QVERIFY(seen);
    // Nothing was shown while the dialog was open; the success message comes after it closes.
    QVERIFY(whileOpen.isEmpty());
    expectOne(MessageBox::takeShown(), "新帐本 “二店” 创建成功!", "恭喜");
    QVERIFY(QFile::exists("data/二店.sto"));
    // The new book becomes current and is remembered, and the window logs out and reloads its
    // users: the template's book has one user.
    QCOMPARE(AppState::instance().m_strBookName, QString("二店"));
    QString remembered;
    QVERIFY(BookSetting::readCurrentBook(&remembered));
    QCOMPARE(remembered, QString("二店"));
    QVERIFY(!shop.window->m_bLoggedIn);
    QVERIFY(shop.window->m_bAskOnUserChange);
    QCOMPARE(shop.window->m_userCombo->count(), 1);
    QVERIFY(shop.login("admin", ""));
    QVERIFY(shop.window->windowTitle().contains("帐本:二店"));
    // The previous book's data source is released once the new one is open.
    QVERIFY(!isBookDataSourceRegistered("mervalo"));
}

void TestBooks::newBookRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "帐本名称不能为空!";
    QTest::newRow("existing") << "mervalo"
                              << "该帐本名称已存在!";
    // %1 is the rejected name; names over 40 characters are cut to 40 and followed by an ellipsis,
    // so the 300-character name appears as 40 n's and "…".
    const QString unsafe
        = "帐本名称“%1”不能用作文件名：名称里不能有“/”、“\\”或控制字符，不能是“.”或“..”，也不能太长。请换一个名称。";
    for (const QString& name : QStringList{"../mervalo2", "a/b", "x\\y", "..", "tab\there", QString(300, 'n')}) {
        // Row names are cut to 12 characters to keep test names short.
        QTest::newRow(qPrintable("unsafe " + name.left(12)))
            << name << unsafe.arg(name.size() > 40 ? name.left(40) + QChar(0x2026) : name);
    }
    // A book is listed by the text before the first ".": this one would never be seen again.
    QTest::newRow("dotted")
        << "二店.旧"
        << "帐本名称“二店.旧”里不能有“.”：这样的帐本不会出现在帐本列表中，以后无法打开、删除或改名。"
           "请换一个名称。";
}

void TestBooks::newBookRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    Shop shop;
    const auto before = dataFiles();
    CNewBookDlg dialog(shop.window.get());
    dialog.show();
    expectOne(tryNewBook(dialog, name), message);
    // The dialog stays open after a refusal so the name can be corrected.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dataFiles(), before);
    // Nothing named like mervalo2 appeared in the working directory, so the ../mervalo2 name did
    // not escape data/.
    QVERIFY(QDir().entryList({"*mervalo2*"}).isEmpty());
    QCOMPARE(AppState::instance().m_strBookName, QString("mervalo"));
    QVERIFY(isBookDataSourceRegistered("mervalo"));

    // Without the template nothing can be made.
    QFile::remove("data/NewBook.newS");
    const auto shown = tryNewBook(dialog, "二店");
    expectOne(shown, "NewBook.newS 文件丢失！无法创建新帐！\n\n请重新安装程序以解决此问题！", "错误");
    QCOMPARE(shown.first().icon, MessageBox::Critical);
}

void TestBooks::currentBookRefusedBeforeAnyPassword()
{
    Shop shop;
    COpenBookDlg dialog(shop.window.get());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("打开/删除帐本"));
    // With no book selected, each button only asks for a selection.
    expectOne(click(dialog.m_openButton), "请选择您要打开的帐本文件！");
    expectOne(click(dialog.m_deleteButton), "请选择您要删除的帐本文件！");
    expectOne(click(dialog.m_renameButton), "请选择您要重命名的帐本文件！");
    QVERIFY(dialog.SelectBook("mervalo"));
    bool asked = false;
    // Any password prompt is rejected and recorded in asked.
    whenShown<CConfirmPasswordDlg>([](CConfirmPasswordDlg* confirm) { confirm->reject(); }, &asked);
    expectOne(click(dialog.m_deleteButton), "帐本文件 “mervalo” 正在使用,无法执行删除操作！");
    expectOne(click(dialog.m_renameButton), "不能更改当前正在使用的帐本文件！");
    // Processing pending events once lets a queued prompt appear before asked is checked, so a
    // false value shows the current book is refused before any password is asked for.
    QTest::qWait(0);
    QVERIFY(!asked);
    QVERIFY(QFile::exists("data/mervalo.sto"));
}

void TestBooks::deleteAnotherBook()
{
    Shop shop;
    shop.fixture.makeBookFile("二店.sto");
    // A password on admin in 二店 makes the password "x" below wrong.
    shop.fixture.exec("update \"USER\" set code = 'pw' where userName = 'admin'", {}, "二店");
    COpenBookDlg dialog(shop.window.get());
    dialog.show();
    QVERIFY(dialog.SelectBook("二店"));

    // A wrong password, then cancelled: nothing happens.
    bool seen = false;
    QList<MessageBox::Shown> wrong;
    whenShown<CConfirmPasswordDlg>(
        [&wrong](CConfirmPasswordDlg* confirm) {
            QCOMPARE(confirm->windowTitle(), QString("确认“删除”操作"));
            confirm->m_passwordEdit->setText("x");
            // The click inside the callback collects the wrong-password message; rejecting then
            // cancels the whole delete.
            wrong = click(confirm->m_confirmButton);
            confirm->reject();
        },
        &seen);
    // The cancelled delete shows nothing itself and the book stays.
    QVERIFY(click(dialog.m_deleteButton).isEmpty());
    QVERIFY(seen);
    expectOne(wrong, "请输入正确的密码!", "密码错误");
    QVERIFY(QFile::exists("data/二店.sto"));

    shop.fixture.exec("update \"USER\" set code = '' where userName = 'admin'", {}, "二店");
    confirmAsAdmin(&seen);
    // The confirmation question, answered No, is the only message, and the book is kept.
    MessageBox::setNextAnswer(MessageBox::No);
    expectOne(click(dialog.m_deleteButton),
              "帐本文件一旦被删除该文件下的所有账目也随之删除！\n\n真的要删除帐本文件 “二店” 吗？");
    QVERIFY(seen);
    QVERIFY(QFile::exists("data/二店.sto"));

    // The deleted book's automatic backup is taken first, and holds its users.
    AutoBackupRunner::setSuppressedForTesting(false);
    dialog.SelectBook("二店");
    confirmAsAdmin(&seen);
    MessageBox::setNextAnswer(MessageBox::Yes);
    click(dialog.m_deleteButton);
    AutoBackupRunner::setSuppressedForTesting(true);
    QVERIFY(!QFile::exists("data/二店.sto"));
    // Exactly one snapshot exists for the deleted book, and it passes the restore check.
    const QList<AutoBackup::Snapshot> snapshots = AutoBackup::snapshots(AutoBackup::folder("二店"));
    QCOMPARE(snapshots.size(), 1);
    QString error;
    QVERIFY2(BookBackup::checkRestorable(snapshots.first().path, &error), qPrintable(error));
    QCOMPARE(dialog.bookNames(), QStringList{"mervalo"});
    // The book went to the trash under the home-data folder Shop set, not out of existence.
    QVERIFY(!QDir(shop.fixture.file("home-data/Trash/files")).entryList({"二店*.sto"}).isEmpty());
    QVERIFY(!isBookDataSourceRegistered("二店"));
    // The open book is untouched.
    QVERIFY(isBookDataSourceRegistered("mervalo"));
    // The open book still shows its purchases without any message.
    shop.window->ShowPurchases();
    QCOMPARE(MessageBox::takeShown().size(), 0);
}

void TestBooks::renameAnotherBook()
{
    Shop shop;
    shop.fixture.makeBookFile("二店.sto");
    // The one record the main window must still list at the end.
    shop.fixture.addRecord(true, "2026-01-02 10:00:00", "米", 3, 30);
    COpenBookDlg dialog(shop.window.get());
    dialog.SelectBook("二店");
    bool confirmed = false;
    bool renamed = false;
    confirmAsAdmin(&confirmed);
    // The rename dialog comes up once the confirmation has closed.
    QTimer::singleShot(50, [&renamed] {
        if (auto* rename = qobject_cast<CRenameBookDlg*>(QApplication::activeModalWidget())) {
            renamed = true;
            QCOMPARE(rename->windowTitle(), QString("重命名 “二店”"));
            QCOMPARE(rename->m_nameEdit->text(), QString("二店"));
            rename->m_nameEdit->setText("三店");
            QTest::mouseClick(rename->m_okButton, Qt::LeftButton);
        } else if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            other->reject();
        }
    });
    // The click returns only after the confirmation and rename dialogs have both closed.
    click(dialog.m_renameButton);
    QVERIFY(confirmed);
    QVERIFY(renamed);
    QVERIFY(QFile::exists("data/三店.sto") && !QFile::exists("data/二店.sto"));
    QVERIFY(dialog.bookNames().contains("三店"));
    // The main window still works on its own book.
    QCOMPARE(AppState::instance().m_strBookName, QString("mervalo"));
    MessageBox::takeShown();
    // RangeAll lists every record whatever its date, so the row count does not depend on the
    // display range.
    shop.window->m_nDisplayRange = RangeAll;
    shop.window->ShowPurchases();
    QVERIFY(MessageBox::takeShown().isEmpty());
    QCOMPARE(shop.window->m_recordList->model()->rowCount(), 1);
}

void TestBooks::renameRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "帐本名称不能为空!";
    QTest::newRow("existing") << "mervalo"
                              << "该帐本名称已存在!";
    QTest::newRow("leaves data")
        << "../二店"
        << "帐本名称“../二店”不能用作文件名：名称里不能有“/”、“\\”或控制字符，不能是“.”或“..”，"
           "也不能太长。请换一个名称。";
    QTest::newRow("dotted")
        << "二店.旧"
        << "帐本名称“二店.旧”里不能有“.”：这样的帐本不会出现在帐本列表中，以后无法打开、删除或改名。"
           "请换一个名称。";
}

void TestBooks::renameRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    Shop shop;
    shop.fixture.makeBookFile("二店.sto");
    const auto before = dataFiles();
    // The dialog gets the old name; the new one is typed into its edit.
    CRenameBookDlg dialog("二店", shop.window.get());
    dialog.show();
    dialog.m_nameEdit->setText(name);
    expectOne(click(dialog.m_okButton), message);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dataFiles(), before);
    QVERIFY(!QFile::exists("二店.sto"));
    // The open book itself never gets a new name here.
    CRenameBookDlg current("mervalo", shop.window.get());
    current.m_nameEdit->setText("x");
    expectOne(click(current.m_okButton), "不能更改当前正在使用的帐本文件！");
    QCOMPARE(dataFiles(), before);
}

void TestBooks::openAnotherBook()
{
    Shop shop;
    shop.fixture.makeBookFile("二店.sto");
    // admin stays the only user of 二店, so a one-item user list after opening shows the list was
    // reloaded from that book.
    shop.fixture.addUser("店长", Role::Admin, "");
    bool seen = false;
    whenShown<COpenBookDlg>(
        [](COpenBookDlg* dialog) {
            QVERIFY(dialog->SelectBook("二店"));
            QVERIFY(click(dialog->m_openButton).isEmpty());
        },
        &seen);
    shop.window->action(CLedgerDlg::CmdOpenBook)->trigger();
    QVERIFY(seen);
    QCOMPARE(AppState::instance().m_strBookName, QString("二店"));
    QString remembered;
    QVERIFY(BookSetting::readCurrentBook(&remembered));
    QCOMPARE(remembered, QString("二店"));
    QVERIFY(!shop.window->m_bLoggedIn);
    QCOMPARE(shop.window->m_userCombo->count(), 1); // 二店 has admin only
    // Until somebody logs in, nobody can make or switch books (nor see anything).
    for (int command : {CLedgerDlg::CmdNewBook,
                        CLedgerDlg::CmdOpenBook,
                        CLedgerDlg::CmdChart,
                        CLedgerDlg::CmdBackup,
                        CLedgerDlg::CmdRestore,
                        CLedgerDlg::CmdManageUsers}) {
        QVERIFY2(!shop.window->action(command)->isEnabled(), qPrintable(shop.window->action(command)->text()));
    }
    bool dialogShown = false;
    whenShown<CNewBookDlg>([](CNewBookDlg* dialog) { dialog->reject(); }, &dialogShown);
    // Even a command enabled by mistake runs for a logged-in administrator only.
    shop.window->action(CLedgerDlg::CmdNewBook)->setEnabled(true);
    shop.window->action(CLedgerDlg::CmdNewBook)->trigger();
    // The wait gives a dialog time to appear before checking that none did.
    QTest::qWait(50);
    QVERIFY(!dialogShown);
    QVERIFY(shop.login("admin", ""));
    QVERIFY(shop.window->action(CLedgerDlg::CmdOpenBook)->isEnabled());

    // Opening the open book again simply logs in again.
    whenShown<COpenBookDlg>(
        [](COpenBookDlg* dialog) {
            dialog->SelectBook("二店");
            click(dialog->m_openButton);
        },
        &seen);
    // Reopening the current book logs the window out, just as switching does.
    shop.window->action(CLedgerDlg::CmdOpenBook)->trigger();
    QVERIFY(seen);
    QVERIFY(!shop.window->m_bLoggedIn);
    QVERIFY(shop.login("admin", ""));
}

void TestBooks::openRefusesAForeignFile()
{
    Shop shop;
    // Any file ending in .sto is listed, so this text file appears as the book notes.
    QFile foreign("data/notes.sto");
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("just some text, not a book");
    foreign.close();
    COpenBookDlg dialog(shop.window.get());
    dialog.show();
    QVERIFY(dialog.SelectBook("notes"));
    const auto shown = click(dialog.m_openButton);
    QCOMPARE(shown.size(), 1);
    // The message starts with the cannot-open text and then explains the file is not a book of
    // this program.
    QVERIFY(shown.first().text.startsWith("不能打开数据库\n\n"));
    QVERIFY(shown.first().text.contains("不是本程序的帐本"));
    // The dialog stays open and the current book, its data source and the foreign file's bytes are
    // all unchanged.
    QVERIFY(dialog.isVisible());
    QCOMPARE(AppState::instance().m_strBookName, QString("mervalo"));
    QVERIFY(isBookDataSourceRegistered("mervalo"));
    QVERIFY(!isBookDataSourceRegistered("notes"));
    QCOMPARE(fileBytes("data/notes.sto"), QByteArray("just some text, not a book"));
}

void TestBooks::startUpOffersTheBooks()
{
    LedgerFixture fixture;
    fixture.makeBookFile("示例帐本.sto");
    // With mervalo gone, start-up has no book to use and must offer the list.
    QFile::remove("data/mervalo.sto");
    // The lock is kept inside the fixture's folder.
    CLedgerApp app(fixture.file("lock"));
    bool seen = false;
    whenShown<COpenBookDlg>(
        [](COpenBookDlg* dialog) {
            QCOMPARE(dialog->bookNames(), QStringList{"示例帐本"});
            dialog->SelectBook("示例帐本");
            click(dialog->m_openButton);
        },
        &seen);
    int code = -1;
    // startUp shows the open dialog, which the callback answers before it returns.
    QVERIFY(app.startUp(&code));
    QVERIFY(seen);
    QCOMPARE(AppState::instance().m_strBookName, QString("示例帐本"));
    QString remembered;
    QVERIFY(BookSetting::readCurrentBook(&remembered));
    QCOMPARE(remembered, QString("示例帐本"));
    // A window built after start-up works on the chosen book, whose only user fills the user list.
    CLedgerDlg window;
    QVERIFY(window.initialised());
    QCOMPARE(window.m_userCombo->count(), 1);
}

QTEST_MAIN(TestBooks)
#include "tst_books.moc"
