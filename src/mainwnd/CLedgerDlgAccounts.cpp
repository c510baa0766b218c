// The commands of the users and books: 管理用户, 修改密码, 新建帐本 and 打开/删除帐本.
#include "books/BookFiles.h"
#include "books/CConnectServerBookDlg.h"
#include "books/CNewBookDlg.h"
#include "books/COpenBookDlg.h"
#include "books/CUploadBookDlg.h"
#include "controls/MessageBox.h"
#include "db/BookPaths.h"
#include "db/ServerBook.h"
#include "mainwnd/CLedgerDlg.h"
#include "state/AppState.h"
#include "users/CChangePasswordDlg.h"
#include "users/CManageUsersDlg.h"

#include <QComboBox>

void CLedgerDlg::ManageUsers()
{
    CManageUsersDlg dialog(this);
    // The dialog calls this back when a user changes, so the window caption is rewritten while the
    // dialog is still open.
    dialog.m_onUserChanged = [this] { setCaptionForUser(); };
    dialog.exec();
    // Runs after the dialog closes, because the dialog may have changed the role of the user who
    // is logged in.
    followOwnRole();
}

void CLedgerDlg::followOwnRole()
{
    // An administrator who was given another role loses the administrator's commands at once, and the
    // list on screen follows the new role: a salesperson leaves the modules he may not see (as a login
    // would put him on the sale list), and a stock list he may see loses its amounts.
    const AppState& state = AppState::instance();
    // An administrator keeps every command and module, so there is nothing to take away.
    if (state.m_strRole == Role::Admin) {
        return;
    }
    applyRoleMenu();
    if (state.m_strRole == Role::Salesperson) {
        const int module = state.m_nModule;
        // These modules are closed to a salesperson, so he is moved to the sale list, as a login
        // would do.
        if (module == ModulePurchases || module == ModuleProfit || module == ModuleContacts || module == ModuleChart) {
            ShowSales();
        } else if (module == ModuleStock) {
            ShowStock();
        }
    }
}

void CLedgerDlg::ChangePassword()
{
    CChangePasswordDlg dialog(this);
    dialog.exec();
}

// Clearing m_bAskOnUserChange makes ChangeUser skip its question; each caller here sets it back to
// true afterwards.
void CLedgerDlg::loginToSwitchedBook()
{
    m_bAskOnUserChange = false;
    ChangeUser();
}

void CLedgerDlg::NewBook()
{
    CNewBookDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    QString error;
    // A failed write of the book setting is only reported; the switch to the new book still goes
    // ahead.
    if (!WriteBookSetting(&error)) {
        MessageBox::warning(this, error, QStringLiteral("错误"));
    }
    loginToSwitchedBook();
    MessageBox::show(
        this,
        QStringLiteral("新帐本 “%1” 创建成功!").arg(BookPaths::displayName(AppState::instance().m_strBookName)),
        QStringLiteral("恭喜"),
        MessageBox::Information);
    m_bAskOnUserChange = true;
    // Puts the range combo back on the stored display range after the book switch.
    m_rangeCombo->setCurrentIndex(m_nDisplayRange);
}

void CLedgerDlg::ConnectServerBook()
{
    CConnectServerBookDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    AppState& state = AppState::instance();
    // The old book's data source is unregistered while its name is still in the state, before the
    // chosen server book's name replaces it.
    UnregisterBookDataSource(state.m_strBookName);
    state.m_strBookName = dialog.m_strBookName;
    QString error;
    if (!WriteBookSetting(&error)) {
        MessageBox::warning(this, error, QStringLiteral("错误"));
    }
    loginToSwitchedBook();
    m_bAskOnUserChange = true;
    m_rangeCombo->setCurrentIndex(m_nDisplayRange);
}

void CLedgerDlg::UploadBookToServer()
{
    const AppState& state = AppState::instance();
    // Does nothing and says nothing unless an administrator is logged in.
    if (!adminLoggedIn()) {
        return;
    }
    // A book that is already on the server is refused with a message, and no dialog opens.
    if (ServerBook::exists(state.m_strBookName)) {
        MessageBox::warning(this,
                            QStringLiteral("当前帐本“%1”已经在服务器上。\n要上传帐本文件，请先打开该帐本。")
                                .arg(BookPaths::displayName(state.m_strBookName)));
        return;
    }
    // The dialog is given the absolute path of the current book's local file; the success message
    // says that file is left unchanged.
    CUploadBookDlg dialog(BookPaths::absoluteBookFile(state.m_strBookName), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    MessageBox::show(
        this,
        QStringLiteral("帐本“%1”已上传到服务器，成为服务器帐本“%2”；帐本文件没有改动。\n"
                       "可以在“打开/删除帐本”中打开服务器帐本。")
            .arg(BookPaths::displayName(state.m_strBookName), BookPaths::displayName(dialog.m_strBookName)),
        QStringLiteral("上传成功"),
        MessageBox::Information);
}

void CLedgerDlg::OpenBook()
{
    COpenBookDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Once the dialog is accepted, the login panel for the chosen book appears without asking
    // first.
    loginToSwitchedBook();
    m_bAskOnUserChange = true;
    m_rangeCombo->setCurrentIndex(m_nDisplayRange);
}
