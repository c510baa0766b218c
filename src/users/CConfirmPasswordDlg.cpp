/*
 * Asks for a user name and password to approve an action: deleting or renaming a book, or closing
 * a shift. The constructor picks the title and prompt from the action and makes the book reachable
 * under its own name when it is not yet. It then fills the user list unless the server must judge
 * the names. Confirm checks the name, then the password through UserLookups::checkPassword, and
 * for a shift close also the administrator role. The destructor undoes the registration only when
 * this dialog made it.
 */
#include "users/CConfirmPasswordDlg.h"

#include "controls/CHoverButton.h"
#include "controls/FormLayout.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/ListStatements.h"
#include "db/ServerBook.h"
#include "state/AppState.h"
#include "users/UserLookups.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace
{
QLabel* iconLabel(const QString& resource, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // A 24×24 pixmap of the icon resource, shown in a label owned by `parent`.
    label->setPixmap(QIcon(resource).pixmap(24, 24));
    return label;
}

QHBoxLayout* withIcon(const QString& resource, QWidget* field, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    // The field takes all spare width (stretch 1) and the icon keeps its own size to its right;
    // the returned layout has no parent until the form takes it.
    row->addWidget(field, 1);
    row->addWidget(iconLabel(resource, parent));
    return row;
}
} // namespace

CConfirmPasswordDlg::CConfirmPasswordDlg(const QString& book, int action, QWidget* parent)
    : QDialog(parent)
    , m_strBook(book)
    , m_nAction(action)
{
    const char* const titles[] = {"确认“删除”操作", "确认“重命名”操作", "确认“日结”操作"};
    const char* const prompts[] = {"请输入正确的密码以确认您有权限执行“删除”操作：",
                                   "请输入正确的密码以确认您有权限执行“重命名”操作：",
                                   "现金差额超出上限，请管理员输入密码确认日结："};
    // Action values start at 1, so clamping to 1..3 and subtracting 1 indexes the text arrays; an
    // out-of-range action gets the nearest texts, e.g. 0 shows the delete texts and 7 the
    // shift-close texts.
    const int shown = std::clamp(action, int(DeleteAction), int(CloseShiftAction)) - 1;
    setWindowTitle(QString::fromUtf8(titles[shown]));
    m_promptLabel = new QLabel(QString::fromUtf8(prompts[shown]), this);
    m_userCombo = new QComboBox(this);
    m_userCombo->setEditable(true);
    m_userCombo->setInsertPolicy(QComboBox::NoInsert);
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_confirmButton = new CHoverButton(QStringLiteral("确认(&O)"), this);
    m_cancelButton = new CHoverButton(QStringLiteral("取消(&C)"), this);
    FormLayout::layOut(
        this,
        {{QStringLiteral("用户名："), nullptr, withIcon(QStringLiteral(":/art/user.svg"), m_userCombo, this)},
         {QStringLiteral("密   码："), nullptr, withIcon(QStringLiteral(":/art/key.svg"), m_passwordEdit, this)}},
        m_confirmButton,
        m_cancelButton,
        200);
    // The prompt goes above the fields.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_promptLabel);
    // The size is fixed only after the prompt has been inserted, so the size hint includes it.
    setFixedSize(sizeHint());
    connect(m_confirmButton, &QPushButton::clicked, this, &CConfirmPasswordDlg::Confirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The name may already be in use (it never is the open book): then it stays as it is when the dialog
    // goes.
    if (!isBookDataSourceRegistered(m_strBook)) {
        // m_bRegistered is true only when this dialog added the name itself, so the destructor
        // never unregisters a name it did not register.
        m_bRegistered = RegisterBookDataSource(m_strBook, false) == DataSourceResult::Registered;
    }
    // Nobody is logged in to a guarded server book that is not the open one: its users are not listed,
    // the name is typed.
    m_bServerJudges = ServerBook::usesUserLogins(m_strBook);
    if (m_bServerJudges && ServerBook::awaitsLogin(m_strBook)) {
        m_userCombo->setEditable(true);
    } else {
        fillUsers();
    }
    // Selects the first listed user, or no entry when the list is empty, leaving the editable text
    // free for a typed name.
    m_userCombo->setCurrentIndex(m_userCombo->count() > 0 ? 0 : -1);
    m_passwordEdit->setFocus();
}

CConfirmPasswordDlg::~CConfirmPasswordDlg()
{
    if (m_bRegistered) {
        UnregisterBookDataSource(m_strBook);
    }
}

void CConfirmPasswordDlg::fillUsers()
{
    BookConnection db;
    // The connection is opened on m_strBook, not on the open book. On failure the list stays
    // empty, and Confirm then refuses any typed name unless the server judges.
    if (!openBookOrReport(this, &db, m_strBook)) {
        return;
    }
    QStringList names;
    const QString error = UserStatements::readSortedNames(db.database(), &names);
    if (!error.isEmpty()) {
        reportDatabaseError(this, error);
        return;
    }
    m_userCombo->addItems(names);
}

void CConfirmPasswordDlg::Confirm()
{
    const QString name = m_userCombo->currentText();
    // A guarded server book lists its users only to those logged in: there the server judges the name too.
    if (!m_bServerJudges && m_userCombo->findText(name) < 0) {
        MessageBox::warning(this,
                            QStringLiteral("帐本“%1”中没有用户“%2”，请从列表中选择用户名。").arg(m_strBook, name),
                            QStringLiteral("密码错误"));
        return;
    }
    bool right = false;
    QString role;
    // role is used only for the shift-close check below.
    if (!UserLookups::checkPassword(this, m_strBook, name, m_passwordEdit->text(), &right, &role)) {
        return;
    }
    if (!right) {
        MessageBox::warning(this, QStringLiteral("请输入正确的密码!"), QStringLiteral("密码错误"));
        return;
    }
    // Role::Admin is compared as exact text; any other role, an empty one included, is refused.
    if (m_nAction == CloseShiftAction && role != Role::Admin) {
        MessageBox::warning(
            this, QStringLiteral("“%1”不是管理员，请由管理员确认。").arg(name), QStringLiteral("没有权限"));
        return;
    }
    accept();
}
