/*
 * Builds the contact query dialog from eight criterion combos, each starting on the all-entry. On
 * run it turns their values into a ContactQuery, stores the SQL built from it as the list SQL in
 * AppState, and has the main window show the contacts result. Group and name choices come from the
 * database. The sex combo has fixed choices, and the other five hold only the all-entry plus
 * whatever the user types.
 */
#include "queries/CQueryContactDlg.h"

#include "controls/CAutoCompleteCombo.h"
#include "db/ContactStatements.h"
#include "db/RecordStatements.h"
#include "state/AppState.h"

#include <QComboBox>

using namespace QueryCriteria;

CQueryContactDlg::CQueryContactDlg(LedgerWindow* mainWindow)
    : QueryDialogBase(mainWindow, QStringLiteral("查询联系人"))
{
    m_groupCombo = makeEditableCombo();
    addFieldRow(QStringLiteral("分      组："), m_groupCombo);
    m_nameCombo = new CAutoCompleteCombo(this);
    addFieldRow(QStringLiteral("姓      名："), m_nameCombo);
    m_sexCombo = new QComboBox(this);
    // The all-entry comes first, so index 0 stands for no sex chosen.
    m_sexCombo->addItems({AllEntry, QStringLiteral("男"), QStringLiteral("女")});
    addFieldRow(QStringLiteral("性      别："), m_sexCombo);
    m_companyCombo = makeEditableCombo();
    addFieldRow(QStringLiteral("所在单位："), m_companyCombo);
    m_mobileCombo = makeEditableCombo();
    addFieldRow(QStringLiteral("手      机："), m_mobileCombo);
    m_telephoneCombo = makeEditableCombo();
    addFieldRow(QStringLiteral("固定电话："), m_telephoneCombo);
    m_qqCombo = makeEditableCombo();
    addFieldRow(QStringLiteral("Q Q："), m_qqCombo);
    m_emailCombo = makeEditableCombo();
    addFieldRow(QStringLiteral("E_Mail："), m_emailCombo);
    finishLayout(QStringLiteral("选择查询方式"));

    // Groups and names in table order, after the all-entry.
    FillCriterionCombo(m_groupCombo, ContactStatements::groupEntries(), false);
    FillCriterionCombo(m_nameCombo, RecordStatements::contactNames(), false);
    // These combos get no stored choices: the all-entry is their only item, so any other value
    // must be typed.
    for (QComboBox* combo : {m_companyCombo, m_mobileCombo, m_telephoneCombo, m_qqCombo, m_emailCombo}) {
        combo->addItem(AllEntry);
    }
    for (QComboBox* combo : {m_groupCombo,
                             static_cast<QComboBox*>(m_nameCombo),
                             m_sexCombo,
                             m_companyCombo,
                             m_mobileCombo,
                             m_telephoneCombo,
                             m_qqCombo,
                             m_emailCombo}) {
        // Every combo starts on its first item, which is the all-entry in each.
        combo->setCurrentIndex(0);
    }
}

void CQueryContactDlg::RunQuery()
{
    ContactQuery query;
    query.group = criterionOf(m_groupCombo);
    query.name = criterionOf(m_nameCombo);
    query.sex = criterionOf(m_sexCombo);
    query.company = criterionOf(m_companyCombo);
    query.mobile = criterionOf(m_mobileCombo);
    query.telephone = criterionOf(m_telephoneCombo);
    query.qq = criterionOf(m_qqCombo);
    query.email = criterionOf(m_emailCombo);
    // The SQL is stored before ShowQueryResult is called, and the main window is then given the
    // contacts module.
    AppState::instance().m_strListSql = QueryStatements::contacts(query);
    m_main->ShowQueryResult(ModuleContacts);
}
