/*
 * Lets the logged-in user replace his own password: the current one is verified first, then the
 * new one is written through UserOperations::changePassword. ChangePassword reads the book and
 * user names from AppState. On success it stores the code that changePassword hands back in
 * AppState::m_strPassword. On a server book that uses user logins it also logs in again with the
 * new password, so the running session goes on under it.
 */
#include "users/CChangePasswordDlg.h"

#include "controls/CHoverButton.h"
#include "controls/FormLayout.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/ServerBook.h"
#include "ledger/UserOperations.h"
#include "state/AppState.h"
#include "users/UserLookups.h"

#include <QLineEdit>

CChangePasswordDlg::CChangePasswordDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("修改当前用户密码"));
    m_currentEdit = new QLineEdit(this);
    m_newEdit = new QLineEdit(this);
    m_confirmEdit = new QLineEdit(this);
    for (QLineEdit* edit : {m_currentEdit, m_newEdit, m_confirmEdit}) {
        edit->setEchoMode(QLineEdit::Password);
    }
    m_modifyButton = new CHoverButton(QStringLiteral("修改(&M)"), this);
    m_cancelButton = new CHoverButton(QStringLiteral("取消(&C)"), this);
    FormLayout::layOut(this,
                       {{QStringLiteral("当前密码："), m_currentEdit},
                        {QStringLiteral("新  密 码："), m_newEdit},
                        {QStringLiteral("确认密码："), m_confirmEdit}},
                       m_modifyButton,
                       m_cancelButton,
                       180);
    connect(m_modifyButton, &QPushButton::clicked, this, &CChangePasswordDlg::ChangePassword);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_currentEdit->setFocus();
}

void CChangePasswordDlg::ChangePassword()
{
    AppState& state = AppState::instance();
    // The current password is checked against what the book (or the server guarding it) holds now.
    bool right = false;
    // A false return means the book or server could not be asked; `right` is meaningful only when
    // the call returns true.
    if (!UserLookups::checkPassword(this, state.m_strBookName, state.m_strUserName, m_currentEdit->text(), &right)) {
        return;
    }
    if (!right) {
        MessageBox::warning(this, QStringLiteral("您输入的当前密码不正确!"), QStringLiteral("错误"));
        return;
    }
    // The two new copies are compared only after the current password proved right, so a wrong
    // current password is reported first.
    if (m_confirmEdit->text() != m_newEdit->text()) {
        MessageBox::warning(this, QStringLiteral("两次输入的新密码不一致!"), QStringLiteral("错误"));
        return;
    }
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    QString code;
    const Outcome outcome
        = UserOperations::changePassword(db.database(), state.m_strUserName, m_newEdit->text(), &code);
    db.close();
    // A refused new password, such as an empty one, ends here with its own message and leaves the
    // dialog open.
    if (outcome.refused(Outcome::PasswordNeeded)) {
        MessageBox::warning(this, UserLookups::passwordNeeded());
        return;
    }
    if (reportIfFailed(this, outcome)) {
        return;
    }
    // The login of this run goes on with the new password.
    if (ServerBook::usesUserLogins(state.m_strBookName)) {
        // The new login is made before the success message and before AppState changes; its result
        // is not checked here.
        LogInToServerBook(state.m_strBookName, state.m_strUserName, m_newEdit->text());
    }
    MessageBox::show(this, QStringLiteral("密码修改成功!"), QStringLiteral("完成"), MessageBox::Information);
    // m_strPassword takes the code produced by changePassword, not the typed text.
    state.m_strPassword = code;
    accept();
}
