#include "users/UserLookups.h"

#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/ListStatements.h"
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

bool readStoredCode(QWidget* parent, const QString& userName, QString* code, bool* found)
{
    BookConnection db;
    if (!openBookOrReport(parent, &db)) {
        return false;
    }
    QSqlQuery query;
    if (!runQuery(db.database(), UserStatements::userByName(userName), &query)) {
        reportDatabaseError(parent, query.lastError());
        return false;
    }
    *found = query.next();
    *code = *found ? query.value(2).toString() : QString();
    return true;
}

QStringList roles()
{
    return {Role::Admin, Role::Normal, Role::Salesperson};
}
} // namespace UserLookups
