/*
 * Builds the dialog that connects a book on a server. When 连接 is pressed it checks the fields,
 * tests the server through useServer, and saves the connection settings under the book's name. In
 * ConnectBook, the name checks come first, then the database and password, then the server test.
 * The settings file is written only after that test succeeds. Subclasses can change what is done
 * with the server through useServer and problemCaption, and useServer leaves m_security set for
 * the success message.
 */
#include "books/CConnectServerBookDlg.h"

#include "books/BookFiles.h"
#include "controls/CHoverButton.h"
#include "controls/FormLayout.h"
#include "controls/MessageBox.h"
#include "db/BookPaths.h"
#include "db/ServerBook.h"
#include "db/ServerGuard.h"

#include <QCheckBox>

#include <QFileInfo>
#include <QIntValidator>
#include <QLineEdit>

CConnectServerBookDlg::CConnectServerBookDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("连接服务器帐本"));
    m_nameEdit = new QLineEdit(this);
    m_hostEdit = new QLineEdit(this);
    m_hostEdit->setPlaceholderText(QStringLiteral("服务器的名称或地址"));
    // 5432 is PostgreSQL's usual port; the validator accepts only 1 to 65535.
    m_portEdit = new QLineEdit(QStringLiteral("5432"), this);
    m_portEdit->setValidator(new QIntValidator(1, 65535, m_portEdit));
    m_databaseEdit = new QLineEdit(this);
    m_userEdit = new QLineEdit(this);
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setPlaceholderText(QStringLiteral("只在本次运行中使用，不会保存"));
    m_caEdit = new QLineEdit(this);
    m_caEdit->setPlaceholderText(QStringLiteral("商店 CA 证书文件的路径（可不填）"));
    m_userLoginsCheck = new QCheckBox(QStringLiteral("服务器核对每个用户（用帐本的用户名和密码连接）"), this);
    m_userLoginsCheck->setChecked(true);
    // The user field's hint follows the check box: a user of the book when the server checks each
    // user, otherwise an account on the server.
    const auto showAccountKind = [this](bool userLogins) {
        m_userEdit->setPlaceholderText(userLogins ? QStringLiteral("帐本的用户名，如 admin")
                                                  : QStringLiteral("服务器上的帐户"));
    };
    // Called once by hand, because the box starts checked and toggled fires only on a change.
    showAccountKind(true);
    connect(m_userLoginsCheck, &QCheckBox::toggled, this, showAccountKind);
    m_connectButton = new CHoverButton(QStringLiteral("连接(&C)"), this);
    m_cancelButton = new CHoverButton(QStringLiteral("取消(&X)"), this);
    FormLayout::layOut(this,
                       {{QStringLiteral("帐本名称："), m_nameEdit},
                        {QStringLiteral("服 务 器："), m_hostEdit},
                        {QStringLiteral("端    口："), m_portEdit},
                        {QStringLiteral("数 据 库："), m_databaseEdit},
                        {QStringLiteral("帐    户："), m_userEdit},
                        {QStringLiteral("密    码："), m_passwordEdit},
                        {QStringLiteral("CA 证书："), m_caEdit},
                        {QString(), m_userLoginsCheck}},
                       m_connectButton,
                       m_cancelButton,
                       220);
    connect(m_connectButton, &QPushButton::clicked, this, &CConnectServerBookDlg::ConnectBook);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_nameEdit->setFocus();
}

void CConnectServerBookDlg::ConnectBook()
{
    const QString name = m_nameEdit->text();
    if (name.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("帐本名称不能为空!"));
        return;
    }
    if (const QString problem = BookFiles::unusableNameMessage(name); !problem.isEmpty()) {
        MessageBox::warning(this, problem);
        return;
    }
    if (BookFiles::nameTaken(name)) {
        MessageBox::warning(this, BookFiles::existsMessage());
        return;
    }
    const QString ca = m_caEdit->text().trimmed();
    // Host, database and CA path are trimmed, but the user name is kept as typed. An empty port
    // field gives 0 from toInt.
    const ServerBookSettings settings{m_hostEdit->text().trimmed(),
                                      m_portEdit->text().toInt(),
                                      m_databaseEdit->text().trimmed(),
                                      m_userEdit->text(),
                                      ca.isEmpty() ? QString() : QFileInfo(ca).absoluteFilePath(),
                                      m_userLoginsCheck->isChecked()};
    if (settings.database.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("请输入服务器上帐本数据库的名称!"));
        return;
    }
    // A user of a guarded book connects with his own login, and the server takes no empty password.
    if (settings.userLogins && m_passwordEdit->text().isEmpty()) {
        MessageBox::warning(this,
                            QStringLiteral("这个帐本由服务器核对每个用户，服务器不接受空密码。\n"
                                           "请输入用户“%1”在这个帐本中的密码。")
                                .arg(settings.user),
                            problemCaption());
        return;
    }
    // The check uses a copy. With per-user logins, the server account is the login name
    // ServerGuard builds from the database and user, while the saved settings keep the user name
    // as typed.
    ServerBookSettings connection = settings;
    if (settings.userLogins) {
        connection.user = ServerGuard::loginName(settings.database, settings.user);
    }
    // On success useServer has also set m_security, which the message below uses.
    const QString problem = useServer(connection, m_passwordEdit->text());
    if (!problem.isEmpty()) {
        MessageBox::warning(this, problem, problemCaption());
        return;
    }
    QString error;
    // The settings file is written only after the server check has passed, so a failed connection
    // adds no book to the list.
    if (!ServerBook::write(name, settings, &error)) {
        MessageBox::error(this,
                          QStringLiteral("无法保存服务器帐本的连接设置文件“%1”。\n\n详细信息：%2")
                              .arg(ServerBook::settingsFile(BookPaths::displayName(name)), error));
        return;
    }
    // A guarded book's users log in on the login panel; only a shared account's password waits here.
    if (!settings.userLogins) {
        ServerBook::rememberPassword(name, m_passwordEdit->text());
    }
    // Set only on success; the caller reads it after accept.
    m_strBookName = name;
    // m_security is empty when useServer did not report how the connection was protected, and then
    // no message is shown.
    if (m_security) {
        MessageBox::show(this,
                         QStringLiteral("已连接服务器帐本“%1”。\n%2").arg(name, ServerBook::securityText(*m_security)),
                         QString(),
                         MessageBox::Information);
    }
    accept();
}

QString CConnectServerBookDlg::useServer(const ServerBookSettings& settings, const QString& password)
{
    ServerSecurity security = ServerSecurity::Plain;
    const QString problem = ServerBook::check(settings, password, &security);
    // Cleared on failure, so a protection reported by an earlier attempt is not carried over.
    m_security = problem.isEmpty() ? std::optional<ServerSecurity>(security) : std::nullopt;
    return problem;
}

QString CConnectServerBookDlg::problemCaption() const
{
    // The caption for problem messages; a subclass may give its own.
    return QStringLiteral("无法连接服务器帐本");
}
