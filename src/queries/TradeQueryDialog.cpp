/*
 * Helpers that the stock and profit dialogs call in order. makeProductCombo runs before the
 * product row is added, addPartyRows lays out the five party rows, and fillLists runs once all six
 * combos exist. handOver is called from RunQuery to store the query in AppState and show its
 * result in the main window.
 */
#include "queries/TradeQueryDialog.h"
#include "state/LedgerWindow.h"

#include "controls/CAutoCompleteCombo.h"
#include "db/RecordStatements.h"
#include "state/AppState.h"

void TradeQueryDialog::makeProductCombo()
{
    // The combo is created with the dialog as parent; addFieldRow later moves it into the criteria
    // box.
    m_productCombo = new CAutoCompleteCombo(this);
}

void TradeQueryDialog::addPartyRows()
{
    m_buyPersonCombo = makeEditableCombo();
    addFieldRow(QStringLiteral("进货联系人："), m_buyPersonCombo);
    m_salePersonCombo = makeEditableCombo();
    addFieldRow(QStringLiteral("销售联系人："), m_salePersonCombo);
    m_buyRemarkCombo = makeEditableCombo();
    addFieldRow(QStringLiteral("进货备注："), m_buyRemarkCombo);
    m_saleRemarkCombo = makeEditableCombo();
    addFieldRow(QStringLiteral("销售备注："), m_saleRemarkCombo);
    m_userCombo = makeEditableCombo();
    addFieldRow(QStringLiteral("记  录 人："), m_userCombo);
}

void TradeQueryDialog::fillLists()
{
    // The product, user and contact lists are sorted, while the remark lists keep the order the
    // query returns.
    FillCriterionCombo(m_productCombo, RecordStatements::productEntries(), true);
    FillCriterionCombo(m_userCombo, UserStatements::allUserNames(), true);
    FillCriterionCombo(m_buyPersonCombo, RecordStatements::contactNames(), true);
    FillCriterionCombo(m_salePersonCombo, RecordStatements::contactNames(), true);
    FillCriterionCombo(m_buyRemarkCombo, RecordStatements::remarkEntries(), false);
    FillCriterionCombo(m_saleRemarkCombo, RecordStatements::remarkEntries(), false);
    // The cast gives the initializer list a single element type.
    for (QComboBox* combo : {static_cast<QComboBox*>(m_productCombo),
                             m_userCombo,
                             m_buyPersonCombo,
                             m_salePersonCombo,
                             m_buyRemarkCombo,
                             m_saleRemarkCombo}) {
        // Index 0 is the all-entry added by FillCriterionCombo, so every filter starts
        // unrestricted.
        combo->setCurrentIndex(0);
    }
}

void TradeQueryDialog::handOver(bool dated, int module, const ListQuery& statement)
{
    AppState& state = AppState::instance();
    // AppState is written before the window is told. CDetailListPage::Fill later reads
    // m_bQueryDated from here.
    state.m_bQueryDated = dated;
    state.m_strQueryRange = rangeText();
    state.m_strListSql = statement;
    // The range texts come from the pickers even when the query is undated.
    m_main->ShowQueryResult(module, startText(), endText());
}
