/*
 * Declares the contact query dialog, whose eight public combo members are created by the
 * constructor and read by RunQuery.
 */
#pragma once

#include "queries/QueryDialogBase.h"

class CAutoCompleteCombo;

// "查询联系人": filters the address book by text criteria only.
class CQueryContactDlg : public QueryDialogBase
{
    Q_OBJECT
public:
    explicit CQueryContactDlg(LedgerWindow* mainWindow);

    void RunQuery() override;

    QComboBox* m_groupCombo = nullptr;
    CAutoCompleteCombo* m_nameCombo = nullptr;
    QComboBox* m_sexCombo = nullptr;
    QComboBox* m_companyCombo = nullptr;
    QComboBox* m_mobileCombo = nullptr;
    QComboBox* m_telephoneCombo = nullptr;
    QComboBox* m_qqCombo = nullptr;
    QComboBox* m_emailCombo = nullptr;
};
