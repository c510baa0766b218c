/*
 * Shows every user of the open book with id, name and role, and runs add, modify and delete on the
 * selected row. FillUserList reloads the list from the book and recounts the administrators into
 * m_nAdminCount. ModifyUser passes that count to CModifyUserDlg, and DeleteUser uses it to keep
 * the last administrator. Each action reloads the list only when something may have changed, then
 * returns focus to the list. m_onUserChanged, when the caller set it, runs after every modify
 * dialog.
 */
#include "users/CManageUsersDlg.h"

#include "controls/BandListView.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/ListStatements.h"
#include "ledger/UserOperations.h"
#include "state/AppState.h"
#include "users/CAddUserDlg.h"
#include "users/CModifyUserDlg.h"
#include "users/UserFiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

CManageUsersDlg::CManageUsersDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("管理用户"));
    m_userList = new BandListView(this);
    m_userList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Column 0 holds the user id as an integer cell; ModifyUser and DeleteUser read the ids back
    // from its text, so it must stay the first column.
    m_userList->ResetColumns({{QStringLiteral("序号"), 38, Qt::AlignLeft, CellKind::Integer},
                              {QStringLiteral("用 户 名"), 82},
                              {QStringLiteral("用户权限"), 69}});
    m_userList->SetBkColor(QColor(208, 191, 111));
    m_userList->setMinimumSize(230, 220);

    m_welcomeLabel = new QLabel(QStringLiteral("欢迎"), this);
    m_nameLabel = new QLabel(AppState::instance().m_strUserName, this);
    m_nameLabel->setStyleSheet(QStringLiteral("font-weight: bold; color: #a03000;"));
    m_adminLabel = new QLabel(QStringLiteral("管理员!"), this);
    auto* welcome = new QHBoxLayout;
    welcome->addWidget(m_welcomeLabel);
    welcome->addWidget(m_nameLabel);
    welcome->addWidget(m_adminLabel);
    welcome->addStretch();

    m_addButton = new CHoverButton(QStringLiteral("添加(&A)..."), this);
    m_modifyButton = new CHoverButton(QStringLiteral("修改(&M)..."), this);
    m_deleteButton = new CHoverButton(QStringLiteral("删除(&D)"), this);
    m_exitButton = new CHoverButton(QStringLiteral("退出(&X)"), this);
    auto* buttons = new QVBoxLayout;
    for (CHoverButton* button : {m_addButton, m_modifyButton, m_deleteButton, m_exitButton}) {
        button->setFixedSize(90, 26);
        // With auto-default off, a button does not become the default just because it has focus,
        // so Enter does not press it.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(welcome);
    left->addWidget(m_userList, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(m_addButton, &QPushButton::clicked, this, &CManageUsersDlg::AddUser);
    connect(m_modifyButton, &QPushButton::clicked, this, &CManageUsersDlg::ModifyUser);
    connect(m_deleteButton, &QPushButton::clicked, this, &CManageUsersDlg::DeleteUser);
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_userList, &QAbstractItemView::doubleClicked, this, &CManageUsersDlg::ModifyUser);
    // The list is filled at construction; if the book cannot be opened it stays empty and the
    // error is reported.
    FillUserList();
}

void CManageUsersDlg::FillUserList()
{
    // The count and the list are cleared before anything can fail, so after a failed load both
    // show no users.
    m_nAdminCount = 0;
    m_userList->DeleteAllItems();
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    QSqlQuery query;
    // usersById yields the id, name and role in that order; the row fill below depends on it.
    if (!runQuery(db.database(), UserStatements::usersById(), &query)) {
        reportDatabaseError(this, query.lastError());
        return;
    }
    RowTable rows(m_userList->rowModel()->table().columns());
    while (query.next()) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, query.value(0).toLongLong());
        rows.setText(row, 1, query.value(1).toString());
        rows.setText(row, 2, query.value(2).toString());
        // The role is compared as exact text with Role::Admin; a role spelled any other way is not
        // counted.
        if (query.value(2).toString() == Role::Admin) {
            ++m_nAdminCount;
        }
    }
    // An error while stepping through the rows ends the loop early; the rows read so far are still
    // shown.
    if (query.lastError().isValid()) {
        reportDatabaseError(this, query.lastError());
    }
    m_userList->SetRows(std::move(rows));
}

void CManageUsersDlg::AddUser()
{
    CAddUserDlg dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        FillUserList();
    }
    m_userList->setFocus();
}

void CManageUsersDlg::ModifyUser()
{
    const int row = m_userList->selectionMark();
    if (row < 0) {
        MessageBox::warning(this, QStringLiteral("请选择您要修改的行!"));
        m_userList->setFocus();
        return;
    }
    CModifyUserDlg dialog(this);
    // The id, name and role come from the list text, not from the book, so they are as of the last
    // FillUserList.
    dialog.m_nUserId = m_userList->GetItemText(row, 0).toLongLong();
    dialog.m_strUserName = m_userList->GetItemText(row, 1);
    dialog.m_strRole = m_userList->GetItemText(row, 2);
    dialog.m_nAdminCount = m_nAdminCount;
    if (dialog.exec() == QDialog::Accepted) {
        FillUserList();
    }
    // This runs after cancel too, since it follows every run of the modify dialog.
    if (m_onUserChanged) {
        m_onUserChanged();
    }
    m_userList->setFocus();
}

void CManageUsersDlg::DeleteUser()
{
    const int row = m_userList->selectionMark();
    if (row < 0) {
        MessageBox::warning(this, QStringLiteral("请选择您要删除的行!"));
        m_userList->setFocus();
        return;
    }
    const qint64 id = m_userList->GetItemText(row, 0).toLongLong();
    const QString name = m_userList->GetItemText(row, 1);
    const QString role = m_userList->GetItemText(row, 2);
    // With m_nAdminCount 1 and an administrator row selected, the deletion is refused; with 2
    // administrators, either one may be deleted.
    if (m_nAdminCount == 1 && role == Role::Admin) {
        MessageBox::warning(this, QStringLiteral("当前只有一个管理员,无法执行删除“管理员”操作!"));
        return;
    }
    // The logged-in user is matched by name against AppState, not by id.
    if (name == AppState::instance().m_strUserName) {
        MessageBox::warning(this, QStringLiteral("无法执行删除“当前用户”操作!"));
        return;
    }
    if (MessageBox::askYesNo(this, QStringLiteral("真的要删除用户“ %1 ”吗？").arg(name))) {
        BookConnection db;
        // The user's settings are removed only after deleteUser succeeded; the list is reloaded
        // either way.
        if (openBookOrReport(this, &db) && !reportIfFailed(this, UserOperations::deleteUser(db.database(), id))) {
            UserFiles::removeSettings(name);
        }
        db.close();
        FillUserList();
    }
    m_userList->setFocus();
}
