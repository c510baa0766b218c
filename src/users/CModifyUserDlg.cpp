/*
 * Edits one user's name and role, and optionally the password. The caller sets m_nUserId,
 * m_strUserName, m_strRole and m_nAdminCount after construction, so the fields are filled in
 * showEvent on the first show rather than in the constructor. ModifyUser validates the entries and
 * writes them through UserOperations::modifyUser. When the edited user is the logged-in one, it
 * copies the new name, role and password code into AppState and logs in again to a server book
 * that uses user logins.
 */
#include "users/CModifyUserDlg.h"

#include "controls/CHoverButton.h"
#include "controls/FormLayout.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/ListStatements.h"
#include "db/ServerBook.h"
#include "ledger/UserOperations.h"
#include "state/AppState.h"
#include "users/CPermissionInfoDlg.h"
#include "users/UserLookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

CModifyUserDlg::CModifyUserDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("修改用户信息"));
    m_nameEdit = new QLineEdit(this);
    m_changePasswordCheck = new QCheckBox(QStringLiteral("修改密码："), this);
    m_passwordEdit = new QLineEdit(this);
    m_confirmEdit = new QLineEdit(this);
    for (QLineEdit* edit : {m_passwordEdit, m_confirmEdit}) {
        edit->setEchoMode(QLineEdit::Password);
        // The password fields start disabled and follow the check box through
        // onChangePasswordClicked.
        edit->setEnabled(false);
    }
    m_roleCombo = new QComboBox(this);
    QHBoxLayout* roleRow = CPermissionInfoDlg::roleRow(this, m_roleCombo, &m_infoButton);
    m_modifyButton = new CHoverButton(QStringLiteral("修改(&M)"), this);
    m_cancelButton = new CHoverButton(QStringLiteral("取消(&C)"), this);
    FormLayout::layOut(this,
                       {{QStringLiteral("用  户 名："), m_nameEdit},
                        {QString(), m_passwordEdit, nullptr, m_changePasswordCheck},
                        {QStringLiteral("确认密码："), m_confirmEdit},
                        {QStringLiteral("用户权限："), nullptr, roleRow}},
                       m_modifyButton,
                       m_cancelButton,
                       200);
    connect(m_changePasswordCheck, &QCheckBox::clicked, this, &CModifyUserDlg::onChangePasswordClicked);
    connect(m_modifyButton, &QPushButton::clicked, this, &CModifyUserDlg::ModifyUser);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void CModifyUserDlg::showEvent(QShowEvent* event)
{
    // m_bInitialised keeps a later show, after a hide, from adding the roles a second time and
    // overwriting the user's edits.
    if (!m_bInitialised) {
        m_bInitialised = true;
        m_nameEdit->setText(m_strUserName);
        m_roleCombo->addItems(UserLookups::roles());
        // A role missing from the list gives index -1, leaving nothing chosen; ModifyUser then
        // keeps m_strRole.
        m_roleCombo->setCurrentIndex(m_roleCombo->findText(m_strRole, Qt::MatchExactly));
        // The last administrator keeps his role, so the book always has one.
        if (m_nAdminCount == 1 && m_strRole == Role::Admin) {
            m_roleCombo->setEnabled(false);
        }
        // The name as opened serves both the taken check and the test of whether the user is
        // editing himself.
        m_strOpenedName = m_strUserName;
        m_nameEdit->setFocus();
    }
    QDialog::showEvent(event);
}

void CModifyUserDlg::onChangePasswordClicked()
{
    const bool on = m_changePasswordCheck->isChecked();
    m_passwordEdit->setEnabled(on);
    m_confirmEdit->setEnabled(on);
}

void CModifyUserDlg::ModifyUser()
{
    const QString name = m_nameEdit->text();
    const QString password = m_passwordEdit->text();
    const bool changePassword = m_changePasswordCheck->isChecked();
    // The fields are compared even with the box unchecked, so text left in them from an earlier
    // check can still stop the change.
    if (password != m_confirmEdit->text()) {
        MessageBox::warning(this, QStringLiteral("两次输入的新密码不一致!"), QStringLiteral("错误"));
        return;
    }
    // A user without a name can never log in again; for the last administrator that would lock the book.
    if (name.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("用户名不能为空!"));
        return;
    }
    // Keeping one's own name skips the lookup, which would otherwise find the user himself.
    if (name != m_strOpenedName) {
        bool taken = false;
        if (!UserLookups::readNameTaken(this, name, &taken)) {
            return;
        }
        if (taken) {
            MessageBox::warning(this, QStringLiteral("此用户名已存在,请选择其它用户名!"));
            return;
        }
    }
    // A role that is none of the three (nothing chosen) stays as it was.
    const QString role = m_roleCombo->currentIndex() < 0 ? m_strRole : m_roleCombo->currentText();
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    AppState& state = AppState::instance();
    // This is decided by the opened name, so a user renaming himself still counts as himself.
    const bool himself = m_strOpenedName == state.m_strUserName;
    // On a guarded server book a user renaming himself gets a new login, with the password he logged in with.
    const QString ownPassword = himself ? ServerBook::rememberedPassword(state.m_strBookName) : QString();
    QString code;
    // std::nullopt leaves the password as it is. With the box checked, an empty string is a new
    // password that modifyUser may refuse as PasswordNeeded.
    const Outcome outcome = UserOperations::modifyUser(db.database(),
                                                       m_nUserId,
                                                       name,
                                                       role,
                                                       changePassword ? std::optional<QString>(password) : std::nullopt,
                                                       ownPassword,
                                                       &code);
    db.close();
    if (outcome.refused(Outcome::PasswordNeeded)) {
        MessageBox::warning(this, UserLookups::passwordNeeded());
        return;
    }
    if (reportIfFailed(this, outcome)) {
        return;
    }
    // accept() hides the dialog first; the state update and the success message follow it.
    accept();
    if (himself) {
        state.m_strUserName = name;
        state.m_strRole = role;
        if (changePassword) {
            state.m_strPassword = code;
        }
        if (ServerBook::usesUserLogins(state.m_strBookName)) {
            // After a password change the new password is used for the login; otherwise the
            // remembered one is used.
            LogInToServerBook(state.m_strBookName, name, changePassword ? password : ownPassword);
        }
    }
    MessageBox::show(this, QStringLiteral("用户信息修改成功!"), QStringLiteral("完成"), MessageBox::Information);
}
