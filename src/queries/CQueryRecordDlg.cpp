/*
 * Builds the purchase and sales query dialog; the subclass chooses its table, caption, date label
 * and the extra characters allowed in its number fields. On run it reads the bounds and turns each
 * field into a criterion under the chosen match mode. It then stores the SQL and a summary of the
 * range and product in AppState, and shows the result in its table's module.
 */
#include "queries/CQueryRecordDlg.h"

#include "controls/CAutoCompleteCombo.h"
#include "db/RecordStatements.h"
#include "state/AppState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

using namespace QueryCriteria;

CQueryRecordDlg::CQueryRecordDlg(LedgerWindow* mainWindow,
                                 RecordTable table,
                                 const QString& caption,
                                 const QString& dateLabel,
                                 const QString& extraChars)
    : QueryDialogBase(mainWindow, caption)
    , m_table(table)
{
    addDateRows(dateLabel, true);
    m_productCombo = new CAutoCompleteCombo(this);
    addFieldRow(QStringLiteral("商品名称："), m_productCombo);
    std::tie(m_numberLowEdit, m_numberHighEdit)
        = addBoundRow(QStringLiteral("数      量："), Unlimited, Unlimited, extraChars);
    std::tie(m_moneyLowEdit, m_moneyHighEdit)
        = addBoundRow(QStringLiteral("总  金 额："), Unlimited, Unlimited, extraChars);
    m_paidCombo = new QComboBox(this);
    // The all-entry first, then the two paid states, so index 0 means no paid filter.
    m_paidCombo->addItems({AllEntry, QStringLiteral("已付"), QStringLiteral("未付")});
    addFieldRow(QStringLiteral("是否已付："), m_paidCombo);
    m_personCombo = new CAutoCompleteCombo(this);
    addFieldRow(QStringLiteral("联  系 人："), m_personCombo);
    m_remarkCombo = new CAutoCompleteCombo(this);
    addFieldRow(QStringLiteral("备      注："), m_remarkCombo);
    m_userCombo = new CAutoCompleteCombo(this);
    addFieldRow(QStringLiteral("记  录 人："), m_userCombo);
    finishLayout(QStringLiteral("选择查询方式"));

    FillCriterionCombo(m_productCombo, RecordStatements::productEntries(), true);
    FillCriterionCombo(m_remarkCombo, RecordStatements::remarkEntries(), false);
    FillCriterionCombo(m_userCombo, UserStatements::allUserNames(), true);
    FillCriterionCombo(m_personCombo, RecordStatements::contactNames(), true);
    // Sets the edit text directly, so each autocomplete combo starts out showing the all-entry.
    for (CAutoCompleteCombo* combo : {m_productCombo, m_remarkCombo, m_userCombo, m_personCombo}) {
        combo->setEditText(AllEntry);
    }
}

void CQueryRecordDlg::RunQuery()
{
    RecordQuery query;
    query.table = m_table;
    query.dated = dated();
    query.start = m_startDate->date();
    query.end = m_endDate->date();
    // Stops at the first bound pair that fails to read and leaves the dialog open without
    // querying.
    if (!readBounds(m_numberLowEdit, m_numberHighEdit, &query.numberLow, &query.numberHigh)
        || !readBounds(m_moneyLowEdit, m_moneyHighEdit, &query.moneyLow, &query.moneyHigh)) {
        return;
    }
    query.name = productCriterionOf(m_productCombo);
    // Index 0 and no selection (-1) both give the literal all-entry. Choosing 未付 at index 2 passes
    // 未付 to FormatCriterion.
    query.paid = FormatCriterion(matchMode(), m_paidCombo->currentIndex() <= 0 ? AllEntry : m_paidCombo->currentText());
    query.person = criterionOf(m_personCombo);
    query.remark = criterionOf(m_remarkCombo);
    query.user = criterionOf(m_userCombo);

    AppState& state = AppState::instance();
    state.m_strListSql = QueryStatements::records(query);
    // A dated query gives the start text, 至 and the end text; an undated one gives 所有记录.
    state.m_strSummaryRange = query.dated ? startText() + QStringLiteral("至") + endText() : QStringLiteral("所有记录");
    // This is the combo's raw text, possibly the all-entry itself, not the criterion built from
    // it.
    state.m_strSummaryProduct = m_productCombo->currentText();
    // Any table other than Purchases shows its result in the sales module.
    m_main->ShowQueryResult(m_table == RecordTable::Purchases ? ModulePurchases : ModuleSales);
}
