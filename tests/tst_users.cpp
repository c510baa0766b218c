/*
 * Exercises user management against a fixture book: the manage, add, modify, change-password and
 * confirm-password dialogs. Each test builds a Shop, which prepares the fixture, opens and shows
 * the main window, and logs a user in. Dialogs are then driven by setting their fields and
 * clicking their buttons. Results are read back from the list, the USER table and AppState.
 * Message boxes are collected and checked per click with expectOne, with answers queued through
 * setNextAnswer. Dialogs that open modally from a click are reached through whenShown callbacks
 * registered before that click.
 */
#include "LedgerFixture.h"
#include "charts/CChartPanel.h"
#include "controls/BandListView.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/PasswordHash.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "state/AppState.h"
#include "users/CAddUserDlg.h"
#include "users/CChangePasswordDlg.h"
#include "users/CConfirmPasswordDlg.h"
#include "users/CManageUsersDlg.h"
#include "users/CModifyUserDlg.h"
#include "users/UserFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace
{
// A main window with `user` logged in; `prepare` fills the book first.
struct Shop {
    explicit Shop(const std::function<void(LedgerFixture&)>& prepare = {},
                  const QString& user = QStringLiteral("admin"),
                  const QString& password = QString())
    {
        // The preparation runs before the window exists, so any users and files it adds are
        // present at login.
        if (prepare) {
            prepare(fixture);
        }
        window = std::make_unique<CLedgerDlg>();
        window->resize(1400, 900);
        window->show();
        // The login result is not checked here; tests that depend on it check m_bLoggedIn
        // themselves.
        login(user, password);
    }
    bool login(const QString& user, const QString& password) { return logIn(*window, user, password); }
    QString code(const QString& user)
    {
        // Returns the stored password column: a hash, plain text or empty.
        return fixture.scalar("select code from \"USER\" where userName = ?", {user}).toString();
    }
    // Declared before window, so the window is destroyed first and the fixture outlives it.
    LedgerFixture fixture;
    std::unique_ptr<CLedgerDlg> window;
};

QStringList rowTexts(const BandListView* list)
{
    QStringList rows;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        // Joins the id, name and role columns, for example "1 admin 管理员".
        rows.append(QStringLiteral("%1 %2 %3")
                        .arg(list->GetItemText(row, 0), list->GetItemText(row, 1), list->GetItemText(row, 2)));
    }
    return rows;
}

void selectUser(CManageUsersDlg& dialog, const QString& name)
{
    for (int row = 0; row < dialog.m_userList->GetItemCount(); ++row) {
        // Matches the name in column 1.
        if (dialog.m_userList->GetItemText(row, 1) == name) {
            dialog.m_userList->selectRow(row);
            return;
        }
    }
    // QFAIL marks the test failed and returns only from this helper.
    QFAIL(qPrintable("no user " + name));
}

// The modify dialog of `name` as the user list opens it; `act` works on it while it is shown.
void modifyFromList(CManageUsersDlg& dialog, const QString& name, std::function<void(CModifyUserDlg*)> act)
{
    selectUser(dialog, name);
    bool seen = false;
    // Registered before the click because the modify dialog opens during it; seen proves the
    // callback ran.
    whenShown<CModifyUserDlg>(act, &seen);
    QTest::mouseClick(dialog.m_modifyButton, Qt::LeftButton);
    QVERIFY(seen);
}

void expectOne(const QList<MessageBox::Shown>& shown, const QString& text, const QString& caption)
{
    // Exactly one warning, with both its text and its caption checked.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, text);
    QCOMPARE(shown.first().caption, caption);
    QCOMPARE(shown.first().icon, MessageBox::Warning);
}
} // namespace

