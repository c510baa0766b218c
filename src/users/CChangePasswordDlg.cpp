#include "users/CChangePasswordDlg.h"

#include "controls/CHoverButton.h"
#include "controls/FormLayout.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/ListStatements.h"
#include "db/PasswordHash.h"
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
    // The current password is checked against what the book holds now.
    QString stored;
    bool found = false;
    if (!UserLookups::readStoredCode(this, state.m_strUserName, &stored, &found)) {
        return;
    }
    if (!found || !PasswordHash::matches(stored, m_currentEdit->text())) {
        MessageBox::warning(this, QStringLiteral("您输入的当前密码不正确!"), QStringLiteral("错误"));
        return;
    }
    if (m_confirmEdit->text() != m_newEdit->text()) {
        MessageBox::warning(this, QStringLiteral("两次输入的新密码不一致!"), QStringLiteral("错误"));
        return;
    }
    const QString code = PasswordHash::hash(m_newEdit->text());
    if (code.isNull()) {
        MessageBox::error(this, QStringLiteral("无法保存密码：计算密码的校验值失败（内存可能不足）。密码没有修改。"));
        return;
    }
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    const Outcome outcome = UserOperations::changePassword(db.database(), state.m_strUserName, code);
    db.close();
    if (reportIfFailed(this, outcome)) {
        return;
    }
    MessageBox::show(this, QStringLiteral("密码修改成功!"), QStringLiteral("完成"), MessageBox::Information);
    state.m_strPassword = code;
    accept();
}
