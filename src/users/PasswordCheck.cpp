/*
 * Decides whether a password belongs to a user in one of two ways: for a book that uses user
 * logins the server decides, otherwise the password is matched against the hash stored in the
 * book. *role is cleared first; the book path sets it only on Right.
 */
#include "users/PasswordCheck.h"

#include "db/BookDatabase.h"
#include "db/EngineError.h"
#include "db/ListStatements.h"
#include "db/PasswordHash.h"
#include "db/ServerBook.h"

#include <QSqlError>
#include <QSqlQuery>

namespace PasswordCheck
{
Result check(const QString& bookName, const QString& userName, const QString& password, QString* role, QString* error)
{
    // Cleared first, so on Wrong or Failed from the book path the caller never sees a role left
    // from before.
    role->clear();
    // For such books the switch returns in each case and the book itself is never read.
    if (ServerBook::usesUserLogins(bookName)) {
        switch (ServerBook::checkLogin(bookName, userName, password, role, error)) {
        case ServerBook::LoginCheck::Accepted:
            return Result::Right;
        case ServerBook::LoginCheck::Refused:
            return Result::Wrong;
        case ServerBook::LoginCheck::Failed:
            return Result::Failed;
        }
    }
    BookConnection db;
    if (!db.open(bookName)) {
        *error = db.lastError();
        return Result::Failed;
    }
    QSqlQuery query;
    if (!runQuery(db.database(), UserStatements::userByName(userName), &query)) {
        *error = EngineError::describe(query.lastError());
        return Result::Failed;
    }
    // A missing user and a wrong password give the same result. Column 2 of the row is the stored
    // hash and column 1 the role.
    if (!query.next() || !PasswordHash::matches(query.value(2).toString(), password)) {
        return Result::Wrong;
    }
    *role = query.value(1).toString();
    return Result::Right;
}
} // namespace PasswordCheck