class TestUsers : public QObject
{
    Q_OBJECT
private slots:
    void freshBookKeepsItsAdministrator();
    void twoAdministrators();
    void newUsersTakeTheSmallestFreeId();
    void addRefusals_data();
    void addRefusals();
    void ownRoleChangeGreysTheUserList();
    void ownRoleChangeLeavesTheList_data();
    void ownRoleChangeLeavesTheList();
    void renameRules();
    void passwordsSetHereLogIn();
    void mismatchedPasswordsWithBoxCleared();
    void changeOwnPassword();
    void settingsFileStaysInItsFolder_data();
    void settingsFileStaysInItsFolder();
    void confirmOtherBook();
    void confirmMissingBook();
};

void TestUsers::freshBookKeepsItsAdministrator()
{
    Shop shop;
    CManageUsersDlg dialog(shop.window.get());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("管理用户"));
    // A fresh book holds only the administrator, with id 1, and the count of administrators is 1.
    QCOMPARE(rowTexts(dialog.m_userList), QStringList{"1 admin 管理员"});
    QCOMPARE(dialog.m_nAdminCount, 1);
    QCOMPARE(dialog.m_userList->rowModel()
                 ->data(dialog.m_userList->rowModel()->index(0, 1), Qt::BackgroundRole)
                 .value<QColor>(),
             QColor(208, 191, 111));

    // Nothing chosen, then the last administrator.
    expectOne(click(dialog.m_deleteButton), "请选择您要删除的行!", "注意");
    expectOne(click(dialog.m_modifyButton), "请选择您要修改的行!", "注意");
    selectUser(dialog, "admin");
    // With one administrator, deleting him is refused and the table keeps its single row.
    expectOne(click(dialog.m_deleteButton), "当前只有一个管理员,无法执行删除“管理员”操作!", "注意");
    QCOMPARE(shop.fixture.scalar("select count(*) from \"USER\"").toInt(), 1);
    modifyFromList(dialog, "admin", [](CModifyUserDlg* modify) {
        // With one administrator, his role cannot be changed in the modify dialog.
        QVERIFY(!modify->m_roleCombo->isEnabled());
        QCOMPARE(modify->m_roleCombo->currentText(), QString("管理员"));
        QCOMPARE(modify->m_nameEdit->text(), QString("admin"));
        QVERIFY(!modify->m_passwordEdit->isEnabled() && !modify->m_confirmEdit->isEnabled());
        modify->reject();
    });
}

