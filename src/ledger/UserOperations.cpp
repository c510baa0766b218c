/*
 * Adds, changes and deletes the book's users, and sets their passwords, with each operation run as
 * one lambda inside BookTransaction::run. Each lambda first checks whether the book is guarded and
 * hashes any new password, and only then runs statements. On a guarded book it then brings the
 * server logins in line with the user rows through ServerGuard. Steps are chained on one error
 * string: each runs only while it is still empty, so the first failing step's text becomes the
 * Outcome.
 */
#include "ledger/UserOperations.h"

#include "db/BookDatabase.h"
#include "db/Dialect.h"
#include "db/ListStatements.h"
#include "db/PasswordHash.h"
#include "db/ServerGuard.h"
#include "ledger/BookTransaction.h"

#include <QSqlDatabase>

namespace
{
// The error for a failed hash. A hash result is taken as failed only when it is a null string; an
// empty but non-null code still counts as a result.
const QString kHashFailed = QStringLiteral("无法保存密码：计算密码的校验值失败（内存可能不足）。");

// Gives `userName` the password on the server login and in the book (`code`, its hash).
QString setServerPassword(const QSqlDatabase& db, const QString& userName, const QString& password, const QString& code)
{
    // The server gets the password only as a verifier. An empty verifier means scramVerifier
    // failed and filled `error`, which is then returned without calling setPassword; otherwise the
    // result is whatever setPassword reports.
    QString error;
    const QString verifier = ServerGuard::scramVerifier(db, password, &error);
    return verifier.isEmpty() ? error : ServerGuard::setPassword(db, userName, verifier, code);
}
} // namespace

namespace UserOperations
{
Outcome addUser(const QSqlDatabase& db, const QString& name, const QString& role, const QString& password)
{
    // The refusal and the hash failure both return before any statement runs, so a refused or
    // failed add leaves the book untouched.
    return BookTransaction::run(db, [&](QSqlDatabase& database) {
        const bool guarded = ServerGuard::isGuarded(database);
        if (guarded && password.isEmpty()) {
            return Outcome::refusal(Outcome::PasswordNeeded);
        }
        const QString code = PasswordHash::hash(password);
        if (code.isNull()) {
            return Outcome::fromError(kHashFailed);
        }
        // The lock is taken before the name check and the free-id query. Two tills adding at once
        // therefore cannot both find the same name free or both get the same id.
        QString error = holdLock(database, UserStatements::lockUsersForAdding(Dialect::engineOf(database)));
        QVariant found;
        if (error.isEmpty()) {
            error = queryFirstValue(database, UserStatements::nameTaken(name), &found);
        }
        // Any row from nameTaken makes found valid, so any existing user of that name refuses the
        // add.
        if (error.isEmpty() && found.isValid()) {
            return Outcome::refusal(Outcome::NameTaken);
        }
        QVariant freeId;
        if (error.isEmpty()) {
            error = queryFirstValue(database, UserStatements::smallestFreeId(), &freeId);
        }
        if (error.isEmpty()) {
            error = execStatement(database, UserStatements::insertUser(freeId.toLongLong(), name, role, code));
        }
        // The logins are synced only after the insert, so the sync sees the new user. After that,
        // setServerPassword gives his login the typed password and the book its code.
        if (error.isEmpty() && guarded) {
            error = ServerGuard::syncLogins(database, QString(), QString(), QString());
            if (error.isEmpty()) {
                error = setServerPassword(database, name, password, code);
            }
        }
        return Outcome::fromError(error);
    });
}

Outcome modifyUser(const QSqlDatabase& db,
                   qint64 id,
                   const QString& name,
                   const QString& role,
                   const std::optional<QString>& password,
                   const QString& ownPassword,
                   QString* storedCode)
{
    return BookTransaction::run(db, [&](QSqlDatabase& database) {
        const bool guarded = ServerGuard::isGuarded(database);
        // An absent `password` keeps the old one. A given but empty one is refused only on a
        // guarded book; on an unguarded book it is stored as its hash.
        if (guarded && password && password->isEmpty()) {
            return Outcome::refusal(Outcome::PasswordNeeded);
        }
        const QString code = password ? PasswordHash::hash(*password) : QString();
        if (password && code.isNull()) {
            return Outcome::fromError(kHashFailed);
        }
        QVariant oldName;
        // The old name is read only on a guarded book, and before the update, since the row holds
        // the new name afterwards. On an unguarded book oldName stays invalid and is never used.
        QString error = guarded ? queryFirstValue(database, UserStatements::nameOf(id), &oldName) : QString();
        if (error.isEmpty()) {
            error = execStatement(database,
                                  password ? UserStatements::updateUserAndCode(id, name, role, code)
                                           : UserStatements::updateUser(id, name, role));
        }
        if (error.isEmpty() && guarded) {
            // Only a rename of the user logged in here uses the verifier: his login is made anew.
            QString verifier;
            // The name comparison uses the name read before the update. With no rename the
            // verifier stays empty and syncLogins gets it empty.
            if (oldName.toString() != name) {
                verifier = ServerGuard::scramVerifier(database, password ? *password : ownPassword, &error);
            }
            if (error.isEmpty()) {
                error = ServerGuard::syncLogins(database, oldName.toString(), name, verifier);
            }
            // With a new password, the server login under the new name and the book's code are set
            // after the logins are synced.
            if (error.isEmpty() && password) {
                error = setServerPassword(database, name, *password, code);
            }
        }
        // The caller's code is written only when every step succeeded and a password was given;
        // otherwise *storedCode is left as it was.
        if (error.isEmpty() && storedCode && password) {
            *storedCode = code;
        }
        return Outcome::fromError(error);
    });
}

Outcome deleteUser(const QSqlDatabase& db, qint64 id)
{
    return BookTransaction::run(db, [&](QSqlDatabase& database) {
        // A delete has no refusal path. On a guarded book the logins are synced after the row is
        // gone.
        QString error = execStatement(database, UserStatements::deleteUser(id));
        if (error.isEmpty() && ServerGuard::isGuarded(database)) {
            error = ServerGuard::syncLogins(database, QString(), QString(), QString());
        }
        return Outcome::fromError(error);
    });
}

Outcome changePassword(const QSqlDatabase& db, const QString& userName, const QString& password, QString* storedCode)
{
    return BookTransaction::run(db, [&](QSqlDatabase& database) {
        // The hash comes before the guard check, so a hash failure is reported even on an
        // unguarded book.
        const QString code = PasswordHash::hash(password);
        if (code.isNull()) {
            return Outcome::fromError(kHashFailed);
        }
        QString error;
        // On an unguarded book only the book's code changes, and an empty password is accepted. On
        // a guarded book setServerPassword changes both the login and the code, so no separate
        // updateCode runs.
        if (!ServerGuard::isGuarded(database)) {
            error = execStatement(database, UserStatements::updateCode(userName, code));
        } else if (password.isEmpty()) {
            return Outcome::refusal(Outcome::PasswordNeeded);
        } else {
            error = setServerPassword(database, userName, password, code);
        }
        if (error.isEmpty() && storedCode) {
            *storedCode = code;
        }
        return Outcome::fromError(error);
    });
}
} // namespace UserOperations
