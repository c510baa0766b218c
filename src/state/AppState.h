#pragma once

#include "db/ListQuery.h"

class BookConnection;

#include <QString>

enum ModuleKind {
    ModuleNone = 0,
    ModulePurchases = 1,
    ModuleSales = 2,
    ModuleStock = 3,
    ModuleProfit = 4,
    ModuleContacts = 5,
    ModuleChart = 6,
};

// State shared by every window of the program. One instance, used on the user-interface thread only.
class AppState
{
public:
    static AppState& instance();
    // Back to the values at program start (tests use it between cases).
    void reset();

    QString m_strBookName = QStringLiteral("mervalo");
    QString m_strWorkDir = QStringLiteral("null");
    QString m_strUserName;
    QString m_strRole;
    QString m_strPassword; // the stored code of the user (a hash, or empty for no password)
    ListQuery m_strListSql; // the statement behind the list on screen
    int m_nModule = ModuleNone;
    bool m_bQueryDated = false;
    QString m_strQueryRange;
    QString m_strSummaryRange;
    QString m_strSummaryProduct;
};

// The three roles, compared as exact text.
namespace Role
{
inline const QString Admin = QStringLiteral("管理员");
inline const QString Normal = QStringLiteral("普通用户");
inline const QString Salesperson = QStringLiteral("销售员");
} // namespace Role

// Opens a short-lived connection to the current book (AppState::m_strBookName).
bool OpenBookDatabase(BookConnection* connection);
