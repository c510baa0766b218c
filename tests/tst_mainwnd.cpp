/*
 * Drives the ledger main window end to end through Qt Test. Each slot builds a Shop, which is a
 * fixture book with extra users and a fixed clock, and opens a CLedgerDlg. It then logs in by
 * filling the login widgets and clicking, and checks the window's public members, record lists,
 * status bar and set.ini bytes. Message boxes are recorded by MessageBox rather than waited on:
 * tests drain MessageBox::takeShown() before the step they check and read it afterwards, and
 * setNextAnswer scripts the reply to a question. Each data-driven slot pairs with a _data method
 * that declares the columns and rows it fetches.
 */
#include "LedgerFixture.h"
#include "catalog/CContactInfoDlg.h"
#include "config/GbkText.h"
#include "config/OptionsFile.h"
#include "controls/AutoBackupRunner.h"
#include "controls/CHoverButton.h"
#include "controls/ListSorting.h"
#include "controls/MessageBox.h"
#include "db/AutoBackup.h"
#include "db/BookDatabase.h"
#include "db/PasswordHash.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CProgStatusBar.h"
#include "mainwnd/CRecordListCtrl.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <memory>

namespace
{
// Row text colours that the lists report through ItemColor: red for unpaid purchase rows and for
// stock rows below the alarm, green for paid rows with a negative quantity, black otherwise.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 150, 0);
const QColor kBlack(0, 0, 0);

// A book with the three roles and a few records around "now" = 2026-03-15 14:30.
struct Shop {
    // The three users cover each role: a normal user with password zs, a salesperson with an empty
    // password, and an admin whose password is non-ASCII, which exercises how passwords are
    // encoded and compared.
    Shop()
    {
        // Set before any window exists, so every date range (today, last month, this month)
        // resolves against the same moment and records dated relative to it land in predictable
        // ranges.
        Clock::setNowForTesting(QDateTime(QDate(2026, 3, 15), QTime(14, 30)));
        fixture.addUser(QStringLiteral("张三"), Role::Normal, QStringLiteral("zs"));
        fixture.addUser(QStringLiteral("李四"), Role::Salesperson, QString());
        fixture.addUser(QStringLiteral("boss"), Role::Admin, QStringLiteral("密码"));
    }
    // Each call builds a fresh window over the fixture's book and hands ownership to the caller.
    // Tests destroy it and call open again to simulate a restart. The fixed size and show() make
    // visibility and geometry checks meaningful.
    std::unique_ptr<CLedgerDlg> open()
    {
        auto window = std::make_unique<CLedgerDlg>();
        window->resize(1400, 900);
        window->show();
        return window;
    }
    // Seeds the book, users, records and set.ini that the windows read, through addUser,
    // addRecord, exec and writeSetIni.
    LedgerFixture fixture;
};

// Logs in the way a user would: picks the user by its displayed text, types the password, sets the
// remember box and clicks the button. A name missing from the list makes findText return -1, which
// clears the selection instead of failing here. Callers judge the outcome from m_bLoggedIn and
// MessageBox.
void login(CLedgerDlg& window, const QString& user, const QString& password, bool remember = false)
{
    window.m_userCombo->setCurrentIndex(window.m_userCombo->findText(user));
    window.m_passwordEdit->setText(password);
    window.m_rememberCheck->setChecked(remember);
    QTest::mouseClick(window.m_loginButton, Qt::LeftButton);
}

// Reads the header title of every model column, hidden ones included, so a comparison also pins
// the number of columns.
QStringList columnTitles(const CRecordListCtrl* list)
{
    QStringList titles;
    for (int i = 0; i < list->model()->columnCount(); ++i) {
        titles.append(list->model()->headerData(i, Qt::Horizontal).toString());
    }
    return titles;
}

// Collects one row's cell texts through GetItemText, the list's own accessor, for every model
// column.
QStringList rowTexts(const CRecordListCtrl* list, int row)
{
    QStringList texts;
    for (int i = 0; i < list->model()->columnCount(); ++i) {
        texts.append(list->GetItemText(row, i));
    }
    return texts;
}
} // namespace

// Each private slot is one test case run in declaration order; a slot ending in _data supplies the
// rows for the slot of the same name without the suffix.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void loginPanelAtStart();
    void loginChecksPassword_data();
    void loginChecksPassword();
    void roleMenus_data();
    void roleMenus();
    void plainTextPasswordBecomesHash();
    void rememberedLoginWritesSetIni();
    void loginOnFullDiskKeepsSetIni();
    void autoLoginShowsPurchases();
    void autoLoginWithVanishedUserShowsPanel();
    void enterLogsInFromEveryLoginField_data();
    void enterLogsInFromEveryLoginField();
    void columnOrderResetsWithTheModule();
    void modulePermissions_data();
    void modulePermissions();
    void purchaseListRowsColoursAndSummary();
    void bigListArrivesWhileShown();
    void displayRangeChangeRefillsAndSaves();
    void stockSummaries();
    void stockAlarm_data();
    void stockAlarm();
    void alarmWheelAndSwitch();
    void hideZeroStock();
    void optionsSurviveARestart();
    void profitList();
    void contactsList();
    void statusBarCountsIgnoreRange();
    void changeUserAsksAndReturnsToPanel();
    void rememberLabelToggles();
    void comparisonKinds_data();
    void comparisonKinds();
    void sortingPurchaseList();
    void sortingStockListReappliesAlarm();
    void sortingTinyLists();
    void contextMenus_data();
    void contextMenus();
    void contactLookup_data();
    void contactLookup();
};

void TestMainWindow::loginPanelAtStart()
{
    Shop shop;
    // Two ASCII names besides the fixture's own admin show that Latin letters sort without regard
    // to case, ahead of the Chinese names.
    shop.fixture.addUser(QStringLiteral("Apple"), Role::Normal, QString());
    shop.fixture.addUser(QStringLiteral("Boss"), Role::Normal, QString());
    auto window = shop.open();
    QVERIFY(window->initialised());
    // Sorted in GBK order: ASCII first (letters without case), then 李 (C0EE) before 张 (D5C5).
    QStringList users;
    for (int i = 0; i < window->m_userCombo->count(); ++i) {
        users.append(window->m_userCombo->itemText(i));
    }
    QCOMPARE(users, QStringList({"admin", "Apple", "Boss", "boss", "李四", "张三"}));
    // Before login only the login panel shows: the record list is hidden, module and user commands
    // are disabled, and only commands that need no book stay enabled.
    QCOMPARE(window->m_positionLabel->text(), QStringLiteral("当前位置：登录界面"));
    QVERIFY(window->m_loginButton->isVisible());
    QVERIFY(!window->m_recordList->isVisible());
    for (int command : {CLedgerDlg::CmdPurchases, CLedgerDlg::CmdManageUsers, CLedgerDlg::CmdChangeUser}) {
        QVERIFY(!window->action(command)->isEnabled());
    }
    for (int command : {CLedgerDlg::CmdExit, CLedgerDlg::CmdCalculator, CLedgerDlg::CmdAbout, CLedgerDlg::CmdHelp}) {
        QVERIFY(window->action(command)->isEnabled());
    }
}

// Each row is a user, the typed password and whether login must succeed. Passwords are matched
// exactly: ZS is refused for zs, and admin, whose password is empty, is refused as soon as
// anything is typed.
void TestMainWindow::loginChecksPassword_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("admin, empty") << "admin"
                                  << "" << true;
    QTest::newRow("admin, typed") << "admin"
                                  << "x" << false;
    QTest::newRow("zhang right") << "张三"
                                 << "zs" << true;
    QTest::newRow("zhang wrong") << "张三"
                                 << "ZS" << false;
    QTest::newRow("zhang empty") << "张三"
                                 << "" << false;
    QTest::newRow("boss chinese password") << "boss"
                                           << "密码" << true;
}

void TestMainWindow::loginChecksPassword()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    Shop shop;
    auto window = shop.open();
    login(*window, user, password);
    // Read right after the click, so any message the login raised is the only entry.
    const auto shown = MessageBox::takeShown();
    QCOMPARE(window->m_bLoggedIn, accepted);
    // On success the window lands on the sale list and clears the password. On failure exactly one
    // warning appears, and the typed password stays in the edit so it can be corrected.
    if (accepted) {
        QVERIFY(shown.isEmpty());
        QCOMPARE(AppState::instance().m_nModule, int(ModuleSales));
        QCOMPARE(window->m_positionLabel->text(), QStringLiteral("当前位置：销售记录"));
        QVERIFY(window->m_passwordEdit->text().isEmpty());
        QVERIFY(!window->m_loginButton->isVisible());
        // The title is built from the chosen user and the role text that AppState stored at login.
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Korvane店铺帐本V3.0.0  ——  帐本:mervalo — 记录人:%1（%2）")
                     .arg(user, AppState::instance().m_strRole));
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QStringLiteral("密码错误!"));
        QCOMPARE(shown.first().caption, QStringLiteral("错误"));
        QCOMPARE(shown.first().icon, MessageBox::Warning);
        QCOMPARE(window->m_passwordEdit->text(), password);
        QVERIFY(window->m_loginButton->isVisible());
    }
}

