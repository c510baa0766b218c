#pragma once

#include "db/ServerBook.h"

#include <QDialog>
#include <optional>

class CHoverButton;
class QCheckBox;
class QLineEdit;

// 连接服务器帐本: names a book on a PostgreSQL server, checks the server, the account and the book's
// layout, and keeps the connection in data/<name>.server (the password only in memory). A book the server
// guards is connected with a user of the book and his password (nothing of it is kept: each user logs in
// on the login panel); an older book with the server's account. With the shop's
// CA certificate the connection is encrypted and the server's certificate checked; the dialog says how
// the connection is protected. OK means the book can be opened under m_strBookName; every problem is said
// in Chinese and the dialog stays open.
class CConnectServerBookDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CConnectServerBookDlg(QWidget* parent = nullptr);

    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_hostEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QLineEdit* m_databaseEdit = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_caEdit = nullptr; // the shop's CA certificate, optional
    // The server guards the book: the account is a user of the book (its own login), not a shared account.
    QCheckBox* m_userLoginsCheck = nullptr;
    CHoverButton* m_connectButton = nullptr;
    CHoverButton* m_cancelButton = nullptr;
    QString m_strBookName;

    void ConnectBook();

protected:
    // What the dialog does with a server once the name and the connection are filled in; empty when it
    // worked, otherwise what is wrong, shown under problemCaption().
    virtual QString useServer(const ServerBookSettings& settings, const QString& password);
    virtual QString problemCaption() const;

    // How the connection that useServer made was protected, when it says.
    std::optional<ServerSecurity> m_security;
};
