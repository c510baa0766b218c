#include "users/UserLookups.h"

#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/ListStatements.h"
#include "db/PasswordHash.h"
#include "db/ServerBook.h"
#include "state/AppState.h"

#include <QSqlError>
#include <QSqlQuery>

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
    if (ServerBook::usesUserLogins(bookName)) {
        QString error;
        switch (ServerBook::checkLogin(bookName, userName, password, &found, &error)) {
        case ServerBook::LoginCheck::Accepted:
            *right = true;
            break;
        case ServerBook::LoginCheck::Refused:
            *right = false;
            break;
        case ServerBook::LoginCheck::Failed:
            reportDatabaseError(parent, error);
            return false;
        }
    } else {
        BookConnection db;
        if (!openBookOrReport(parent, &db, bookName)) {
            return false;
        }
        QSqlQuery query;
        if (!runQuery(db.database(), UserStatements::userByName(userName), &query)) {
            reportDatabaseError(parent, query.lastError());
            return false;
        }
        *right = query.next() && PasswordHash::matches(query.value(2).toString(), password);
        found = *right ? query.value(1).toString() : QString();
    }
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