void TestMainWindow::roleMenus_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("admin");
    // Only the admin user has the Admin role, so only this row expects the book and user
    // management commands enabled.
    QTest::newRow("管理员") << "admin"
                            << "" << true;
    QTest::newRow("普通用户") << "张三"
                              << "zs" << false;
    QTest::newRow("销售员") << "李四"
                            << "" << false;
}

void TestMainWindow::roleMenus()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, admin);
    Shop shop;
    auto window = shop.open();
    login(*window, user, password);
    QVERIFY(window->m_bLoggedIn);
    // These commands follow the admin flag exactly: enabled for the admin, disabled for the normal
    // user and the salesperson.
    for (int command : {CLedgerDlg::CmdManageUsers,
                        CLedgerDlg::CmdNewBook,
                        CLedgerDlg::CmdOpenBook,
                        CLedgerDlg::CmdRestore,
                        CLedgerDlg::CmdBackup,
                        CLedgerDlg::CmdTerms}) {
        QCOMPARE(window->action(command)->isEnabled(), admin);
    }
    // Everyday commands, module switches and exit are enabled for every role once logged in. A
    // salesperson's refusal of some modules happens only when the module is opened.
    for (int command : {CLedgerDlg::CmdChangePassword,
                        CLedgerDlg::CmdChangeUser,
                        CLedgerDlg::CmdPurchases,
                        CLedgerDlg::CmdSales,
                        CLedgerDlg::CmdStock,
                        CLedgerDlg::CmdProfit,
                        CLedgerDlg::CmdContacts,
                        CLedgerDlg::CmdChart,
                        CLedgerDlg::CmdExit}) {
        QVERIFY(window->action(command)->isEnabled());
    }
}

void TestMainWindow::plainTextPasswordBecomesHash()
{
    Shop shop;
    // Stores the password as plain text, bypassing the hashing that addUser would do.
    shop.fixture.exec(QStringLiteral("update \"USER\" set code = 'old' where userName = '张三'"));
    auto window = shop.open();
    login(*window, QStringLiteral("张三"), QStringLiteral("old"));
    QVERIFY(window->m_bLoggedIn);
    const QString stored
        = shop.fixture.scalar(QStringLiteral("select code from \"USER\" where userName = '张三'")).toString();
    // The successful login rewrote the column: it now holds a hash that still matches the same
    // password.
    QVERIFY(PasswordHash::isHash(stored));
    QVERIFY(PasswordHash::matches(stored, QStringLiteral("old")));
}

