/*
 * Builds the profit query dialog on TradeQueryDialog: an optional date range, a product, five
 * pairs of low and high bounds and the party rows. On run it reads every bound pair, fills a
 * ProfitQuery, and hands the SQL built from it to the main window for the profit module. If any
 * pair fails to read, RunQuery returns without querying.
 */
#include "queries/CQueryProfitDlg.h"
#include "state/AppState.h"

#include "controls/CAutoCompleteCombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

using namespace QueryCriteria;

CQueryProfitDlg::CQueryProfitDlg(LedgerWindow* mainWindow)
    : TradeQueryDialog(mainWindow, QStringLiteral("查询盈利情况"))
{
    addDateRows(QStringLiteral("日      期："), false);
    makeProductCombo();
    addFieldRow(QStringLiteral("商品名称："), m_productCombo, m_noDateCheck);
    // The four non-negative figures accept a decimal point besides digits and default to 0 below
    // and unlimited above.
    const QString decimals = QStringLiteral(".");
    std::tie(m_costLowEdit, m_costHighEdit)
        = addBoundRow(QStringLiteral("平均成本："), QStringLiteral("0"), Unlimited, decimals);
    std::tie(m_outLowEdit, m_outHighEdit)
        = addBoundRow(QStringLiteral("销售数量："), QStringLiteral("0"), Unlimited, decimals);
    std::tie(m_moneyLowEdit, m_moneyHighEdit)
        = addBoundRow(QStringLiteral("销售金额："), QStringLiteral("0"), Unlimited, decimals);
    std::tie(m_totalCostLowEdit, m_totalCostHighEdit)
        = addBoundRow(QStringLiteral("成本金额："), QStringLiteral("0"), Unlimited, decimals);
    // A profit can be negative, and the wheel steps it below zero too.
    std::tie(m_profitLowEdit, m_profitHighEdit)
        = addBoundRow(QStringLiteral("盈利金额："), Unlimited, Unlimited, QStringLiteral("-."), true);
    addPartyRows();
    finishLayout(QStringLiteral("查询方式"));

    // Runs after finishLayout, once every combo it fills exists.
    fillLists();
}

void CQueryProfitDlg::RunQuery()
{
    ProfitQuery query;
    query.dated = dated();
    query.start = m_startDate->date();
    query.end = m_endDate->date();
    // The || chain stops at the first pair that fails to read, leaving later pairs unread and the
    // dialog open.
    if (!readBounds(m_costLowEdit, m_costHighEdit, &query.costLow, &query.costHigh)
        || !readBounds(m_outLowEdit, m_outHighEdit, &query.outLow, &query.outHigh)
        || !readBounds(m_moneyLowEdit, m_moneyHighEdit, &query.moneyLow, &query.moneyHigh)
        || !readBounds(m_totalCostLowEdit, m_totalCostHighEdit, &query.totalCostLow, &query.totalCostHigh)
        || !readBounds(m_profitLowEdit, m_profitHighEdit, &query.profitLow, &query.profitHigh)) {
        return;
    }
    query.name = productCriterionOf(m_productCombo);
    query.user = criterionOf(m_userCombo);
    query.buyPerson = criterionOf(m_buyPersonCombo);
    query.salePerson = criterionOf(m_salePersonCombo);
    query.buyRemark = criterionOf(m_buyRemarkCombo);
    query.saleRemark = criterionOf(m_saleRemarkCombo);

    // The dated flag goes along with the SQL, so the hand-over knows whether the date range
    // applied.
    handOver(query.dated, ModuleProfit, QueryStatements::profit(query));
}
