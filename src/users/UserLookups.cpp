/*
 * Answers the user dialogs' questions about the current book: whether a name is taken, whether a
 * password is right, and which roles exist. A failed read is shown through reportDatabaseError and
 * becomes a false return, and the out-parameters are then left as the caller set them.
 */
#include "users/UserLookups.h"

#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/ListStatements.h"
#include "state/AppState.h"
#include "users/PasswordCheck.h"

namespace UserLookups
{
bool readNameTaken(QWidget* parent, const QString& userName, bool* taken)
{
    BookConnection db;
    if (!openBookOrReport(parent, &db)) {
        return false;
    }
    QVariant found;
    const QString error = queryFirstValue(db.database(), UserStatements::nameTaken(userName), &found);
    if (!error.isEmpty()) {
        reportDatabaseError(parent, error);
        return false;
    }
    *taken = found.isValid();
    return true;
}

QString passwordNeeded()
{
    return QStringLiteral("服务器帐本的每个用户都必须有密码：服务器不接受空密码。");
}

bool checkPassword(QWidget* parent,
                   const QString& bookName,
                   const QString& userName,
                   const QString& password,
                   bool* right,
                   QString* role)
{
    QString found;
    QString error;
    const PasswordCheck::Result result = PasswordCheck::check(bookName, userName, password, &found, &error);
    // Only Failed counts as an error. A wrong password still returns true with *right false, so
    // callers can tell a refused password from a question that could not be answered.
    if (result == PasswordCheck::Result::Failed) {
        reportDatabaseError(parent, error);
        return false;
    }
    *right = result == PasswordCheck::Result::Right;
    // role defaults to null in the declaration, so it is written only when the caller asks for it.
    if (role) {
        *role = found;
    }
    return true;
}

QStringList roles()
{
    return {Role::Admin, Role::Normal, Role::Salesperson};
}
} // namespace UserLookups