void TestMainWindow::rememberedLoginWritesSetIni()
{
    Shop shop;
    // The six set.ini lines in order, as the tests use them: automatic login, user, display range,
    // alarm switch, alarm threshold, hide zero stock.
    shop.fixture.writeSetIni({"0", "admin", "1", "7", "abc", "0"});
    {
        auto window = shop.open();
        login(*window, QStringLiteral("张三"), QStringLiteral("zs"), true);
        QVERIFY(window->m_bLoggedIn);
        // Remembering affects the file only; the running window's m_bAutoLogin stays false.
        QCOMPARE(window->m_bAutoLogin, false);
    }
    QFile file(QStringLiteral("set.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("1\r\n\xD5\xC5\xC8\xFD\r\n1\r\n7\r\nabc\r\n0\r\n"));
}

void TestMainWindow::loginOnFullDiskKeepsSetIni()
{
    Shop shop;
    shop.fixture.writeSetIni({"0", "admin", "3", "0", "0", "0"});
    auto window = shop.open();
    // Drains anything raised while opening, so the count below covers only the login.
    MessageBox::takeShown();
    {
        // The scoped limit lasts only for the login click, so the checks and file read afterwards
        // run without it.
        FileSizeLimit fullDisk(4);
        login(*window, QStringLiteral("张三"), QStringLiteral("zs"), true);
    }
    // A failed save of the options does not stop the login itself.
    QVERIFY(window->m_bLoggedIn);
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1); // one report, and automatic login not switched on after a failed user line
    QVERIFY2(shown.first().text.startsWith("无法保存文件“set.ini”"), qPrintable(shown.first().text));
    QCOMPARE(shown.first().icon, MessageBox::Warning);
    QFile file(QStringLiteral("set.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The earlier file is still whole, so a failed write leaves the previous set.ini as it was
    // instead of truncated.
    QCOMPARE(file.readAll(), QByteArray("0\r\nadmin\r\n3\r\n0\r\n0\r\n0\r\n"));
}

void TestMainWindow::autoLoginShowsPurchases()
{
    Shop shop;
    shop.fixture.writeSetIni({"1", "boss", "5", "0", "0", "0"});
    auto window = shop.open();
    QVERIFY(window->m_bLoggedIn);
    QVERIFY(MessageBox::takeShown().isEmpty());
    QCOMPARE(AppState::instance().m_nModule, int(ModulePurchases));
    QCOMPARE(AppState::instance().m_strRole, Role::Admin);
    QVERIFY(window->action(CLedgerDlg::CmdManageUsers)->isEnabled());
    QVERIFY(!window->m_loginButton->isVisible());

    // The user line is read in GBK, so Chinese names are written through GbkText::encode. A normal
    // user also starts on purchases but lacks user management.
    shop.fixture.writeSetIni({"1", GbkText::encode("张三"), "5", "0", "0", "0"});
    // The previous window is destroyed before the next one opens, so the windows do not overlap on
    // the same book and set.ini.
    window.reset();
    window = shop.open();
    QCOMPARE(AppState::instance().m_nModule, int(ModulePurchases));
    QVERIFY(!window->action(CLedgerDlg::CmdManageUsers)->isEnabled());

    // A salesperson may not open purchases: he starts on the sale list, without a refusal.
    shop.fixture.writeSetIni({"1", GbkText::encode("李四"), "5", "0", "0", "0"});
    window.reset();
    // Drains messages from the earlier windows so the empty check below covers only the
    // salesperson's start.
    MessageBox::takeShown();
    window = shop.open();
    QVERIFY(window->m_bLoggedIn);
    QCOMPARE(AppState::instance().m_nModule, int(ModuleSales));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestMainWindow::enterLogsInFromEveryLoginField_data()
{
    // The same login runs with focus on each of the three login widgets, so Return must log in
    // from any of them, not only from the password edit.
    QTest::addColumn<QString>("field");
    QTest::newRow("user list") << "user";
    QTest::newRow("password") << "password";
    QTest::newRow("remember box") << "remember";
}

void TestMainWindow::enterLogsInFromEveryLoginField()
{
    QFETCH(QString, field);
    Shop shop;
    auto window = shop.open();
    window->m_userCombo->setCurrentIndex(window->m_userCombo->findText("admin"));
    // Picks the widget named by the row; the last branch covers the remember box.
    QWidget* target = field == "user"       ? static_cast<QWidget*>(window->m_userCombo)
                      : field == "password" ? static_cast<QWidget*>(window->m_passwordEdit)
                                            : static_cast<QWidget*>(window->m_rememberCheck);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    QVERIFY(window->m_bLoggedIn);
}

void TestMainWindow::columnOrderResetsWithTheModule()
{
    Shop shop;
    auto window = shop.open();
    login(*window, QStringLiteral("admin"), QString());
    window->ShowPurchases();
    QHeaderView* header = window->m_recordList->horizontalHeader();
    // Moving a header section reorders only the view; the logical column stays 2.
    header->moveSection(2, 6); // 商品名称 dragged to the right
    QCOMPARE(header->logicalIndex(6), 2);
    // Stock uses its own list widget, so returning to sales goes back to m_recordList.
    window->ShowStock(); // a list of its own
    window->ShowSales();
    // After the module change every logical column is at its own visual position again, so a moved
    // column does not carry over to the next module.
    for (int logical = 0; logical < header->count(); ++logical) {
        QCOMPARE(header->visualIndex(logical), logical);
    }
}

void TestMainWindow::autoLoginWithVanishedUserShowsPanel()
{
    Shop shop;
    // A remembered user who is not in the book.
    shop.fixture.writeSetIni({"1", "王五", "3", "0", "0", "0"});
    auto window = shop.open();
    // A vanished user is not reported: the window stays on the login panel with no module and
    // module commands disabled.
    QVERIFY(!window->m_bLoggedIn);
    QCOMPARE(AppState::instance().m_nModule, int(ModuleNone));
    QVERIFY(window->m_loginButton->isVisible());
    QVERIFY(!window->action(CLedgerDlg::CmdPurchases)->isEnabled());
    QCOMPARE(window->windowTitle(), QStringLiteral("Korvane店铺帐本V3.0.0  ——  帐本：mervalo"));
}

void TestMainWindow::modulePermissions_data()
{
    // Each row names a user, the module to open and the expected refusal; an empty refusal means
    // the module opens. A salesperson may open only sales and stock, and the row with no user
    // checks the message shown before any login.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("refusal");
    const QString none;
    const QString noRight = QStringLiteral("没有权限，请与管理员联系！");
    QTest::newRow("销售员 purchases") << "李四"
                                      << "" << int(ModulePurchases) << noRight;
    QTest::newRow("销售员 sales") << "李四"
                                  << "" << int(ModuleSales) << none;
    QTest::newRow("销售员 stock") << "李四"
                                  << "" << int(ModuleStock) << none;
    QTest::newRow("销售员 profit") << "李四"
                                   << "" << int(ModuleProfit) << noRight;
    QTest::newRow("销售员 contacts") << "李四"
                                     << "" << int(ModuleContacts) << noRight;
    QTest::newRow("普通用户 profit") << "张三"
                                     << "zs" << int(ModuleProfit) << none;
    QTest::newRow("admin contacts") << "admin"
                                    << "" << int(ModuleContacts) << none;
    QTest::newRow("logged out") << ""
                                << "" << int(ModuleStock) << QStringLiteral("请先登录帐本!");
}

void TestMainWindow::modulePermissions()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, module);
    QFETCH(QString, refusal);
    Shop shop;
    auto window = shop.open();
    // The empty user skips login entirely, leaving the window logged out.
    if (!user.isEmpty()) {
        login(*window, user, password);
    }
    // Drains the login's messages so only those raised by the Show call are counted.
    MessageBox::takeShown();
    const int before = AppState::instance().m_nModule;
    switch (module) {
    case ModulePurchases:
        window->ShowPurchases();
        break;
    case ModuleSales:
        window->ShowSales();
        break;
    case ModuleStock:
        window->ShowStock();
        break;
    case ModuleProfit:
        window->ShowProfit();
        break;
    default:
        window->ShowContacts();
        break;
    }
    const auto shown = MessageBox::takeShown();
    if (refusal.isEmpty()) {
        QVERIFY(shown.isEmpty());
        QCOMPARE(AppState::instance().m_nModule, module);
        // The range combo is enabled only for purchases and sales; add and delete also for
        // contacts; the alarm box shows only in stock and the summary label everywhere but
        // contacts.
        const bool rangeEnabled = module == ModulePurchases || module == ModuleSales;
        QCOMPARE(window->m_rangeCombo->isEnabled(), rangeEnabled);
        const bool editable = rangeEnabled || module == ModuleContacts;
        QCOMPARE(window->m_addButton->isEnabled(), editable);
        QCOMPARE(window->m_deleteButton->isEnabled(), editable);
        QVERIFY(window->m_queryButton->isEnabled() && window->m_exportButton->isVisible());
        QCOMPARE(window->m_alarmCheck->isVisible(), module == ModuleStock);
        QCOMPARE(window->m_summaryLabel->isVisible(), module != ModuleContacts);
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, refusal);
        if (user.isEmpty()) {
            QCOMPARE(shown.first().caption, QStringLiteral("提示"));
            QCOMPARE(shown.first().icon, MessageBox::Warning);
        }
        // A refusal leaves AppState's module where it was before the call.
        QCOMPARE(AppState::instance().m_nModule, before);
    }
}

void TestMainWindow::purchaseListRowsColoursAndSummary()
{
    Shop shop;
    shop.fixture.writeSetIni({"0", "admin", "5", "0", "0", "0"});
    // Four purchases mixing sign and payment: quantities 10, -3, -2 and 4 with amounts 25, -7.5,
    // -6 and 10, the second and fourth unpaid.
    shop.fixture.addRecord(true,
                           QStringLiteral("2026-03-01 08:05:09"),
                           QStringLiteral("可乐"),
                           10,
                           25,
                           QStringLiteral("已付"),
                           QStringLiteral("2.5"));
    shop.fixture.addRecord(true,
                           QStringLiteral("2026-03-02 09:00:00"),
                           QStringLiteral("雪碧"),
                           -3,
                           -7.5,
                           QStringLiteral("未付"),
                           QStringLiteral("2.5"));
    shop.fixture.addRecord(true,
                           QStringLiteral("2026-03-03 10:00:00"),
                           QStringLiteral("芬达"),
                           -2,
                           -6,
                           QStringLiteral("已付"),
                           QStringLiteral("3"));
    shop.fixture.addRecord(true,
                           QStringLiteral("2026-03-04 11:00:00"),
                           QStringLiteral("可乐"),
                           4,
                           10,
                           QStringLiteral("未付"),
                           QStringLiteral("2.5"));
    auto window = shop.open();
    login(*window, QStringLiteral("admin"), QString());
    window->ShowPurchases();
    CRecordListCtrl* list = window->m_recordList;
    // Watches the list's model for the rest of the slot and fails the test through QtTest if any
    // signal or answer is inconsistent.
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(columnTitles(list),
             QStringList({"序号",
                          "进货日期",
                          "商品名称",
                          "数量",
                          "单价",
                          "总金额(元)",
                          "付否",
                          "联系人",
                          "备注",
                          "记录人",
                          "记录编号"}));
    // 152 pixels, or wider where the font needs it to show a whole date-time.
    QVERIFY(list->columnWidth(1) >= 152);
    // The date column is at least 152 pixels and always wide enough for the longest date-time text
    // in the current font.
    QVERIFY(list->columnWidth(1) > list->fontMetrics().horizontalAdvance(QStringLiteral("2026年12月31日 23:59:59")));
    // Column 0 keeps its 43 to 152 proportion to the date column when that column grows, within
    // 1.5 pixels.
    QVERIFY(qAbs(list->columnWidth(0) * 152.0 / list->columnWidth(1) - 43) < 1.5);
    // Numeric columns have right-aligned headers.
    QCOMPARE(list->model()->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>()
                 & Qt::AlignRight,
             Qt::AlignRight);
    QCOMPARE(list->GetItemCount(), 4);
    // Dates show in the long form with seconds, numbers with two decimals, and the empty contact
    // and remark stay empty.
    QCOMPARE(
        rowTexts(list, 0),
        QStringList({"1", "2026年3月1日 08:05:09", "可乐", "10.00", "2.50", "25.00", "已付", "", "", "admin", "1"}));
    QCOMPARE(list->ItemColor(0), kBlack);
    QCOMPARE(list->ItemColor(1), kRed); // unpaid wins over the negative quantity
    QCOMPARE(list->ItemColor(2), kGreen); // negative quantity, paid
    QCOMPARE(list->ItemColor(3), kRed);
    // Item data stays attached to its row; the fourth row here carries 3.
    QCOMPARE(list->GetItemData(3), 3);
    // Rows are 18 pixels high and backgrounds alternate between a light blue and white.
    QCOMPARE(list->rowHeight(0), 18);
    QCOMPARE(list->model()->data(list->model()->index(0, 0), Qt::BackgroundRole).value<QColor>(),
             QColor(220, 220, 255));
    QCOMPARE(list->model()->data(list->model()->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));

    // The summary adds the rows: quantity 10 − 3 − 2 + 4 = 9.00, amount 25 − 7.5 − 6 + 10 = 21.50,
    // unpaid amount −7.5 + 10 = 2.50 from the two unpaid rows.
    const QString expected
        = QStringLiteral(" 商品:所有  进货总量:9.00  进货总额:21.50  未付额:2.50  汇总范围:所有记录，共4条记录");
    QCOMPARE(window->m_strSummary, expected);
    QCOMPARE(window->m_summaryLabel->text(), expected);
    // Calling SumPurchaseList directly rebuilds m_strSummary with the same totals but labels the
    // unpaid part 未付金额 rather than 未付额; the test pins both texts.
    window->SumPurchaseList();
    QCOMPARE(window->m_strSummary,
             QStringLiteral(" 商品:所有  进货总量:9.00  进货总额:21.50  未付金额:2.50  汇总范围:所有记录，共4条记录"));
}

// Everything the record list shows: every row's texts and colour, the summary line, the counters.
QStringList shownList(const CLedgerDlg& window)
{
    // Each row becomes its cell texts joined by | plus the colour name; the summary and three
    // status panes follow, so n rows give n + 4 entries.
    QStringList shown;
    const CRecordListCtrl* list = window.m_recordList;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        shown.append(rowTexts(list, row).join(QLatin1Char('|')) + QLatin1Char('|') + list->ItemColor(row).name());
    }
    shown << window.m_summaryLabel->text() << window.m_statusBar->PaneText(0) << window.m_statusBar->PaneText(1)
          << window.m_statusBar->PaneText(2);
    return shown;
}

