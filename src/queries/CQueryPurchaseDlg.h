#pragma once

#include "queries/CQueryRecordDlg.h"

// "查询进货记录": filters the purchase list. Its number fields take digits only.
class CQueryPurchaseDlg : public CQueryRecordDlg
{
public:
    explicit CQueryPurchaseDlg(LedgerWindow* mainWindow)
        : CQueryRecordDlg(mainWindow,
                          RecordTable::Purchases,
                          QStringLiteral("查询进货记录"),
                          QStringLiteral("进货日期："),
                          QString())
    {
    }
};
