/*
 * Collects a new user's name, password (typed twice) and role, checks them in turn and stores the
 * user through UserOperations::addUser on the current book. The constructor builds the form and
 * connects the add button to AddUser. CPermissionInfoDlg::roleRow places the role combo in its row
 * and also creates m_infoButton. AddUser stops at the first failed check and leaves the dialog
 * open, so the caller's exec() returns Accepted only once a user was stored.
 */
#include "users/CAddUserDlg.h"

#include "controls/CHoverButton.h"
#include "controls/FormLayout.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/Dialect.h"
#include "db/ListStatements.h"
#include "ledger/UserOperations.h"
#include "users/CPermissionInfoDlg.h"
#include "users/UserLookups.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

CAddUserDlg::CAddUserDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("添加用户"));
    m_nameEdit = new QLineEdit(this);
    m_passwordEdit = new QLineEdit(this);
    m_confirmEdit = new QLineEdit(this);
    for (QLineEdit* edit : {m_passwordEdit, m_confirmEdit}) {
        edit->setEchoMode(QLineEdit::Password);
    }
    m_roleCombo = new QComboBox(this);
    m_roleCombo->addItems(UserLookups::roles());
    QHBoxLayout* roleRow = CPermissionInfoDlg::roleRow(this, m_roleCombo, &m_infoButton);
    m_addButton = new CHoverButton(QStringLiteral("添加(&A)"), this);
    m_cancelButton = new CHoverButton(QStringLiteral("取消(&C)"), this);
    FormLayout::layOut(this,
                       {{QStringLiteral("用  户 名："), m_nameEdit},
                        {QStringLiteral("密      码："), m_passwordEdit},
                        {QStringLiteral("确认密码："), m_confirmEdit},
                        {QStringLiteral("用户权限："), nullptr, roleRow}},
                       m_addButton,
                       m_cancelButton,
                       200);
    connect(m_addButton, &QPushButton::clicked, this, &CAddUserDlg::AddUser);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_nameEdit->setFocus();
}

void CAddUserDlg::AddUser()
{
    const QString name = m_nameEdit->text();
    if (name.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("用户名不能为空!"));
        return;
    }
    bool taken = false;
    // A false return means the lookup could not be made; the method just stops, leaving the fields
    // as typed.
    if (!UserLookups::readNameTaken(this, name, &taken)) {
        return;
    }
    if (taken) {
        MessageBox::warning(this, QStringLiteral("此用户名已存在,请选择其它用户名!"));
        return;
    }
    // The passwords are compared only after the name checks, so a taken name is reported first. An
    // empty password passes here and is left to addUser, which may refuse it as PasswordNeeded.
    if (m_passwordEdit->text() != m_confirmEdit->text()) {
        MessageBox::warning(this, QStringLiteral("两次输入的密码不一样!"), QStringLiteral("错误"));
        return;
    }
    const QString role = m_roleCombo->currentText();
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    // addUser can still refuse the name as taken even though the lookup above found it free, which
    // is why NameTaken is handled again below.
    const Outcome outcome = UserOperations::addUser(db.database(), name, role, m_passwordEdit->text());
    db.close();
    if (outcome.refused(Outcome::NameTaken)) {
        MessageBox::warning(this, QStringLiteral("此用户名已存在,请选择其它用户名!"));
    } else if (outcome.refused(Outcome::PasswordNeeded)) {
        MessageBox::warning(this, UserLookups::passwordNeeded());
    }
    reportIfFailed(this, outcome);
    // The dialog closes only on a done outcome; after a refusal or failure it stays open so the
    // entries can be corrected.
    const bool added = outcome.done();
    if (added) {
        accept();
    }
}