void TestMainWindow::bigListArrivesWhileShown()
{
    Shop shop;
    shop.fixture.writeSetIni({"0", "admin", "5", "0", "0", "0"});
    // The recursive query inserts 1000 sales on one date with seven product names, quantities from
    // -2 to 6 and every fifth row unpaid: far more rows than one screen holds.
    shop.fixture.exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                       "INSERT INTO SALE_OUT (\"date\", name, number, money, paid, person, remark, \"user\", standby) "
                       "SELECT '2026-03-01 08:00:00', '商品' || (i % 7), i % 9 - 2, (i % 9 - 2) * 2.5, "
                       "CASE WHEN i % 5 = 0 THEN '未付' ELSE '已付' END, '', '', 'admin', '2.5' FROM n"));
    QStringList whole;
    {
        auto window = shop.open();
        login(*window, QStringLiteral("admin"), QString());
        window->ShowSales();
        whole = shownList(*window);
    }
    // 1000 rows plus the summary and three status panes, all read at once with the normal budget.
    QCOMPARE(whole.size(), 1004);

    // Read for no time before showing: the first screenful is shown, the rest follows between events.
    const int budget = CLedgerDlg::firstScreenBudgetMs();
    // firstScreenBudgetMs returns a reference, so assigning 0 leaves no reading time before the
    // window shows; the saved value is put back at the end of the slot.
    CLedgerDlg::firstScreenBudgetMs() = 0;
    auto window = shop.open();
    QAbstractItemModelTester tester(window->m_recordList->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    login(*window, QStringLiteral("admin"), QString());
    const QAbstractItemModel* shown = window->m_recordList->model();
    // Only part of the list is there after login: fewer than all 1000 rows but at least 256.
    QVERIFY(shown->rowCount() < 1000);
    QVERIFY(shown->rowCount() >= 256);
    QVERIFY(window->m_summaryLabel->text().contains(QStringLiteral("正在读取")));
    // The busy cursor is set on the list's viewport only, never as an application-wide override
    // cursor.
    QCOMPARE(window->m_recordList->viewport()->cursor().shape(), Qt::BusyCursor);
    QVERIFY(!QApplication::overrideCursor());
    // QTRY_COMPARE keeps processing events until the count reaches 1000 or the wait times out,
    // which lets the remaining rows arrive.
    QTRY_COMPARE(shown->rowCount(), 1000);
    QCOMPARE(window->m_recordList->viewport()->cursor().shape(), Qt::ArrowCursor);
    // The list filled in pieces must match the list read at once: rows, colours, summary and
    // panes.
    QCOMPARE(shownList(*window), whole);

    // Whatever asks for the whole list gets it at once.
    window->ShowSales();
    QVERIFY(shown->rowCount() < 1000);
    QCOMPARE(shownList(*window), whole);

    // A save on another connection does not wait for the list still being read.
    window->ShowSales();
    QVERIFY(shown->rowCount() < 1000);
    {
        // A second connection to the same book writes while this window's read is unfinished; the
        // update must succeed, and its error text is printed otherwise.
        BookConnection connection;
        QVERIFY(OpenBookDatabase(&connection, QStringLiteral("mervalo")));
        QSqlQuery insert(connection.database());
        QVERIFY2(insert.exec(QStringLiteral("UPDATE SALE_OUT SET remark = 'x' WHERE ID = 1")),
                 qPrintable(insert.lastError().text()));
    }
    QTRY_COMPARE(shown->rowCount(), 1000);
    QCOMPARE(shownList(*window), whole);

    // Logged in at start on as many purchases: the counters wait for the list, then are read on a thread
    // of their own.
    window.reset();
    // Copying every sale into BUY_IN gives 1000 purchases with the same amounts, so the profit
    // pane will read 0.00.
    shop.fixture.exec(QStringLiteral("INSERT INTO BUY_IN (\"date\", name, number, money, paid, person, remark, "
                                     "\"user\", standby) SELECT \"date\", name, number, money, paid, person, "
                                     "remark, \"user\", standby FROM SALE_OUT"));
    shop.fixture.writeSetIni({"1", "admin", "5", "0", "0", "0", "1"});
    // The day's snapshot waits for the list too (today's of the windows above is gone).
    AutoBackupRunner::waitForAll();
    QDir(AutoBackup::folder(QStringLiteral("mervalo"))).removeRecursively();
    const auto snapshots = [] { return QDir(AutoBackup::folder(QStringLiteral("mervalo"))).entryList(QDir::Files); };
    // Turns backups on for this window only; they are suppressed again at the end.
    AutoBackupRunner::setSuppressedForTesting(false);
    window = shop.open();
    // Right after opening, with the purchase list still being read, there is no backup status and
    // no snapshot file, and two panes show their counting text.
    QVERIFY(!window->m_statusBar->PaneText(3).contains(QStringLiteral("自动备份")));
    QVERIFY(snapshots().isEmpty());
    QCOMPARE(window->m_statusBar->PaneText(0), QStringLiteral("  进货记录 统计中…"));
    QCOMPARE(window->m_statusBar->PaneText(2), QStringLiteral(" 总盈利额 统计中…"));
    // Waits for the sale count; by then the purchase and profit panes must be filled too.
    QTRY_COMPARE(window->m_statusBar->PaneText(1), QStringLiteral(" 销售记录 1000 条"));
    QCOMPARE(window->m_statusBar->PaneText(0), QStringLiteral("  进货记录 1000 条"));
    QCOMPARE(window->m_statusBar->PaneText(2), QStringLiteral(" 总盈利额 0.00 元"));
    AutoBackupRunner::waitForAll();
    // Exactly one snapshot is written once the list is done.
    QTRY_COMPARE(snapshots().size(), 1);
    AutoBackupRunner::setSuppressedForTesting(true);
    CLedgerDlg::firstScreenBudgetMs() = budget;
}

void TestMainWindow::displayRangeChangeRefillsAndSaves()
{
    Shop shop;
    // Three sales: one a month before the fixed now and unpaid, one on the same day and one the
    // day before.
    shop.fixture.addRecord(
        false, QStringLiteral("2026-02-10 08:00:00"), QStringLiteral("上月"), 1, 10, QStringLiteral("未付"));
    shop.fixture.addRecord(false, QStringLiteral("2026-03-15 08:00:00"), QStringLiteral("今天"), 1, 10);
    shop.fixture.addRecord(false, QStringLiteral("2026-03-14 08:00:00"), QStringLiteral("昨天"), 1, 10);
    auto window = shop.open();
    login(*window, QStringLiteral("李四"), QString());
    // The stored range is 上个月记录: only February's sale; three unpaid-mixed rows give the sale summary.
    QCOMPARE(window->m_recordList->GetItemCount(), 1);
    QCOMPARE(
        window->m_strSummary,
        QStringLiteral(" 商品:所有  销售总量:1.00  销售总额:10.00  未付金额:10.00  汇总范围:上个月记录，共1条记录"));

    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so the
    // test emits it to run the window's handler.
    window->m_rangeCombo->setCurrentIndex(RangeToday);
    emit window->m_rangeCombo->activated(RangeToday);
    QCOMPARE(window->m_recordList->GetItemCount(), 1);
    QCOMPARE(window->m_recordList->GetItemText(0, 2), QStringLiteral("今天"));
    QVERIFY(window->m_strSummary.endsWith(QStringLiteral("汇总范围:当天记录，共1条记录")));
    // The new range is written to set.ini at once.
    QCOMPARE(OptionsFile::read().displayRange, int(RangeToday));

    // In the stock list a new range is only saved.
    window->ShowStock();
    window->m_rangeCombo->setCurrentIndex(RangeAll);
    emit window->m_rangeCombo->activated(RangeAll);
    // Changing the range in stock does not leave the stock module.
    QCOMPARE(AppState::instance().m_nModule, int(ModuleStock));
    QCOMPARE(OptionsFile::read().displayRange, int(RangeAll));
}

