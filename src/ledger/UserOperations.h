#pragma once

#include "ledger/Outcome.h"

#include <optional>

class QSqlDatabase;

// The book's users. A password is given as typed: the book keeps its hash, and an empty password stays
// empty (no password). On a book the server guards, each change takes the user's server login along in
// the same transaction (ServerGuard): the password reaches the server only as a SCRAM verifier made here,
// and a user without a password is refused with PasswordNeeded (the server takes no empty password).
namespace UserOperations
{
// Adds a user with the smallest free id; refused with NameTaken when the name is another's. Tills adding
// users at the same time do it one after the other, under the lock every add takes.
Outcome addUser(const QSqlDatabase& db, const QString& name, const QString& role, const QString& password);
// Changes user `id`'s name and role, and his password when `password` is given. On a guarded book a user
// renaming himself needs a new login, made with `ownPassword` (the password he logged in with) unless a
// new password is given. *storedCode, when given and a password is: what the book now keeps for it.
Outcome modifyUser(const QSqlDatabase& db,
                   qint64 id,
                   const QString& name,
                   const QString& role,
                   const std::optional<QString>& password,
                   const QString& ownPassword = QString(),
                   QString* storedCode = nullptr);
Outcome deleteUser(const QSqlDatabase& db, qint64 id);
// Sets the password of `userName`. *storedCode, when given: what the book now keeps for it.
Outcome
changePassword(const QSqlDatabase& db, const QString& userName, const QString& password, QString* storedCode = nullptr);
} // namespace UserOperations
