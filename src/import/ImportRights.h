#pragma once

#include "ledger/ImportOperations.h"
#include "state/AppState.h"

#include <QList>

// What each role may import, as the program lets it write each list: the catalogue only an administrator
// (设置常用名词), contacts and purchases the administrator and the normal user, sales every role. Only an
// administrator changes what the book has (a normal user may add but not change) or keeps another
// user's name as a record's 记录人.
namespace ImportRights
{
inline QList<ImportBatch::Kind> kindsFor(const QString& role)
{
    if (role == Role::Admin) {
        return {ImportBatch::Products, ImportBatch::Contacts, ImportBatch::Purchases, ImportBatch::Sales};
    }
    if (role == Role::Normal) {
        return {ImportBatch::Contacts, ImportBatch::Purchases, ImportBatch::Sales};
    }
    return {ImportBatch::Sales};
}

inline bool mayUpdate(const QString& role)
{
    return role == Role::Admin;
}

inline bool mayKeepRecordUser(const QString& role)
{
    return role == Role::Admin;
}
} // namespace ImportRights