namespace
{
// A stock row per product with the given balance: bought `balance` (or 1 and sold 1 - balance).
void addBalance(LedgerFixture& fixture, const QString& name, double balance)
{
    // Worked cases: balance 3 buys 3; balance 0 buys 1 and sells 1; balance -2 buys 1 and sells 3,
    // leaving 1 − 3 = −2.
    if (balance > 0) {
        fixture.addRecord(true, QStringLiteral("2026-03-01 08:00:00"), name, balance, balance);
        return;
    }
    fixture.addRecord(true, QStringLiteral("2026-03-01 08:00:00"), name, 1, 1);
    fixture.addRecord(false, QStringLiteral("2026-03-02 08:00:00"), name, 1 - balance, 1 - balance);
}

QColor stockColour(const CLedgerDlg& window, const QString& name)
{
    // Finds the row by product name in column 1, since sorting moves rows; a missing product gives
    // an invalid QColor, which fails any colour comparison.
    for (int row = 0; row < window.m_stockList->GetItemCount(); ++row) {
        if (window.m_stockList->GetItemText(row, 1) == name) {
            return window.m_stockList->ItemColor(row);
        }
    }
    return QColor();
}

QByteArray setIniBytes()
{
    QFile file(QStringLiteral("set.ini"));
    // Empty when set.ini cannot be opened, so byte comparisons fail instead of the test stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void wheelOver(QWidget* target, int delta)
{
    // The event is sent at the widget's centre. The delta is in eighths of a degree, so 120 is one
    // notch, positive up and negative down.
    const QPoint at = target->rect().center();
    QWheelEvent event(at,
                      target->mapToGlobal(at),
                      QPoint(),
                      QPoint(0, delta),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(target, &event);
}
} // namespace

void TestMainWindow::stockAlarm_data()
{
    // Each row gives the threshold text, one balance per product and whether that product turns
    // red. With threshold 5, a balance of exactly 5.00 stays black. Text that is not a number
    // counts as 0; there -0.50 stays black while -1.00 turns red.
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QList<double>>("balances");
    QTest::addColumn<QList<bool>>("red");
    QTest::newRow("threshold 5") << "5" << QList<double>{4.99, 5.00, -1.00} << QList<bool>{true, false, true};
    QTest::newRow("abc counts as 0") << "abc" << QList<double>{-1.00, -0.50, 3} << QList<bool>{true, false, false};
}

void TestMainWindow::stockAlarm()
{
    QFETCH(QString, threshold);
    QFETCH(QList<double>, balances);
    QFETCH(QList<bool>, red);
    Shop shop;
    for (int i = 0; i < balances.size(); ++i) {
        // Products are named 货0, 货1 and so on, matching the lookups below.
        addBalance(shop.fixture, QStringLiteral("货%1").arg(i), balances.at(i));
    }
    auto window = shop.open();
    login(*window, QStringLiteral("admin"), QString());
    window->ShowStock();
    QVERIFY(window->m_alarmCheck->isVisible());
    // The threshold edit is disabled until the alarm box is ticked.
    QVERIFY(!window->m_alarmEdit->isEnabled());
    QTest::mouseClick(window->m_alarmCheck, Qt::LeftButton);
    QVERIFY(window->m_alarmEdit->isEnabled());
    window->m_alarmEdit->selectAll();
    // The colours are checked right after typing, so editing the threshold recolours the list
    // without any further call.
    QTest::keyClicks(window->m_alarmEdit, threshold);
    for (int i = 0; i < balances.size(); ++i) {
        QCOMPARE(stockColour(*window, QStringLiteral("货%1").arg(i)), red.at(i) ? QColor(255, 0, 0) : QColor(0, 0, 0));
    }
    // Line 4 and line 5 hold the alarm; the other lines stay as they were.
    QCOMPARE(setIniBytes(), QByteArray("0\r\nadmin\r\n3\r\n1\r\n") + GbkText::encode(threshold) + "\r\n0\r\n");
}

void TestMainWindow::alarmWheelAndSwitch()
{
    Shop shop;
    addBalance(shop.fixture, QStringLiteral("少"), 2);
    // Alarm on with a threshold text that is not a plain number; the edit shows it unchanged.
    shop.fixture.writeSetIni({"0", "admin", "3", "1", "0abc", "0"});
    auto window = shop.open();
    login(*window, QStringLiteral("admin"), QString());
    window->ShowStock();
    QCOMPARE(window->m_alarmEdit->text(), QStringLiteral("0abc"));
    window->activateWindow();
    // The window must be active for setFocus to take effect, which hasFocus then confirms.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->m_alarmEdit->setFocus();
    QVERIFY(window->m_alarmEdit->hasFocus());
    // Down on 0 stays 0 and is still saved; up goes to 3 and turns the row red at once. (A wheel turn over
    // the edit reaches the window by propagation, which Qt does only for real events: send it there.)
    wheelOver(window.get(), -120);
    QCOMPARE(window->m_alarmEdit->text(), QStringLiteral("0"));
    QCOMPARE(setIniBytes(), QByteArray("0\r\nadmin\r\n3\r\n1\r\n0\r\n0\r\n"));
    // Three notches up from 0 give 3, above the product's balance of 2, so its row turns red
    // straight away.
    for (int i = 0; i < 3; ++i) {
        wheelOver(window.get(), 120);
    }
    QCOMPARE(window->m_alarmEdit->text(), QStringLiteral("3"));
    QCOMPARE(stockColour(*window, QStringLiteral("少")), QColor(255, 0, 0));
    // Off paints every row black at once; on again recolours at once.
    QTest::mouseClick(window->m_alarmCheck, Qt::LeftButton);
    QCOMPARE(stockColour(*window, QStringLiteral("少")), QColor(0, 0, 0));
    QVERIFY(!window->m_alarmEdit->isEnabled());
    // Switching the alarm off is saved immediately.
    QCOMPARE(OptionsFile::read().stockAlarm, false);
    QTest::mouseClick(window->m_alarmCheck, Qt::LeftButton);
    QCOMPARE(stockColour(*window, QStringLiteral("少")), QColor(255, 0, 0));
    QCOMPARE(setIniBytes(), QByteArray("0\r\nadmin\r\n3\r\n1\r\n3\r\n0\r\n"));
    // A big threshold goes on upwards and stops at the largest number; it never wraps round.
    window->m_alarmEdit->setFocus();
    window->m_alarmEdit->setText(QStringLiteral("99999999999"));
    wheelOver(window.get(), 120);
    // Past the 32-bit range: 99999999999 plus one notch gives 100000000000.
    QCOMPARE(window->m_alarmEdit->text(), QStringLiteral("100000000000"));
    window->m_alarmEdit->setText(QStringLiteral("9223372036854775807"));
    wheelOver(window.get(), 120);
    // At the largest signed 64-bit value another notch leaves the text unchanged, and that value
    // is what gets saved.
    QCOMPARE(window->m_alarmEdit->text(), QStringLiteral("9223372036854775807"));
    QCOMPARE(setIniBytes(), QByteArray("0\r\nadmin\r\n3\r\n1\r\n9223372036854775807\r\n0\r\n"));
    QCOMPARE(stockColour(*window, QStringLiteral("少")), QColor(255, 0, 0));
}

void TestMainWindow::hideZeroStock()
{
    Shop shop;
    addBalance(shop.fixture, QStringLiteral("有货"), 3);
    addBalance(shop.fixture, QStringLiteral("卖完"), 0);
    addBalance(shop.fixture, QStringLiteral("超卖"), -2);
    auto window = shop.open();
    login(*window, QStringLiteral("admin"), QString());
    window->ShowStock();
    // By default all three products are listed, zero and negative balances included.
    QCOMPARE(window->m_stockList->GetItemCount(), 3);
    // Set beforehand to show that toggling hide-zero clears the dated query flag.
    AppState::instance().m_bQueryDated = true;
    QTest::mouseClick(window->m_hideZeroCheck, Qt::LeftButton);
    // Only the product with a positive balance stays; both the sold-out and the oversold product
    // are hidden.
    QCOMPARE(window->m_stockList->GetItemCount(), 1);
    QCOMPARE(window->m_stockList->GetItemText(0, 1), QStringLiteral("有货"));
    QVERIFY(!AppState::instance().m_bQueryDated);
    QCOMPARE(setIniBytes(), QByteArray("0\r\nadmin\r\n3\r\n0\r\n0\r\n1\r\n"));
    QTest::mouseClick(window->m_hideZeroCheck, Qt::LeftButton);
    QCOMPARE(window->m_stockList->GetItemCount(), 3);
}

void TestMainWindow::optionsSurviveARestart()
{
    Shop shop;
    {
        auto window = shop.open();
        login(*window, QStringLiteral("admin"), QString());
        window->ShowStock();
        QTest::mouseClick(window->m_alarmCheck, Qt::LeftButton);
        window->m_alarmEdit->selectAll();
        QTest::keyClicks(window->m_alarmEdit, QStringLiteral("12"));
        QTest::mouseClick(window->m_hideZeroCheck, Qt::LeftButton);
        window->m_rangeCombo->setCurrentIndex(RangeThisMonth);
        emit window->m_rangeCombo->activated(RangeThisMonth);
        window->ChangeUser(); // logging out keeps them
    }
    QCOMPARE(setIniBytes(), QByteArray("0\r\nadmin\r\n4\r\n1\r\n12\r\n1\r\n"));
    auto window = shop.open();
    // A new window reads every option back from set.ini before any login.
    QCOMPARE(window->m_rangeCombo->currentIndex(), int(RangeThisMonth));
    QVERIFY(window->m_alarmCheck->isChecked());
    QCOMPARE(window->m_alarmEdit->text(), QStringLiteral("12"));
    QVERIFY(window->m_hideZeroCheck->isChecked());
}

void TestMainWindow::stockSummaries()
{
    Shop shop;
    auto window = shop.open();
    login(*window, QStringLiteral("admin"), QString());
    window->ShowStock();
    // An empty book gives one summary with zero totals and no rows.
    QCOMPARE(window->m_stockList->GetItemCount(), 0);
    QCOMPARE(window->m_strStockSummary,
             QStringLiteral(" 进货总量:0.00  销售总量:0.00  库存总余量:0.00  库存总金额:0.00 (不指定日期，共0条记录)"));
    // The label shows the stock summary followed by a hint about the context menu.
    QCOMPARE(window->m_summaryLabel->text(), window->m_strStockSummary + QStringLiteral(" 　[右键可查看每项详细记录]"));

    // Cola is bought 10 for 25 and sold 4; Sprite is bought 5 for 10 and never sold. The expected
    // amounts equal balance times average purchase price: 6 × 2.50 = 15.00 and 5 × 2.00 = 10.00.
    // The totals are 15 bought, 4 sold, 11 left and 25.00.
    shop.fixture.addRecord(true, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("可乐"), 10, 25);
    shop.fixture.addRecord(false, QStringLiteral("2026-03-02 08:00:00"), QStringLiteral("可乐"), 4, 16);
    shop.fixture.addRecord(true, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("雪碧"), 5, 10);
    // ShowStock reads the book again, picking up the inserts.
    window->ShowStock();
    QCOMPARE(columnTitles(window->m_stockList),
             QStringList({"序号", "商品名称", "进货数量", "销售数量", "库存余量", "库存金额(元)", "日期"}));
    QCOMPARE(rowTexts(window->m_stockList, 0),
             QStringList({"1", "可乐", "10.00", "4.00", "6.00", "15.00", "不指定日期"}));
    QCOMPARE(rowTexts(window->m_stockList, 1),
             QStringList({"2", "雪碧", "5.00", "0.00", "5.00", "10.00", "不指定日期"}));
    QCOMPARE(
        window->m_strStockSummary,
        QStringLiteral(" 进货总量:15.00  销售总量:4.00  库存总余量:11.00  库存总金额:25.00 (不指定日期，共2条记录)"));

    // A dated query's range text stands in the rows and the summary.
    AppState::instance().m_bQueryDated = true;
    AppState::instance().m_strQueryRange = QStringLiteral("2026-1-1至2026-3-31");
    window->FillStockList();
    QCOMPARE(window->m_stockList->GetItemText(0, 6), QStringLiteral("2026-1-1至2026-3-31"));
    QVERIFY(window->m_strStockSummary.endsWith(QStringLiteral("(2026-1-1至2026-3-31，共2条记录)")));

    // A salesperson sees no amounts.
    window->m_bAskOnUserChange = false;
    window->ChangeUser();
    login(*window, QStringLiteral("李四"), QString());
    window->ShowStock();
    // For a salesperson the amount column is empty and the summary's total amount reads 0.00.
    QCOMPARE(window->m_stockList->GetItemText(0, 5), QString());
    QVERIFY(window->m_strStockSummary.contains(QStringLiteral("库存总金额:0.00")));
}

void TestMainWindow::profitList()
{
    Shop shop;
    // Cola averages 25 / 10 = 2.50; 4 sold for 16.00 against 4 × 2.50 = 10.00 cost gives 6.00
    // profit. Sprite has no sales and gets no row.
    shop.fixture.addRecord(true, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("可乐"), 10, 25);
    shop.fixture.addRecord(false, QStringLiteral("2026-03-02 08:00:00"), QStringLiteral("可乐"), 4, 16);
    shop.fixture.addRecord(true, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("雪碧"), 5, 10);
    auto window = shop.open();
    login(*window, QStringLiteral("admin"), QString());
    window->ShowProfit();
    QCOMPARE(columnTitles(window->m_recordList),
             QStringList({"序号",
                          "商品名称",
                          "平均成本 (元)",
                          "销售数量",
                          "销售金额 (元)",
                          "成本金额 (元)",
                          "盈利金额 (元)",
                          "日期"}));
    QCOMPARE(window->m_recordList->GetItemCount(), 1);
    QCOMPARE(rowTexts(window->m_recordList, 0),
             QStringList({"1", "可乐", "2.50", "4.00", "16.00", "10.00", "6.00", "不指定日期"}));
    QCOMPARE(window->m_strSummary,
             QStringLiteral(
                 " 销售总额:16.00  成本总额:10.00  盈利总额:6.00 (不指定日期，共1条记录)　　[右键可查看每项详细记录]"));
    // The profit list does not use the display range.
    QVERIFY(!window->m_rangeCombo->isEnabled());
}

void TestMainWindow::contactsList()
{
    Shop shop;
    // One supplier card with every field filled, read back in the order of the list's columns.
    shop.fixture.exec(
        QStringLiteral("insert into ADDRESS (items, name, sex, company, mobilephone, telephone, QQ, E_mail, "
                       "address, other, remark) values ('供应商', '王五', '男', '饮料批发', '139', '010', "
                       "'123', 'w@x.cn', '北京', '', '周一送货')"));
    auto window = shop.open();
    login(*window, QStringLiteral("admin"), QString());
    window->ShowContacts();
    QCOMPARE(window->m_recordList->GetItemCount(), 1);
    QCOMPARE(
        rowTexts(window->m_recordList, 0),
        QStringList(
            {"1", "供应商", "王五", "男", "饮料批发", "139", "010", "123", "w@x.cn", "北京", "", "周一送货", "1"}));
    // The last column, which holds 1 for this card, is hidden.
    QVERIFY(window->m_recordList->isColumnHidden(12));
    QVERIFY(!window->m_summaryLabel->isVisible());
    // Without a summary line the list is 180 pixels shorter than the client area.
    QCOMPARE(window->m_recordList->height(), window->m_client->height() - 180);

    // Mobile numbers have 11 digits and identity-like numbers 18: they sort as 64-bit integers.
    for (const char* mobile : {"13912345678", "13800000000", "999999999999999999", "999999999999999998"}) {
        shop.fixture.exec("insert into ADDRESS (name, mobilephone) values ('x', ?)", {QString::fromUtf8(mobile)});
    }
    window->ShowContacts();
    window->m_recordList->SortByColumn(5); // a new column sorts descending first
    QStringList mobiles;
    for (int row = 0; row < window->m_recordList->GetItemCount(); ++row) {
        mobiles.append(window->m_recordList->GetItemText(row, 5));
    }
    // The earlier card's 139 sorts last as the smallest number.
    QCOMPARE(mobiles, QStringList({"999999999999999999", "999999999999999998", "13912345678", "13800000000", "139"}));
}

void TestMainWindow::statusBarCountsIgnoreRange()
{
    Shop shop;
    // Counts cover the whole book whatever the display range: one purchase and two sales, one of
    // them years old. The expected profit 50.50 equals 130.5 + 20 − 100.
    shop.fixture.addRecord(true, QStringLiteral("2020-01-01 08:00:00"), QStringLiteral("旧货"), 1, 100);
    shop.fixture.addRecord(false, QStringLiteral("2026-03-15 08:00:00"), QStringLiteral("旧货"), 1, 130.5);
    shop.fixture.addRecord(false, QStringLiteral("2021-03-15 08:00:00"), QStringLiteral("旧货"), 1, 20);
    auto window = shop.open();
    // The counters are worked out when the window opens, before any login.
    QCOMPARE(window->m_strBuyCount, QStringLiteral("1"));
    QCOMPARE(window->m_strSaleCount, QStringLiteral("2"));
    QCOMPARE(window->m_strProfitTotal, QStringLiteral("50.50"));
    login(*window, QStringLiteral("admin"), QString());
    QVERIFY(window->m_statusBar);
    // After login the panes show them with leading spaces, which UpdateStatusTexts leaves out.
    QCOMPARE(window->m_statusBar->PaneText(0), QStringLiteral("  进货记录 1 条"));
    QCOMPARE(window->m_statusBar->PaneText(1), QStringLiteral(" 销售记录 2 条"));
    QCOMPARE(window->m_statusBar->PaneText(2), QStringLiteral(" 总盈利额 50.50 元"));
    window->UpdateStatusTexts();
    QCOMPARE(window->m_statusBar->PaneText(0), QStringLiteral("进货记录 1 条"));
    QCOMPARE(window->m_statusBar->PaneText(2), QStringLiteral("总盈利额 50.50 元"));
    // The bar runs along the bottom of the client area, full width and 20 pixels high.
    QCOMPARE(window->m_statusBar->geometry(), QRect(0, window->m_client->height() - 20, window->m_client->width(), 20));
    // Progress 0 hides the bar; 40 shows it, filling pane 4.
    window->m_statusBar->SetProgress(0);
    QVERIFY(window->m_statusBar->progressBar()->isHidden());
    window->m_statusBar->SetProgress(40);
    QVERIFY(!window->m_statusBar->progressBar()->isHidden());
    QCOMPARE(window->m_statusBar->progressBar()->geometry(), window->m_statusBar->PaneRect(4));
    // A count of a million records and a large profit are shown whole.
    window->m_statusBar->SetPaneText(0, QStringLiteral("进货记录 1000000 条"));
    window->m_statusBar->SetPaneText(2, QStringLiteral("总盈利额 -123456789.00 元"));
    QCoreApplication::processEvents(); // the bar lays its panes out again
    for (const int pane : {0, 2}) {
        const QString text = window->m_statusBar->PaneText(pane);
        QVERIFY2(window->m_statusBar->PaneRect(pane).width()
                     > window->m_statusBar->fontMetrics().horizontalAdvance(text),
                 qPrintable(text));
    }
}

void TestMainWindow::changeUserAsksAndReturnsToPanel()
{
    Shop shop;
    auto window = shop.open();
    login(*window, QStringLiteral("张三"), QStringLiteral("zs"));
    window->ShowStock();
    // The scripted No answers the question, so the user stays logged in.
    MessageBox::setNextAnswer(MessageBox::No);
    window->action(CLedgerDlg::CmdChangeUser)->trigger();
    auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("真的要更改当前用户吗？"));
    QCOMPARE(shown.first().caption, QStringLiteral("注销"));
    QCOMPARE(shown.first().icon, MessageBox::Question);
    QVERIFY(window->m_bLoggedIn);

    MessageBox::setNextAnswer(MessageBox::Yes);
    window->action(CLedgerDlg::CmdChangeUser)->trigger();
    QCOMPARE(MessageBox::takeShown().size(), 1);
    // The scripted Yes logs out and returns to the login panel with no module.
    QVERIFY(!window->m_bLoggedIn);
    QCOMPARE(AppState::instance().m_nModule, int(ModuleNone));
    QVERIFY(window->m_loginButton->isVisible());
    QVERIFY(!window->m_stockList->isVisible());
    QVERIFY(!window->m_alarmCheck->isVisible());
    // The status bar is destroyed on logout, leaving a null pointer.
    QVERIFY(!window->m_statusBar);
    // The last user stays selected, and the position label still names the last module.
    QCOMPARE(window->m_userCombo->currentText(), QStringLiteral("张三"));
    QCOMPARE(window->m_positionLabel->text(), QStringLiteral("当前位置：库存统计"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Korvane店铺帐本V3.0.0  ——  帐本:mervalo"));
    for (int command :
         {CLedgerDlg::CmdPurchases, CLedgerDlg::CmdChart, CLedgerDlg::CmdNewBook, CLedgerDlg::CmdChangeUser}) {
        QVERIFY(!window->action(command)->isEnabled());
    }
    // The range combo is enabled again on the login panel.
    QVERIFY(window->m_rangeCombo->isEnabled());
    window->ShowSales();
    // Any module is refused until someone logs in.
    QCOMPARE(MessageBox::takeShown().first().text, QStringLiteral("请先登录帐本!"));
}

void TestMainWindow::rememberLabelToggles()
{
    Shop shop;
    auto window = shop.open();
    QVERIFY(!window->m_rememberCheck->isChecked());
    // Clicking the label beside the box toggles it, in both directions.
    QTest::mouseClick(window->m_rememberLabel, Qt::LeftButton);
    QVERIFY(window->m_rememberCheck->isChecked());
    QTest::mouseClick(window->m_rememberLabel, Qt::LeftButton);
    QVERIFY(!window->m_rememberCheck->isChecked());
}

void TestMainWindow::comparisonKinds_data()
{
    // Each row is a cell text and the comparison kind that ListSorting assigns to it. A leading
    // minus makes the text compare as text, an e-mail address is classed as decimal, and an empty
    // text is text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::newRow("decimal") << "12.50" << int(CompareKind::Decimal);
    QTest::newRow("integer") << "12" << int(CompareKind::Integer);
    QTest::newRow("minus makes text") << "-3" << int(CompareKind::Text);
    QTest::newRow("e-mail is decimal") << "w@x.cn" << int(CompareKind::Decimal);
    QTest::newRow("date") << "2010年5月3日 09:15:00" << int(CompareKind::Date);
    QTest::newRow("empty") << "" << int(CompareKind::Text);
    QTest::newRow("chinese") << "可乐" << int(CompareKind::Text);
}

void TestMainWindow::comparisonKinds()
{
    QFETCH(QString, text);
    // QTEST compares the result with the current row's kind column.
    QTEST(int(ListSorting::kindOf(text)), "kind");
}

void TestMainWindow::sortingPurchaseList()
{
    Shop shop;
    shop.fixture.writeSetIni({"0", "admin", "5", "0", "0", "0"});
    // Rows 1..5 by date; 数量 of the second row is 12.50, so the column sorts as decimals.
    shop.fixture.addRecord(
        true, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("可乐"), 9, 9, QStringLiteral("已付"));
    shop.fixture.addRecord(
        true, QStringLiteral("2026-03-02 08:00:00"), QStringLiteral("雪碧"), 12.5, 10, QStringLiteral("未付"));
    shop.fixture.addRecord(
        true, QStringLiteral("2026-03-02 07:00:00"), QStringLiteral("矿泉水"), -2, -4, QStringLiteral("已付"));
    shop.fixture.addRecord(
        true, QStringLiteral("2026-03-05 08:00:00"), QStringLiteral("啤酒"), 10, 30, QStringLiteral("已付"));
    shop.fixture.addRecord(
        true, QStringLiteral("2026-02-05 08:00:00"), QStringLiteral("薯片"), 100, 30, QStringLiteral("未付"));
    auto window = shop.open();
    login(*window, QStringLiteral("admin"), QString());
    window->ShowPurchases();
    CRecordListCtrl* list = window->m_recordList;
    // Watches the model through every sort below.
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Reads one column top to bottom, in display order.
    auto column = [&](int c) {
        QStringList texts;
        for (int row = 0; row < list->GetItemCount(); ++row) {
            texts.append(list->GetItemText(row, c));
        }
        return texts;
    };
    // After each sort every row must keep its colour rule: unpaid rows red whatever their sign,
    // paid negative rows green, the rest black. Colours must therefore move with their rows.
    auto colourCheck = [&] {
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const bool unpaid = list->GetItemText(row, 6) == QStringLiteral("未付");
            const bool negative = list->GetItemText(row, 3).startsWith(QLatin1Char('-'));
            const QColor expected = unpaid ? kRed : (negative ? kGreen : kBlack);
            QCOMPARE(list->ItemColor(row), expected);
        }
    };

    // 数量: a new column sorts descending first, then ascending; 9.00 before 10.00 ascending.
    QTest::mouseClick(list->horizontalHeader()->viewport(),
                      Qt::LeftButton,
                      {},
                      QPoint(list->horizontalHeader()->sectionViewportPosition(3) + 5, 5));
    // The click 5 pixels into the 数量 header is a first sort of that column, so it is descending.
    // The values compare as decimals, not as text.
    QCOMPARE(column(3), QStringList({"100.00", "12.50", "10.00", "9.00", "-2.00"}));
    colourCheck();
    // A second sort of the same column is ascending.
    list->SortByColumn(3);
    QCOMPARE(column(3), QStringList({"-2.00", "9.00", "10.00", "12.50", "100.00"}));
    colourCheck();
    // 序号 and item data move with their rows.
    QCOMPARE(column(0), QStringList({"3", "2", "5", "4", "1"}));
    // Each row keeps the number it was given in date order: 3, 2, 5, 4, 1. The row numbered 3
    // carries item data 2.
    QCOMPARE(list->GetItemData(0), 2);

    // The date column compares year, month and day only: the two rows of 3 March keep their order.
    list->SortByColumn(1);
    // The first date sort is descending. The two same-day rows, 矿泉水 at 07:00 and 雪碧 at 08:00, keep
    // the order they had, so the time of day is ignored and ties keep their previous order.
    QCOMPARE(column(2), QStringList({"啤酒", "矿泉水", "雪碧", "可乐", "薯片"}));
    list->SortByColumn(1);
    // Ascending reverses the days, but the same-day pair again keeps 矿泉水 before 雪碧.
    QCOMPARE(column(2), QStringList({"薯片", "可乐", "矿泉水", "雪碧", "啤酒"}));
    colourCheck();

    // Text in GBK byte order, descending first: 雪碧 D1A9, 薯片 CAED, 可乐 BFC9, 矿泉水 BFF3, 啤酒 C6A1.
    list->SortByColumn(2);
    // A new column starts descending again.
    QCOMPARE(column(2), QStringList({"雪碧", "薯片", "啤酒", "矿泉水", "可乐"}));
    colourCheck();

    // The selection follows its row.
    list->selectRow(0);
    list->SortByColumn(2);
    // Row 0, 雪碧, is selected; the ascending sort puts it last, at row 4, and the selection goes
    // with it.
    QCOMPARE(list->selectedRowNumbers(), QList<int>({4}));
}

void TestMainWindow::sortingStockListReappliesAlarm()
{
    Shop shop;
    // Alarm on with threshold 5.
    shop.fixture.writeSetIni({"0", "admin", "5", "1", "5", "0"});
    // Balances become a 4.99, b 5.00 and c 20 − 21 = −1.00; with threshold 5 only a and c are
    // below it.
    shop.fixture.addRecord(true, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("a"), 4.99, 10);
    shop.fixture.addRecord(true, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("b"), 5, 10);
    shop.fixture.addRecord(true, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("c"), 20, 10);
    shop.fixture.addRecord(false, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("c"), 21, 10);
    auto window = shop.open();
    login(*window, QStringLiteral("admin"), QString());
    window->ShowStock();
    CRecordListCtrl* list = window->m_stockList;
    // After every sort the red rows must still be those below 5, so the alarm colours are
    // reapplied to the moved rows.
    auto check = [&] {
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const QString balance = list->GetItemText(row, 4);
            const bool low = balance == QStringLiteral("4.99") || balance == QStringLiteral("-1.00");
            QCOMPARE(list->ItemColor(row), low ? kRed : kBlack);
        }
    };
    check();
    // First sort of the balance column is descending, 5.00 on top.
    list->SortByColumn(4);
    QCOMPARE(list->GetItemText(0, 4), QStringLiteral("5.00"));
    check();
    list->SortByColumn(4);
    // The second sort is ascending, −1.00 on top.
    QCOMPARE(list->GetItemText(0, 4), QStringLiteral("-1.00"));
    check();
}

void TestMainWindow::sortingTinyLists()
{
    Shop shop;
    shop.fixture.writeSetIni({"0", "admin", "5", "0", "0", "0"});
    auto window = shop.open();
    login(*window, QStringLiteral("admin"), QString());
    window->ShowPurchases();
    // Sorting an empty list must not fail and leaves it empty.
    window->m_recordList->SortByColumn(2);
    QCOMPARE(window->m_recordList->GetItemCount(), 0);
    shop.fixture.addRecord(true, QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("a"), 1, 1);
    window->ShowPurchases();
    // A single row is unchanged by a sort.
    window->m_recordList->SortByColumn(3);
    QCOMPARE(window->m_recordList->GetItemText(0, 2), QStringLiteral("a"));
}

void TestMainWindow::contextMenus_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("module");
    QTest::addColumn<QStringList>("items"); // "-" a separator, "~" before a greyed item
    // The full menu of a purchase or sale row, separators included.
    const QStringList rowMenu = {"添加记录(&A)...",
                                 "修改记录(&M)...",
                                 "删除记录(&D)",
                                 "-",
                                 "查询(&Q)...",
                                 "-",
                                 "导出Excel表(&E)...",
                                 "-",
                                 "打印(&R)...",
                                 "打印预览(&V)...",
                                 "导出PDF(&F)...",
                                 "-",
                                 "导入进货记录(&I)...",
                                 "-",
                                 "查看联系人(&S)...",
                                 "-",
                                 "修改是否已付款(&P)"};
    // Contacts reuse the row menu with contact import in place of purchase import, and the contact
    // and payment items greyed.
    QStringList contactMenu = rowMenu;
    contactMenu[12] = "导入通讯录(&I)...";
    contactMenu[14] = "~查看联系人(&S)...";
    contactMenu[16] = "~修改是否已付款(&P)";
    QTest::newRow("purchases") << "admin" << int(ModulePurchases) << rowMenu;
    QTest::newRow("contacts") << "admin" << int(ModuleContacts) << contactMenu;
    const QStringList print = {"-", "打印(&R)...", "打印预览(&V)...", "导出PDF(&F)..."};
    // Stock offers details and goods import in place of the editing items, plus the shared print
    // items.
    QTest::newRow("stock, admin") << "admin" << int(ModuleStock)
                                  << QStringList{"详细记录(&D)...", "-", "查询(&Q)...", "-", "导出Excel表(&E)..."}
                                         + print + QStringList{"-", "导入商品目录(&I)..."};
    // A salesperson gets the same stock menu with details and goods import greyed.
    QTest::newRow("stock, salesperson")
        << "李四" << int(ModuleStock)
        << QStringList{"~详细记录(&D)...", "-", "查询(&Q)...", "-", "导出Excel表(&E)..."} + print
               + QStringList{"-", "~导入商品目录(&I)..."};
    // Profit has no import item.
    QTest::newRow("profit") << "admin" << int(ModuleProfit)
                            << QStringList{"详细记录(&D)...", "-", "查询(&Q)...", "-", "导出Excel表(&E)..."} + print;
}

