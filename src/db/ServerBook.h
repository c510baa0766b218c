#pragma once

#include <QSqlDatabase>
#include <QString>

// A book on a PostgreSQL server. Its connection lives in data/<name>.server, a small text file of lines
// "host=…", "port=…", "database=…", "user=…"; it never holds a password: libpq takes it from the user's
// password file (~/.pgpass) when the server asks for one.
struct ServerBookSettings {
    QString host; // a host name, or the folder of the server's Unix socket
    int port = 5432;
    QString database;
    QString user;
    // The shop's CA certificate (a PEM file): with it every connection is encrypted and the server's
    // certificate must be signed by that CA and name the host connected to (verify-full); without it a
    // server that offers TLS is used encrypted, its certificate unchecked.
    QString caFile{};
    // The server guards the book: every user of the book logs in with a server login of his own
    // (ServerGuard), and `user` is the login of the user logged in on this till in this run, empty before.
    bool userLogins = false;
};

// How a connection to a server book is protected.
enum class ServerSecurity {
    Plain, // not encrypted (no TLS: a server without it, or a Unix socket)
    Encrypted, // TLS, the server's certificate not checked (no CA given)
    Verified, // TLS, the certificate checked against the shop's CA and the host name
};

namespace ServerBook
{
QString settingsFile(const QString& bookName); // "data/<name>.server"
bool exists(const QString& bookName);
// False with the reason when the file cannot be read or names no database. For a book the server guards,
// `user` is the login of the user logged in this run (rememberLogin), empty before.
bool read(const QString& bookName, ServerBookSettings* settings, QString* error);
// Written whole or not at all; false with the reason.
bool write(const QString& bookName, const ServerBookSettings& settings, QString* error);

// A password typed for a server book is kept in memory for this run only (never in a file); books
// registered afterwards connect with it. An empty password leaves it to libpq's password file.
void rememberPassword(const QString& bookName, const QString& password);
QString rememberedPassword(const QString& bookName);
// On a book the server guards: the book's user `userName` logs in with `password` (kept in memory for this
// run only); every connection made afterwards is his. An empty user name forgets the login again.
void rememberLogin(const QString& bookName, const QString& userName, const QString& password);
// The book's user logged in through rememberLogin, or empty.
QString loggedInUser(const QString& bookName);
// Whether `bookName` is a server book the server guards (its users log in with their own logins).
bool usesUserLogins(const QString& bookName);
// Whether `bookName` is a server book the server guards and nobody has logged in to it yet in this run:
// it cannot be opened before a login.
bool awaitsLogin(const QString& bookName);

// Whether the server takes `password` for the login of the user `userName` of the guarded book `bookName`,
// tried on a connection of its own (the book's logged-in user stays as he is).
enum class LoginCheck {
    Accepted, // *role: the user's role as the book holds it
    Refused, // a wrong password, or no such user
    Failed, // *error: why the server could not be asked, in Chinese
};
LoginCheck
checkLogin(const QString& bookName, const QString& userName, const QString& password, QString* role, QString* error);

// This run of the program as the server sees it (its connections' application_name): one text per process.
QString programOrigin();

// How the open connection `db` to a server book made with `settings` is protected.
ServerSecurity securityOf(const QSqlDatabase& db, const ServerBookSettings& settings);
// What the connect dialog says of it, in Chinese.
QString securityText(ServerSecurity security);

// Adds a Qt SQL connection named `connectionName` for the book's database (not yet opened).
QSqlDatabase addConnection(const QString& connectionName, const ServerBookSettings& settings, const QString& password);

// Connects with `settings` and checks the server, the account and the book's layout, and that the server
// guards the book exactly when the settings say so (userLogins). Empty when the
// database is a book of this program; otherwise what is wrong, in Chinese. *security, when given, is how
// the connection was protected.
QString check(const ServerBookSettings& settings, const QString& password, ServerSecurity* security = nullptr);

// Copies the book file `bookFile` into the database named by `settings`, which must be empty or an empty
// book; in one transaction, checked by counts and sums. Empty on success; otherwise what is wrong, in
// Chinese, and the database is as it was. On a book the server guards, *withoutPassword lists the users
// whose new logins still wait for a password.
QString upload(const ServerBookSettings& settings,
               const QString& password,
               const QString& bookFile,
               QStringList* withoutPassword = nullptr);
} // namespace ServerBook
