#pragma once

#include "db/ListStatements.h"
#include "queries/QueryDialogBase.h"

class CAutoCompleteCombo;

// The purchase and the sale query: the same fields and rules over BUY_IN or SALE_OUT, with the date
// label and the characters the number fields accept as the only other differences.
class CQueryRecordDlg : public QueryDialogBase
{
    Q_OBJECT
public:
    CQueryRecordDlg(LedgerWindow* mainWindow,
                    RecordTable table,
                    const QString& caption,
                    const QString& dateLabel,
                    const QString& extraChars);

    void RunQuery() override;

    CAutoCompleteCombo* m_productCombo = nullptr;
    QLineEdit* m_numberLowEdit = nullptr;
    QLineEdit* m_numberHighEdit = nullptr;
    QLineEdit* m_moneyLowEdit = nullptr;
    QLineEdit* m_moneyHighEdit = nullptr;
    QComboBox* m_paidCombo = nullptr;
    CAutoCompleteCombo* m_personCombo = nullptr;
    CAutoCompleteCombo* m_remarkCombo = nullptr;
    CAutoCompleteCombo* m_userCombo = nullptr;

private:
    RecordTable m_table;
};