void TestMainWindow::contextMenus()
{
    QFETCH(QString, user);
    QFETCH(int, module);
    QFETCH(QStringList, items);
    Shop shop;
    auto window = shop.open();
    login(*window, user, QString());
    // Every module shown here uses m_recordList except stock, switched below.
    CRecordListCtrl* list = window->m_recordList;
    switch (module) {
    case ModulePurchases:
        window->ShowPurchases();
        break;
    case ModuleContacts:
        window->ShowContacts();
        break;
    case ModuleStock:
        window->ShowStock();
        list = window->m_stockList;
        break;
    default:
        window->ShowProfit();
        break;
    }
    // CreateContextMenu returns a new menu that the unique_ptr deletes at the end of the slot.
    std::unique_ptr<QMenu> menu(list->CreateContextMenu());
    QCOMPARE(menu->title(), QStringLiteral("右键菜单"));
    QStringList got;
    // Encodes each action the way the data rows do: - for a separator, ~ before a disabled item's
    // text.
    for (QAction* action : menu->actions()) {
        got.append(action->isSeparator() ? QStringLiteral("-")
                                         : (action->isEnabled() ? QString() : QStringLiteral("~")) + action->text());
    }
    QCOMPARE(got, items);
}

void TestMainWindow::contactLookup_data()
{
    QTest::addColumn<QString>("person");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("bookGone"); // the book file disappears before the lookup
    QTest::addColumn<QString>("message"); // empty: the card opens
    QTest::addColumn<QString>("caption"); // empty: the program's title
    // Without a selected row the lookup stops before reading the contact.
    QTest::newRow("no row selected") << "赵六" << false << false << "请选择您要查询联系人的行!"
                                     << "注意";
    // An empty contact is reported before the book is opened, even when the book file is gone.
    QTest::newRow("empty contact, no database") << "" << true << true << "联系人一项为空!无法查询"
                                                << "注意";
    QTest::newRow("unknown contact") << "王五" << true << false << "此联系人未在通讯录中,请添加!"
                                     << "";
    QTest::newRow("book gone") << "赵六" << true << true << "不能打开数据库"
                               << "";
    QTest::newRow("known contact") << "赵六" << true << false << ""
                                   << "";
    // A name containing a quote and a percent sign must still find its own card.
    QTest::newRow("quote and percent") << "O'Brien 100%" << true << false << ""
                                       << "";
}

