#include "queries/CQueryStockDlg.h"

#include "app/AppState.h"
#include "controls/CAutoCompleteCombo.h"
#include "db/RecordStatements.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

using namespace QueryCriteria;

CQueryStockDlg::CQueryStockDlg(CLedgerDlg* mainWindow)
    : QueryDialogBase(mainWindow, QStringLiteral("查询库存统计"))
{
    addDateRows(QStringLiteral("日      期："), true);
    m_productCombo = new CAutoCompleteCombo(this);
    addFieldRow(QStringLiteral("商品名称："), m_productCombo);
    // Lower bounds start at 0 and take no placeholder; the upper ones are open.
    std::tie(m_inLowEdit, m_inHighEdit) = addBoundRow(QStringLiteral("进货数量："), QStringLiteral("0"), Unlimited, {});
    std::tie(m_outLowEdit, m_outHighEdit) = addBoundRow(QStringLiteral("销售数量："), QStringLiteral("0"), Unlimited, {});
    std::tie(m_balanceLowEdit, m_balanceHighEdit)
        = addBoundRow(QStringLiteral("库存余量："), QStringLiteral("0"), Unlimited, {});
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
    finishLayout(QStringLiteral("查询方式"));

    FillCriterionCombo(m_productCombo, RecordStatements::productEntries(), true);
    FillCriterionCombo(m_userCombo, UserStatements::allUserNames(), true);
    FillCriterionCombo(m_buyPersonCombo, RecordStatements::contactNames(), true);
    FillCriterionCombo(m_salePersonCombo, RecordStatements::contactNames(), true);
    FillCriterionCombo(m_buyRemarkCombo, RecordStatements::remarkEntries(), false);
    FillCriterionCombo(m_saleRemarkCombo, RecordStatements::remarkEntries(), false);
    for (QComboBox* combo :
         {static_cast<QComboBox*>(m_productCombo), m_userCombo, m_buyPersonCombo, m_salePersonCombo, m_buyRemarkCombo,
          m_saleRemarkCombo}) {
        combo->setCurrentIndex(0);
    }
}

void CQueryStockDlg::RunQuery()
{
    StockQuery query;
    query.dated = dated();
    query.end = m_endDate->date();
    if (!readBounds(m_inLowEdit, m_inHighEdit, &query.inLow, &query.inHigh)
        || !readBounds(m_outLowEdit, m_outHighEdit, &query.outLow, &query.outHigh)
        || !readBounds(m_balanceLowEdit, m_balanceHighEdit, &query.balanceLow, &query.balanceHigh)) {
        return;
    }
    query.user = criterionOf(m_userCombo);
    query.buyPerson = criterionOf(m_buyPersonCombo);
    query.buyRemark = criterionOf(m_buyRemarkCombo);
    query.salePerson = criterionOf(m_salePersonCombo);
    query.saleRemark = criterionOf(m_saleRemarkCombo);
    query.name = productCriterionOf(m_productCombo);

    AppState& state = AppState::instance();
    state.m_bQueryDated = query.dated;
    m_main->m_stockList->m_strRangeStart = startText();
    m_main->m_stockList->m_strRangeEnd = endText();
    state.m_strQueryRange = rangeText();
    state.m_strListSql = QueryStatements::stock(query);
    m_main->FillStockList();
}
