// Login, automatic login, 更改用户 and the menu rules of the roles.
#include "charts/CChartPanel.h"
#include "config/OptionsFile.h"
#include "controls/MessageBox.h"
#include "db/BookChanges.h"
#include "db/BookDatabase.h"
#include "db/PasswordHash.h"
#include "db/ServerBook.h"
#include "ledger/UserOperations.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CProgStatusBar.h"
#include "mainwnd/CRecordListCtrl.h"
#include "state/AppState.h"

#include "controls/CHoverButton.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>

namespace
{
// Commands only an administrator may use.
const int kAdminCommands[] = {CLedgerDlg::CmdManageUsers,
                              CLedgerDlg::CmdNewBook,
                              CLedgerDlg::CmdOpenBook,
                              CLedgerDlg::CmdRestore,
                              CLedgerDlg::CmdBackup,
                              CLedgerDlg::CmdTerms,
                              CLedgerDlg::CmdConnectServer,
                              CLedgerDlg::CmdUploadServer,
                              CLedgerDlg::CmdAutoBackup,
                              CLedgerDlg::CmdReceiptPrinter};
// Commands every logged-in user may use.
const int kUserCommands[] = {CLedgerDlg::CmdChangePassword,
                             CLedgerDlg::CmdChangeUser,
                             CLedgerDlg::CmdPurchases,
                             CLedgerDlg::CmdSales,
                             CLedgerDlg::CmdStock,
                             CLedgerDlg::CmdProfit,
                             CLedgerDlg::CmdContacts,
                             CLedgerDlg::CmdChart,
                             CLedgerDlg::CmdCheckout,
                             CLedgerDlg::CmdShiftHistory,
                             CLedgerDlg::CmdPrint,
                             CLedgerDlg::CmdPrintPreview,
                             CLedgerDlg::CmdExportPdf,
                             CLedgerDlg::CmdImport};
} // namespace

void CLedgerDlg::FillUserCombo()
{
    m_userCombo->clear();
    // A server that guards its book tells its users only to those logged in: the name is typed, the last
    // user's offered.
    const bool typed = ServerBook::usesUserLogins(AppState::instance().m_strBookName);
    m_userCombo->setEditable(typed);
    m_hintLabel->setText(typed ? QStringLiteral("[服务器帐本：用户名和密码由服务器核对]")
                               : QStringLiteral("[用户名“admin” 初始密码为空]"));
    if (typed) {
        if (!AppState::instance().m_strUserName.isEmpty()) {
            m_userCombo->addItem(AppState::instance().m_strUserName);
        }
        return;
    }
    if (!reopenConnection(true)) {
        return;
    }
    QStringList names;
    const QString error = UserStatements::readSortedNames(m_db.database(), &names);
    if (!error.isEmpty()) {
        reportDatabaseError(this, error);
        return;
    }
    m_userCombo->addItems(names);
}

bool CLedgerDlg::LoadUserRecord()
{
    AppState& state = AppState::instance();
    state.m_strUserName = m_userCombo->currentText();
    state.m_strRole.clear();
    state.m_strPassword.clear();
    if (!reopenConnection(true)) {
        return false;
    }
    // A user of a guarded server book reads his role, never the stored password: the server checked it.
    const bool guarded = ServerBook::usesUserLogins(state.m_strBookName);
    QSqlQuery query;
    if (!runQuery(m_db.database(),
                  guarded ? UserStatements::roleOf(state.m_strUserName)
                          : UserStatements::userByName(state.m_strUserName),
                  &query)) {
        reportDatabaseError(this, query.lastError());
        return false;
    }
    if (!query.next()) {
        return false;
    }
    state.m_strRole = query.value(guarded ? 0 : 1).toString();
    state.m_strPassword = guarded ? QString() : query.value(2).toString();
    return true;
}

bool CLedgerDlg::logInToGuardedBook()
{
    // The server checks the name and the password: the login is this user's own from here on.
    const QString bookName = AppState::instance().m_strBookName;
    LogInToServerBook(bookName, m_userCombo->currentText(), m_strPasswordInput);
    m_db.close();
    if (!OpenBookDatabase(&m_db)) {
        const bool refused = m_db.passwordRefused();
        const QString reason = m_db.lastError();
        LogInToServerBook(bookName, QString(), QString());
        if (!refused) {
            reportDatabaseError(this, QStringLiteral("不能打开数据库\n\n") + reason);
        }
        return false;
    }
    if (!LoadUserRecord()) {
        LogInToServerBook(bookName, QString(), QString());
        return false;
    }
    // Other tills' changes reach this window through the user's own login.
    m_changes = std::make_unique<BookChangeListener>(bookName);
    connect(m_changes.get(), &BookChangeListener::changed, this, &CLedgerDlg::FollowOtherTill);
    return true;
}

