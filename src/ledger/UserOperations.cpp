#include "ledger/UserOperations.h"

#include "db/BookDatabase.h"
#include "db/Dialect.h"
#include "db/ListStatements.h"
#include "ledger/BookTransaction.h"

#include <QSqlDatabase>

namespace UserOperations
{
Outcome addUser(const QSqlDatabase& db, const QString& name, const QString& role, const QString& code)
{
    return BookTransaction::run(db, [&](QSqlDatabase& database) {
        QString error = holdLock(database, UserStatements::lockUsersForAdding(Dialect::engineOf(database)));
        QVariant found;
        if (error.isEmpty()) {
            error = queryFirstValue(database, UserStatements::nameTaken(name), &found);
        }
        if (error.isEmpty() && found.isValid()) {
            return Outcome::refusal(Outcome::NameTaken);
        }
        QVariant freeId;
        if (error.isEmpty()) {
            error = queryFirstValue(database, UserStatements::smallestFreeId(), &freeId);
        }
        return Outcome::fromError(
            error.isEmpty() ? execStatement(database, UserStatements::insertUser(freeId.toLongLong(), name, role, code))
                            : error);
    });
}

Outcome modifyUser(const QSqlDatabase& db,
                   qint64 id,
                   const QString& name,
                   const QString& role,
                   const std::optional<QString>& code)
{
    return BookTransaction::run(db, [&](QSqlDatabase& database) {
        return Outcome::fromError(execStatement(database,
                                                code ? UserStatements::updateUserAndCode(id, name, role, *code)
                                                     : UserStatements::updateUser(id, name, role)));
    });
}

Outcome deleteUser(const QSqlDatabase& db, qint64 id)
{
    return BookTransaction::run(db, [&](QSqlDatabase& database) {
        return Outcome::fromError(execStatement(database, UserStatements::deleteUser(id)));
    });
}

Outcome changePassword(const QSqlDatabase& db, const QString& userName, const QString& code)
{
    return BookTransaction::run(db, [&](QSqlDatabase& database) {
        return Outcome::fromError(execStatement(database, UserStatements::updateCode(userName, code)));
    });
}
} // namespace UserOperations
