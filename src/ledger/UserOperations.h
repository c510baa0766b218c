#pragma once

#include "ledger/Outcome.h"

#include <optional>

class QSqlDatabase;

// The book's users. `code` is what the book stores for a password: its hash, or empty for none.
namespace UserOperations
{
// Adds a user with the smallest free id; refused with NameTaken when the name is another's. Tills adding
// users at the same time do it one after the other, under the lock every add takes.
Outcome addUser(const QSqlDatabase& db, const QString& name, const QString& role, const QString& code);
// Changes user `id`'s name and role, and its password when `code` is given.
Outcome modifyUser(const QSqlDatabase& db,
                   qint64 id,
                   const QString& name,
                   const QString& role,
                   const std::optional<QString>& code);
Outcome deleteUser(const QSqlDatabase& db, qint64 id);
// Stores `code` as the password of `userName`.
Outcome changePassword(const QSqlDatabase& db, const QString& userName, const QString& code);
} // namespace UserOperations