void TestMainWindow::contactLookup()
{
    QFETCH(QString, person);
    QFETCH(bool, select);
    QFETCH(bool, bookGone);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    Shop shop;
    // One sale naming the row's contact, passed as a bound value so quotes and percent signs are
    // stored as typed.
    shop.fixture.exec("insert into SALE_OUT (\"date\", name, number, money, paid, person, remark, \"user\", standby) "
                      "values ('2026-02-20 09:00:00', '可乐', 1, 3, '已付', ?, '', 'admin', '3')",
                      {person});
    // Two cards, one of them with the unusual name, both with the same other fields.
    for (const QString& name : {QStringLiteral("赵六"), QStringLiteral("O'Brien 100%")}) {
        shop.fixture.exec("insert into ADDRESS (items, name, sex, company, mobilephone, telephone, QQ, E_mail, "
                          "address, other, remark) values ('客户', ?, '男', '六号店', '139', '0755', '12345', "
                          "'z@x.cn', '深圳', '熟客', '月结')",
                          {name});
    }
    auto window = shop.open();
    login(*window, "admin", QString());
    window->ShowSales();
    QCOMPARE(window->m_recordList->GetItemCount(), 1);
    if (select) {
        window->m_recordList->selectRow(0);
    }
    if (bookGone) {
        // Done after the list is filled, so only the lookup meets the missing book.
        QVERIFY(shop.fixture.makeBookUnreachable());
    }
    // Drains earlier messages so only the lookup's own are checked.
    MessageBox::takeShown();
    QStringList card;
    // The zero-delay timer fires inside the modal card's event loop, because the emit below blocks
    // while the card is open. It copies the card's fields and clicks OK to close it. When no card
    // opened, the active modal widget is not a CContactInfoDlg and the lambda returns, leaving
    // card empty.
    QTimer::singleShot(0, [&card] {
        auto* dialog = qobject_cast<CContactInfoDlg*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        card = QStringList{dialog->m_nameEdit->text(),
                           dialog->m_itemsEdit->text(),
                           dialog->m_sexEdit->text(),
                           dialog->m_companyEdit->text(),
                           dialog->m_mobileEdit->text(),
                           dialog->m_telephoneEdit->text(),
                           dialog->m_qqEdit->text(),
                           dialog->m_emailEdit->text(),
                           dialog->m_addressEdit->text(),
                           dialog->m_otherEdit->text(),
                           dialog->m_remarkEdit->text()};
        QVERIFY(dialog->m_remarkEdit->isReadOnly());
        QTest::mouseClick(dialog->m_okButton, Qt::LeftButton);
    });
    // Emitted directly, as choosing the menu item would.
    emit window->m_recordList->listCommand(CRecordListCtrl::CmdShowContact);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    if (message.isEmpty()) {
        QVERIFY(shown.isEmpty());
        // The card shows the row's contact with the stored fields, category second.
        QCOMPARE(
            card,
            QStringList({person, "客户", "男", "六号店", "139", "0755", "12345", "z@x.cn", "深圳", "熟客", "月结"}));
        return;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text.section(QStringLiteral("\n\n"), 0, 0), message); // a reason may follow
    QCOMPARE(shown.first().caption, caption);
    // Only messages captioned 注意 carry a warning icon; the rest have none.
    QCOMPARE(shown.first().icon, caption == "注意" ? MessageBox::Warning : MessageBox::NoIcon);
    QVERIFY(card.isEmpty());
}

// Creates the application object and runs every slot of TestMainWindow.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwnd.moc"