void TestUsers::twoAdministrators()
{
    Shop shop([](LedgerFixture& fixture) {
        // A second administrator with an empty settings file under user/, so the delete can be
        // seen removing that file.
        fixture.addUser("boss", Role::Admin, "");
        QDir().mkpath("user");
        QFile file("user/boss.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
    });
    QVERIFY(shop.window->m_bLoggedIn);

    CManageUsersDlg dialog(shop.window.get());
    QCOMPARE(dialog.m_nAdminCount, 2);
    selectUser(dialog, "admin");
    // The logged-in user cannot be deleted even when another administrator exists.
    expectOne(click(dialog.m_deleteButton), "无法执行删除“当前用户”操作!", "注意");

    selectUser(dialog, "boss");
    // Answering No leaves both rows; the following Yes deletes the row and the user's settings
    // file.
    MessageBox::setNextAnswer(MessageBox::No);
    expectOne(click(dialog.m_deleteButton), "真的要删除用户“ boss ”吗？", "注意");
    QCOMPARE(dialog.m_userList->GetItemCount(), 2);
    MessageBox::setNextAnswer(MessageBox::Yes);
    click(dialog.m_deleteButton);
    QCOMPARE(rowTexts(dialog.m_userList), QStringList{"1 admin 管理员"});
    QVERIFY(!QFile::exists("user/boss.ini"));
    // After the delete only one administrator remains, so the role is locked again.
    modifyFromList(dialog, "admin", [](CModifyUserDlg* modify) {
        QVERIFY(!modify->m_roleCombo->isEnabled());
        modify->reject();
    });
}

void TestUsers::newUsersTakeTheSmallestFreeId()
{
    Shop shop;
    // Ids 2 and 4 are taken directly, leaving gaps that the new users must fill (3, then 5).
    shop.fixture.exec("insert into \"USER\" (id, userName, power, code) values (2, 'tom', '销售员', '')");
    shop.fixture.exec("insert into \"USER\" (id, userName, power, code) values (4, '张三', '普通用户', '')");
    CManageUsersDlg dialog(shop.window.get());
    // "Tom" differs from the existing "tom" only in case and is accepted as a new name.
    for (const QString& name : {QStringLiteral("Tom"), QStringLiteral("李四")}) {
        bool seen = false;
        whenShown<CAddUserDlg>(
            [name](CAddUserDlg* add) {
                QCOMPARE(add->windowTitle(), QString("添加用户"));
                QCOMPARE(add->m_roleCombo->currentText(), QString("管理员"));
                QVERIFY(add->m_roleCombo->isEditable() == false);
                add->m_nameEdit->setText(name);
                add->m_passwordEdit->setText("pw");
                add->m_confirmEdit->setText("pw");
                // Index 2 is the role the list then shows for both new users.
                add->m_roleCombo->setCurrentIndex(2);
                QVERIFY(click(add->m_addButton).isEmpty());
            },
            &seen);
        QTest::mouseClick(dialog.m_addButton, Qt::LeftButton);
        QVERIFY(seen);
    }
    QCOMPARE(rowTexts(dialog.m_userList),
             QStringList({"1 admin 管理员", "2 tom 销售员", "3 Tom 销售员", "4 张三 普通用户", "5 李四 销售员"}));
    // The password is stored hashed, and the hash matches what was typed.
    QVERIFY(PasswordHash::isHash(shop.code("Tom")));
    QVERIFY(PasswordHash::matches(shop.code("Tom"), "pw"));
}

void TestUsers::addRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    // An empty name is refused before the passwords are looked at.
    QTest::newRow("empty name") << ""
                                << ""
                                << ""
                                << "用户名不能为空!"
                                << "注意";
    QTest::newRow("existing name") << "admin"
                                   << ""
                                   << ""
                                   << "此用户名已存在,请选择其它用户名!"
                                   << "注意";
    // Differing passwords give an error caption, where the name checks give a warning caption.
    QTest::newRow("passwords differ") << "boss"
                                      << "a"
                                      << "b"
                                      << "两次输入的密码不一样!"
                                      << "错误";
}

void TestUsers::addRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    Shop shop;
    CAddUserDlg add(shop.window.get());
    add.show();
    add.m_nameEdit->setText(name);
    add.m_passwordEdit->setText(password);
    add.m_confirmEdit->setText(confirmation);
    expectOne(click(add.m_addButton), message, caption);
    // The refused dialog stays open with the name as typed, and no user is added.
    QVERIFY(add.isVisible());
    QCOMPARE(add.m_nameEdit->text(), name);
    QCOMPARE(shop.fixture.scalar("select count(*) from \"USER\"").toInt(), 1);
}

void TestUsers::ownRoleChangeGreysTheUserList()
{
    // A second administrator, boss, logs in with his password, so changing his own role affects
    // the session.
    Shop shop([](LedgerFixture& fixture) { fixture.addUser("boss", Role::Admin, "pw"); }, "boss", "pw");
    QVERIFY(shop.window->m_bLoggedIn);
    QVERIFY(shop.window->action(CLedgerDlg::CmdManageUsers)->isEnabled());

    bool seen = false;
    whenShown<CManageUsersDlg>(
        [](CManageUsersDlg* users) {
            modifyFromList(*users, "boss", [](CModifyUserDlg* modify) {
                QVERIFY(modify->m_roleCombo->isEnabled());
                // Index 1 gives boss a role without management rights; the captured message is the
                // success information box.
                modify->m_roleCombo->setCurrentIndex(1);
                const auto shown = click(modify->m_modifyButton);
                QCOMPARE(shown.size(), 1);
                QCOMPARE(shown.first().text, QString("用户信息修改成功!"));
                QCOMPARE(shown.first().caption, QString("完成"));
                QCOMPARE(shown.first().icon, MessageBox::Information);
            });
            // The caption follows at once, while the list is still open.
            QCOMPARE(users->parentWidget()->windowTitle(),
                     QString("Korvane店铺帐本V3.0.0  ——  帐本:mervalo — 记录人:boss（普通用户）"));
            users->reject();
        },
        &seen);
    // Triggering the command opens the user list, and the callback runs inside this call.
    shop.window->action(CLedgerDlg::CmdManageUsers)->trigger();
    QVERIFY(seen);
    QCOMPARE(AppState::instance().m_strRole, QString("普通用户"));
    QCOMPARE(shop.fixture.scalar("select power from \"USER\" where userName = 'boss'").toString(), QString("普通用户"));
    // After the change the management and open-book commands are disabled, while changing one's
    // own password stays enabled.
    QVERIFY(!shop.window->action(CLedgerDlg::CmdManageUsers)->isEnabled());
    QVERIFY(!shop.window->action(CLedgerDlg::CmdOpenBook)->isEnabled());
    QVERIFY(shop.window->action(CLedgerDlg::CmdChangePassword)->isEnabled());
}

