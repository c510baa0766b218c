#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

// A server book that the server guards: every user of the book is a login of its own, and the server gives
// each role exactly the rights the program gives it.
//
// In the book's database D the roles are (cluster-wide, so named after the database):
//   kv_D_owner   owns the tables and the functions; no login; may make roles (only its functions use that)
//   kv_D_admin, kv_D_clerk, kv_D_seller   the rights of 管理员, 普通用户 and 销售员; no login
//   kv_D_u<16 hex>   one login per user of the book, member of its role's group; the hex digits are the
//                    start of the MD5 of the user name (UTF-8), so a till finds the login from the name typed
// The functions kv_sync_logins and kv_set_password are the only way to make, change and drop those logins;
// a password reaches them as a SCRAM-SHA-256 verifier made by the client, never in the clear.
namespace ServerGuard
{
// The login of the book's user `userName` in the database `database`.
QString loginName(const QString& database, const QString& userName);

// The statements that guard the book in the current database, for psql run by a superuser after the
// book's tables exist: the counter's tables, the roles, ownership, grants, row-level security and the
// functions. Running it again on a guarded book brings it up to date and changes no login.
QString guardScript();

// Whether the book on the open connection `db` is guarded; false on a book file.
bool isGuarded(const QSqlDatabase& db);

// The SCRAM-SHA-256 verifier of `password`, made here on the client (the server never sees the password).
// Empty with *error when the client library cannot make it.
QString scramVerifier(const QSqlDatabase& db, const QString& password, QString* error);

// Brings the logins in line with the USER table after a change of it, in the caller's transaction: a login
// for every user (none has a password until one is set), in exactly the group of its role; the logins of
// users gone are dropped. A user renamed from `renamedFrom` keeps his password; renaming the user logged
// in on `db` needs `verifier` for the new login. Only an administrator may call it. Users whose login
// has no password yet are added to *withoutPassword. Empty on success, else the reason in Chinese.
QString syncLogins(const QSqlDatabase& db,
                   const QString& renamedFrom,
                   const QString& renamedTo,
                   const QString& verifier,
                   QStringList* withoutPassword = nullptr);

// After the users of a book file were copied into the guarded book (an upload): refuses unless the login
// that copies is a 管理员 among them (or a superuser), so that someone can still manage the book, and then
// brings the logins in line (syncLogins). Empty on success, else the reason in Chinese.
QString adoptCopiedUsers(const QSqlDatabase& db, QStringList* withoutPassword);

// Sets the password of `userName`: the server login's (the verifier) and the book's own (`code`, the hash a
// copy of the book in a file checks). An administrator may set anyone's, a user only his own.
QString setPassword(const QSqlDatabase& db, const QString& userName, const QString& verifier, const QString& code);
} // namespace ServerGuard
