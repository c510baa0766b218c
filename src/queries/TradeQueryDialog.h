#pragma once

#include "queries/QueryDialogBase.h"

class CAutoCompleteCombo;
class CRecordListCtrl;

// What the stock and the profit query add to every query dialog: the product list and the five lists
// that pick which purchases and sales enter the sums (contacts and remarks of each side, the recording
// user).
class TradeQueryDialog : public QueryDialogBase
{
    Q_OBJECT
public:
    using QueryDialogBase::QueryDialogBase;

    CAutoCompleteCombo* m_productCombo = nullptr;
    QComboBox* m_buyPersonCombo = nullptr;
    QComboBox* m_salePersonCombo = nullptr;
    QComboBox* m_buyRemarkCombo = nullptr;
    QComboBox* m_saleRemarkCombo = nullptr;
    QComboBox* m_userCombo = nullptr;

protected:
    // The product list, made before the rows are laid out.
    void makeProductCombo();
    // The five rows 进货联系人 to 记录人.
    void addPartyRows();
    // Fills the six lists from the book, each starting on the all-entry.
    void fillLists();
    // Hands a query to the window and fills the list of `module` from it: whether it is dated, the range
    // texts of the list and of its 日期 column, and the statement behind the list.
    void handOver(bool dated, int module, const ListQuery& statement);
};