void TestUsers::ownRoleChangeLeavesTheList_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<int>("after");
    // Each row gives the module shown before the change and the module expected after it. Modules
    // a salesperson may not see fall back to sales; stock stays.
    QTest::newRow("purchases") << int(ModulePurchases) << int(ModuleSales);
    QTest::newRow("profit") << int(ModuleProfit) << int(ModuleSales);
    QTest::newRow("contacts") << int(ModuleContacts) << int(ModuleSales);
    QTest::newRow("chart") << int(ModuleChart) << int(ModuleSales);
    QTest::newRow("stock") << int(ModuleStock) << int(ModuleStock);
    QTest::newRow("sales") << int(ModuleSales) << int(ModuleSales);
}

// An administrator who makes himself a salesperson keeps no list a salesperson may not see.
void TestUsers::ownRoleChangeLeavesTheList()
{
    QFETCH(int, module);
    QFETCH(int, after);
    Shop shop(
        [](LedgerFixture& fixture) {
            fixture.addUser("boss", Role::Admin, "pw");
            // One purchase and one sale, so the stock list has a row to inspect.
            fixture.addRecord(true, "2026-03-01 08:00:00", "米", 10, 50);
            fixture.addRecord(false, "2026-03-02 08:00:00", "米", 2, 14);
        },
        "boss",
        "pw");
    CLedgerDlg& window = *shop.window;
    switch (module) {
    case ModulePurchases:
        window.ShowPurchases();
        break;
    case ModuleProfit:
        window.ShowProfit();
        break;
    case ModuleContacts:
        window.ShowContacts();
        break;
    case ModuleChart:
        window.ShowChart();
        break;
    case ModuleStock:
        window.ShowStock();
        break;
    default:
        window.ShowSales();
        break;
    }
    QCOMPARE(AppState::instance().m_nModule, module);
    whenShown<CManageUsersDlg>([](CManageUsersDlg* users) {
        modifyFromList(*users, "boss", [](CModifyUserDlg* modify) {
            modify->m_roleCombo->setCurrentText(Role::Salesperson);
            QCOMPARE(click(modify->m_modifyButton).size(), 1);
        });
        users->reject();
    });
    window.action(CLedgerDlg::CmdManageUsers)->trigger();
    QCOMPARE(AppState::instance().m_strRole, Role::Salesperson);
    QCOMPARE(AppState::instance().m_nModule, after);
    if (after == ModuleStock) {
        // The stock list is filled again without the amounts a salesperson does not see.
        QCOMPARE(window.m_stockList->GetItemText(0, 1), QString("米"));
        // Column 5 of the stock row is empty for a salesperson.
        QCOMPARE(window.m_stockList->GetItemText(0, 5), QString());
    } else {
        QVERIFY(window.m_recordList->isVisible());
        QVERIFY(!window.m_chartPanel->isVisible());
    }
}