void CLedgerDlg::Login()
{
    const WorkBegun begun(m_loginButton);
    m_strPasswordInput = m_passwordEdit->text();
    m_bRememberLogin = m_rememberCheck->isChecked();
    AppState& state = AppState::instance();
    // No user chosen, or a user that no longer exists, fails like a wrong password.
    const bool guarded = ServerBook::usesUserLogins(state.m_strBookName);
    const bool found = !m_userCombo->currentText().isEmpty() && (guarded ? logInToGuardedBook() : LoadUserRecord());
    if (!found || (!guarded && !PasswordHash::matches(state.m_strPassword, m_strPasswordInput))) {
        MessageBox::warning(this, QStringLiteral("密码错误!"), QStringLiteral("错误"));
        return;
    }
    if (!state.m_strPassword.isEmpty() && !PasswordHash::isHash(state.m_strPassword)) {
        // A password carried over in plain text is replaced by its hash now that it is known.
        QString hashed;
        if (UserOperations::changePassword(m_db.database(), state.m_strUserName, m_strPasswordInput, &hashed).done()) {
            state.m_strPassword = hashed;
        }
    }
    // The user first: automatic login may only be switched on once it names the user who logged in.
    if (saveOption(OptionsFile::UserNameLine, state.m_strUserName) && m_bRememberLogin) {
        saveOption(OptionsFile::AutoLoginLine, QStringLiteral("1"));
    }

    m_bLoggedIn = true;
    setLoginPanelVisible(false);
    applyRoleMenu();
    setCaptionForUser();
    ShowSales();
    m_passwordEdit->clear();
    m_recordList->setFocus();
    startDailyBackup();
}

void CLedgerDlg::autoLogin()
{
    // A till keeps no password of a guarded server book between runs: its user logs in each time.
    if (m_userCombo->currentIndex() < 0 || ServerBook::usesUserLogins(AppState::instance().m_strBookName)
        || !LoadUserRecord()) {
        // The remembered user is gone from this book: the login panel asks who is there instead.
        greyLoggedOutMenu();
        setCaptionForLogin(true);
        return;
    }
    m_bLoggedIn = true;
    setLoginPanelVisible(false);
    m_rememberCheck->hide();
    m_rememberLabel->hide();
    setCaptionForUser();
    // A salesperson may not see purchases: he starts on the sale list.
    if (AppState::instance().m_strRole == Role::Salesperson) {
        ShowSales();
    } else {
        ShowPurchases();
    }
    applyRoleMenu();
    startDailyBackup();
}

void CLedgerDlg::greyLoggedOutMenu()
{
    for (int command : kAdminCommands) {
        m_actions.value(command)->setEnabled(false);
    }
    for (int command : kUserCommands) {
        m_actions.value(command)->setEnabled(false);
    }
}

bool CLedgerDlg::adminLoggedIn() const
{
    return m_bLoggedIn && AppState::instance().m_strRole == Role::Admin;
}

bool CLedgerDlg::isAdminCommand(int command)
{
    return std::find(std::begin(kAdminCommands), std::end(kAdminCommands), command) != std::end(kAdminCommands);
}

void CLedgerDlg::applyRoleMenu()
{
    const bool admin = AppState::instance().m_strRole == Role::Admin;
    for (int command : kAdminCommands) {
        m_actions.value(command)->setEnabled(admin);
    }
    for (int command : kUserCommands) {
        m_actions.value(command)->setEnabled(true);
    }
}

void CLedgerDlg::ChangeUser()
{
    if (m_bAskOnUserChange
        && MessageBox::show(this,
                            QStringLiteral("真的要更改当前用户吗？"),
                            QStringLiteral("注销"),
                            MessageBox::Question,
                            MessageBox::Yes | MessageBox::No)
               != MessageBox::Yes) {
        return;
    }
    logOut();
}

void CLedgerDlg::logOut()
{
    AppState& state = AppState::instance();
    m_toolBar->ReleaseAll();
    m_summaryLabel->hide();
    if (m_bAutoLogin) {
        saveOption(OptionsFile::AutoLoginLine, QStringLiteral("0"));
    }
    m_recordList->hide();
    m_stockList->hide();
    m_chartPanel->hide();
    m_recordList->DeleteAllItems();
    m_stockList->DeleteAllItems();
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_commandFrame, m_addButton, m_modifyButton, m_deleteButton, m_queryButton, m_exportButton}) {
        widget->hide();
    }
    // The stock options belong to the stock list and leave with it.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_alarmCheck, m_alarmLabel, m_alarmEdit, m_alarmUnitLabel, m_hideZeroCheck}) {
        widget->hide();
    }
    delete m_statusBar;
    m_statusBar = nullptr;
    // On a guarded server book nothing connects as the user who left.
    if (ServerBook::usesUserLogins(state.m_strBookName)) {
        m_changes.reset();
        m_db.close();
        LogInToServerBook(state.m_strBookName, QString(), QString());
    }
    // The next user may work in another book: its counters are read afresh.
    m_bTableTotalsKnown = false;
    setLoginPanelVisible(true);

    for (int command : {CmdManageUsers, CmdChangePassword, CmdChangeUser}) {
        m_actions.value(command)->setEnabled(false);
    }
    // Nobody is logged in: every command that needs a user is greyed, after a book switch too, so that the
    // administrator's commands (a new book, another book) wait for an administrator to log in.
    greyLoggedOutMenu();
    if (!m_bAskOnUserChange) {
        if (!registerCurrentBook()) {
            return;
        }
    }
    m_bRememberLogin = false;
    m_bAutoLogin = false;
    m_bLoggedIn = false;

    // The combo keeps the position it had, which normally is the user who logged in last.
    const int position = m_userCombo->currentIndex();
    m_strPasswordInput.clear();
    FillUserCombo();
    m_passwordEdit->clear();
    m_rememberCheck->setChecked(false);
    m_userCombo->setCurrentIndex(position < m_userCombo->count() ? position : -1);

    setCaptionForLogin(false);
    m_userCombo->setFocus();
    m_rangeCombo->setCurrentIndex(m_nDisplayRange);
    state.m_nModule = ModuleNone;
    layoutWindow();
    m_rangeCombo->setEnabled(true);
    m_bAskOnUserChange = true;
    m_client->update();
}
