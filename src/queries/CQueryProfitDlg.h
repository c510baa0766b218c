#pragma once

#include "queries/TradeQueryDialog.h"

// "查询盈利情况": the profit per product over the purchases and sales the criteria admit, the sales
// optionally limited to a date range, keeping the products whose figures lie in the given ranges.
class CQueryProfitDlg : public TradeQueryDialog
{
    Q_OBJECT
public:
    explicit CQueryProfitDlg(LedgerWindow* mainWindow);

    void RunQuery() override;

    QLineEdit* m_costLowEdit = nullptr;
    QLineEdit* m_costHighEdit = nullptr;
    QLineEdit* m_outLowEdit = nullptr;
    QLineEdit* m_outHighEdit = nullptr;
    QLineEdit* m_moneyLowEdit = nullptr;
    QLineEdit* m_moneyHighEdit = nullptr;
    QLineEdit* m_totalCostLowEdit = nullptr;
    QLineEdit* m_totalCostHighEdit = nullptr;
    QLineEdit* m_profitLowEdit = nullptr;
    QLineEdit* m_profitHighEdit = nullptr;
};
