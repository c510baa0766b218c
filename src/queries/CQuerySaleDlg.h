#pragma once

#include "queries/CQueryRecordDlg.h"

// "查询销售记录": filters the sale list. Its number fields take digits and "-" (returns are negative).
class CQuerySaleDlg : public CQueryRecordDlg
{
public:
    explicit CQuerySaleDlg(LedgerWindow* mainWindow)
        : CQueryRecordDlg(mainWindow,
                          RecordTable::Sales,
                          QStringLiteral("查询销售记录"),
                          QStringLiteral("销售日期："),
                          QStringLiteral("-"))
    {
    }
};