void TestUsers::renameRules()
{
    Shop shop;
    shop.fixture.addUser("tom", Role::Normal, "");
    const qint64 tomId = shop.fixture.scalar("select id from \"USER\" where userName = 'tom'").toLongLong();
    // Builds a modify dialog for tom by setting its fields directly, as the list would, before
    // showing it and typing the new name.
    auto modify = [&](const QString& newName) {
        auto dialog = std::make_unique<CModifyUserDlg>(shop.window.get());
        dialog->m_strUserName = "tom";
        dialog->m_nUserId = tomId;
        dialog->m_strRole = Role::Normal;
        dialog->m_nAdminCount = 1;
        dialog->show();
        dialog->m_nameEdit->setText(newName);
        return dialog;
    };
    {
        // Keeping the same name is accepted, and the dialog is accepted.
        auto same = modify("tom");
        QVERIFY(same->m_roleCombo->isEnabled());
        const auto shown = click(same->m_modifyButton);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QString("用户信息修改成功!"));
        QCOMPARE(same->result(), int(QDialog::Accepted));
    }
    {
        auto taken = modify("admin");
        expectOne(click(taken->m_modifyButton), "此用户名已存在,请选择其它用户名!", "注意");
        QVERIFY(taken->isVisible());
    }
    {
        auto empty = modify("");
        expectOne(click(empty->m_modifyButton), "用户名不能为空!", "注意");
    }
    {
        // A rename that changes only the case is stored.
        auto renamed = modify("Tom");
        click(renamed->m_modifyButton);
        QCOMPARE(shop.fixture.scalar("select userName from \"USER\" where id = ?", {tomId}).toString(), QString("Tom"));
    }
    // Renaming oneself carries the new name into the program's state.
    CModifyUserDlg self(shop.window.get());
    self.m_strUserName = "admin";
    self.m_nUserId = 1;
    self.m_strRole = Role::Admin;
    self.m_nAdminCount = 1;
    self.show();
    self.m_nameEdit->setText("老板");
    // With his id, the administrator renaming himself updates the user name in AppState, and the
    // role stays unchanged.
    click(self.m_modifyButton);
    QCOMPARE(AppState::instance().m_strUserName, QString("老板"));
    QCOMPARE(AppState::instance().m_strRole, QString("管理员"));
}

void TestUsers::passwordsSetHereLogIn()
{
    Shop shop;
    shop.fixture.addUser("tom", Role::Normal, "");
    CModifyUserDlg dialog(shop.window.get());
    dialog.m_strUserName = "tom";
    dialog.m_nUserId = shop.fixture.scalar("select id from \"USER\" where userName = 'tom'").toLongLong();
    dialog.m_strRole = Role::Normal;
    dialog.m_nAdminCount = 1;
    dialog.show();
    // Ticking the check box enables both password edits.
    QTest::mouseClick(dialog.m_changePasswordCheck, Qt::LeftButton);
    QVERIFY(dialog.m_passwordEdit->isEnabled() && dialog.m_confirmEdit->isEnabled());
    dialog.m_passwordEdit->setText("新密码1");
    dialog.m_confirmEdit->setText("新密码1");
    click(dialog.m_modifyButton);
    QVERIFY(PasswordHash::isHash(shop.code("tom")));
    // The administrator's own state is untouched by another user's change.
    QCOMPARE(AppState::instance().m_strUserName, QString("admin"));

    // Turning off the question lets ChangeUser log out without asking; the messages it raises are
    // then discarded.
    shop.window->m_bAskOnUserChange = false;
    shop.window->ChangeUser();
    MessageBox::takeShown();
    // A prefix of the new password is refused with the wrong-password message.
    QVERIFY(!shop.login("tom", "新密码"));
    QCOMPARE(MessageBox::takeShown().first().text, QString("密码错误!"));
    QVERIFY(shop.login("tom", "新密码1"));
}

