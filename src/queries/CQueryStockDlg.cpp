/*
 * Builds and runs the stock-statistics query. The constructor lays out the date range, the product
 * list, three pairs of quantity bounds and the five party lists, then fills the lists from the
 * book. RunQuery reads every field into a StockQuery, stops at the first bound that is not a
 * number, and hands the built statement to the main window as the stock module's list.
 */
#include "queries/CQueryStockDlg.h"
#include "state/AppState.h"

#include "controls/CAutoCompleteCombo.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

using namespace QueryCriteria;

CQueryStockDlg::CQueryStockDlg(LedgerWindow* mainWindow)
    : TradeQueryDialog(mainWindow, QStringLiteral("查询库存统计"))
{
    // Passing true puts the 不指定日期 box on a row of its own under the two pickers.
    addDateRows(QStringLiteral("日      期："), true);
    makeProductCombo();
    addFieldRow(QStringLiteral("商品名称："), m_productCombo);
    // Lower bounds start at 0 and take no placeholder; the upper ones are open.
    std::tie(m_inLowEdit, m_inHighEdit) = addBoundRow(QStringLiteral("进货数量："), QStringLiteral("0"), Unlimited, {});
    std::tie(m_outLowEdit, m_outHighEdit)
        = addBoundRow(QStringLiteral("销售数量："), QStringLiteral("0"), Unlimited, {});
    std::tie(m_balanceLowEdit, m_balanceHighEdit)
        = addBoundRow(QStringLiteral("库存余量："), QStringLiteral("0"), Unlimited, {});
    addPartyRows();
    finishLayout(QStringLiteral("查询方式"));

    // This must come last: fillLists fills m_productCombo and the party combos, which exist only
    // after makeProductCombo and addPartyRows.
    fillLists();
}

void CQueryStockDlg::RunQuery()
{
    StockQuery query;
    query.dated = dated();
    query.end = m_endDate->date();
    // The pairs are read in order (in, out, balance). Because || stops at the first failure, only
    // the first bad field gets a message and focus, and nothing is handed over.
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
    // A salesperson sees no stock amounts: his query reads no purchase money.
    query.withAmounts = AppState::instance().m_strRole != Role::Salesperson;

    handOver(query.dated, ModuleStock, QueryStatements::stock(query));
}
