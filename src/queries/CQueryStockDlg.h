#pragma once

#include "queries/TradeQueryDialog.h"

// "查询库存统计": the stock as it stood at the end of a day, over the purchases and sales the criteria
// admit, keeping the products whose quantities lie in the given ranges.
class CQueryStockDlg : public TradeQueryDialog
{
    Q_OBJECT
public:
    explicit CQueryStockDlg(LedgerWindow* mainWindow);

    void RunQuery() override;

    QLineEdit* m_inLowEdit = nullptr;
    QLineEdit* m_inHighEdit = nullptr;
    QLineEdit* m_outLowEdit = nullptr;
    QLineEdit* m_outHighEdit = nullptr;
    QLineEdit* m_balanceLowEdit = nullptr;
    QLineEdit* m_balanceHighEdit = nullptr;
};