void TestUsers::mismatchedPasswordsWithBoxCleared()
{
    Shop shop;
    CModifyUserDlg dialog(shop.window.get());
    dialog.m_strUserName = "admin";
    dialog.m_nUserId = 1;
    dialog.m_strRole = Role::Admin;
    dialog.m_nAdminCount = 1;
    dialog.show();
    // The box is ticked and mismatching passwords are typed, then the box is cleared. The edits
    // become disabled, yet the mismatch is still refused and the stored password stays empty.
    QTest::mouseClick(dialog.m_changePasswordCheck, Qt::LeftButton);
    dialog.m_passwordEdit->setText("a");
    dialog.m_confirmEdit->setText("b");
    QTest::mouseClick(dialog.m_changePasswordCheck, Qt::LeftButton);
    QVERIFY(!dialog.m_passwordEdit->isEnabled());
    expectOne(click(dialog.m_modifyButton), "两次输入的新密码不一致!", "错误");
    QCOMPARE(shop.code("admin"), QString(""));
}

void TestUsers::changeOwnPassword()
{
    Shop shop;
    CChangePasswordDlg dialog(shop.window.get());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("修改当前用户密码"));
    // A wrong current password is refused and nothing is stored.
    dialog.m_currentEdit->setText("x");
    dialog.m_newEdit->setText("n1");
    dialog.m_confirmEdit->setText("n1");
    expectOne(click(dialog.m_modifyButton), "您输入的当前密码不正确!", "错误");
    QCOMPARE(shop.code("admin"), QString(""));
    // Clearing the current password matches the administrator's empty stored one, so the check
    // then moves on to the new passwords.
    dialog.m_currentEdit->clear();
    dialog.m_confirmEdit->setText("n2");
    expectOne(click(dialog.m_modifyButton), "两次输入的新密码不一致!", "错误");
    dialog.m_confirmEdit->setText("n1");
    const auto shown = click(dialog.m_modifyButton);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("密码修改成功!"));
    QCOMPARE(shown.first().caption, QString("完成"));
    QCOMPARE(shown.first().icon, MessageBox::Information);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(PasswordHash::matches(shop.code("admin"), "n1"));
    // AppState holds the same stored hash as the table.
    QCOMPARE(AppState::instance().m_strPassword, shop.code("admin"));

    // A legacy plain-text password is checked as it stands.
    shop.fixture.exec("update \"USER\" set code = 'plain' where userName = 'admin'");
    CChangePasswordDlg again(shop.window.get());
    again.show();
    // The new-password edits are left empty, so after the change the stored password becomes
    // empty.
    again.m_currentEdit->setText("plain");
    QCOMPARE(click(again.m_modifyButton).first().text, QString("密码修改成功!"));
    QCOMPARE(shop.code("admin"), QString(""));
}

void TestUsers::settingsFileStaysInItsFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "张三"
                           << "user/张三.ini";
    // Dots inside a name are kept. Names with path parts, a leading "..", an absolute path or a
    // control character get no file at all.
    QTest::newRow("dots inside") << "a..b"
                                 << "user/a..b.ini";
    QTest::newRow("parent") << "../DatabaseSet"
                            << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "";
    QTest::newRow("control") << "a\nb"
                             << "";
}

void TestUsers::settingsFileStaysInItsFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(UserFiles::settingsFile(name), file);
    if (file.isEmpty()) {
        // Deleting such a user through the list touches no file outside user/.
        Shop shop;
        // The user is inserted directly into the table with the unusual name.
        shop.fixture.exec("insert into \"USER\" (userName, power, code) values (?, '普通用户', '')", {name});
        QFile outside("DatabaseSet.ini");
        // Size and existence are checked after the delete to show the file outside user/ was not
        // touched.
        const qint64 size = outside.size();
        CManageUsersDlg dialog(shop.window.get());
        selectUser(dialog, name);
        MessageBox::setNextAnswer(MessageBox::Yes);
        click(dialog.m_deleteButton);
        // The row is still deleted; only the file step is skipped.
        QCOMPARE(dialog.m_userList->GetItemCount(), 1);
        QVERIFY(QFile::exists("DatabaseSet.ini"));
        QCOMPARE(QFile("DatabaseSet.ini").size(), size);
    }
}

void TestUsers::confirmOtherBook()
{
    Shop shop;
    // A second book with its own users; the third argument of exec names the book the statement
    // runs in.
    shop.fixture.makeBookFile("二店.sto");
    shop.fixture.exec("insert into \"USER\" (userName, power, code) values ('张三', '销售员', ?)",
                      {PasswordHash::hash("zs")},
                      "二店");
    shop.fixture.exec("insert into \"USER\" (userName, power, code) values ('boss', '普通用户', 'old')", {}, "二店");
    {
        CConfirmPasswordDlg dialog("二店", CConfirmPasswordDlg::DeleteAction, shop.window.get());
        dialog.show();
        // While the dialog is open the other book has a data source; it is gone once the dialog is
        // destroyed, and the open book's source stays.
        QVERIFY(isBookDataSourceRegistered("二店"));
        QCOMPARE(dialog.windowTitle(), QString("确认“删除”操作"));
        QCOMPARE(dialog.m_promptLabel->text(), QString("请输入正确的密码以确认您有权限执行“删除”操作："));
        QStringList names;
        for (int i = 0; i < dialog.m_userCombo->count(); ++i) {
            names.append(dialog.m_userCombo->itemText(i));
        }
        // The user names come from the other book, which includes admin.
        QCOMPARE(names, QStringList({"admin", "boss", "张三"}));
        QCOMPARE(dialog.m_userCombo->currentText(), QString("admin"));
        QVERIFY(dialog.m_passwordEdit->hasFocus() || !dialog.isActiveWindow());

        const auto attempt = [&](const QString& name, const QString& password) {
            // The result is reset so that an earlier acceptance does not carry into the next
            // attempt.
            dialog.setResult(QDialog::Rejected);
            dialog.m_userCombo->setEditText(name);
            dialog.m_passwordEdit->setText(password);
            const auto shown = click(dialog.m_confirmButton);
            return std::make_pair(dialog.result() == QDialog::Accepted, shown);
        };
        // The open book's user with his password means nothing here; a wrong password may be tried again.
        auto [accepted, shown] = attempt("张三", "wrong");
        QVERIFY(!accepted);
        expectOne(shown, "请输入正确的密码!", "密码错误");
        std::tie(accepted, shown) = attempt("nobody", "");
        QVERIFY(!accepted);
        // An unknown name is refused with a message naming the book and the user.
        expectOne(shown, "帐本“二店”中没有用户“nobody”，请从列表中选择用户名。", "密码错误");
        std::tie(accepted, shown) = attempt("张三", "zs");
        QVERIFY(accepted && shown.isEmpty());
        std::tie(accepted, shown) = attempt("boss", "old"); // a password kept in plain text
        QVERIFY(accepted && shown.isEmpty());
        std::tie(accepted, shown) = attempt("admin", "");
        QVERIFY(accepted && shown.isEmpty());
    }
    QVERIFY(!isBookDataSourceRegistered("二店"));
    QVERIFY(isBookDataSourceRegistered("mervalo"));

    // The rename variant differs only in its title and prompt.
    CConfirmPasswordDlg rename("二店", CConfirmPasswordDlg::RenameAction, shop.window.get());
    QCOMPARE(rename.windowTitle(), QString("确认“重命名”操作"));
    QCOMPARE(rename.m_promptLabel->text(), QString("请输入正确的密码以确认您有权限执行“重命名”操作："));
}

void TestUsers::confirmMissingBook()
{
    Shop shop;
    MessageBox::takeShown();
    {
        // A missing book gives one error message and an empty user list, and no book file is
        // created.
        CConfirmPasswordDlg dialog("gone", CConfirmPasswordDlg::DeleteAction, shop.window.get());
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().text.startsWith("不能打开数据库\n\n"));
        QCOMPARE(dialog.m_userCombo->count(), 0);
        QVERIFY(!QFile::exists("data/gone.sto"));
    }
    QVERIFY(!isBookDataSourceRegistered("gone"));
}

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
