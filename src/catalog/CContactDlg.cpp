/*
 * Adds or modifies one contact of the book. A contact is 11 strings in this order: group, name,
 * sex, company, mobile, telephone, QQ, email, address, other, remark. showEvent fills the groups
 * and, in modify mode, shows m_strValues once. SaveContact refuses a name another contact has,
 * copies the values into the main window's m_strSaved and writes through CatalogOperations. Modify
 * mode then accepts. Add mode appends and selects the new row, then clears the form for the next
 * contact.
 */
#include "catalog/CContactDlg.h"
#include "state/LedgerWindow.h"

#include "catalog/CTermsDlg.h"
#include "controls/CHoverButton.h"
#include "controls/FormLayout.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/ContactStatements.h"
#include "ledger/CatalogOperations.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

CContactDlg::CContactDlg(LedgerWindow* mainWindow, Mode mode)
    : QDialog(mainWindow->dialogParent())
    , m_main(mainWindow)
    , m_mode(mode)
{
    setWindowTitle(mode == AddMode ? QStringLiteral("添加联系人") : QStringLiteral("修改联系人"));
    m_groupCombo = new QComboBox(this);
    m_termsButton = new CHoverButton(QStringLiteral(">>"), this);
    m_termsButton->setFixedWidth(32);
    m_termsButton->setAutoDefault(false);
    m_nameEdit = new QLineEdit(this);
    m_sexCombo = new QComboBox(this);
    m_sexCombo->addItems({QStringLiteral("男"), QStringLiteral("女")});
    for (QLineEdit** edit : {&m_companyEdit,
                             &m_mobileEdit,
                             &m_telephoneEdit,
                             &m_qqEdit,
                             &m_emailEdit,
                             &m_addressEdit,
                             &m_otherEdit,
                             &m_remarkEdit}) {
        *edit = new QLineEdit(this);
    }
    m_saveButton = new CHoverButton(mode == AddMode ? QStringLiteral("添加(&A)") : QStringLiteral("修改(&M)"), this);
    m_exitButton = new CHoverButton(QStringLiteral("退出(&X)"), this);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(m_groupCombo, 1);
    groupRow->addWidget(m_termsButton);
    FormLayout::layOut(this,
                       {{QStringLiteral("分      组："), nullptr, groupRow},
                        {QStringLiteral("姓      名："), m_nameEdit},
                        {QStringLiteral("性      别："), m_sexCombo},
                        {QStringLiteral("所在单位："), m_companyEdit},
                        {QStringLiteral("手机："), m_mobileEdit},
                        {QStringLiteral("电话："), m_telephoneEdit},
                        {QStringLiteral("Q Q："), m_qqEdit},
                        {QStringLiteral("EMail："), m_emailEdit},
                        {QStringLiteral("通信地址："), m_addressEdit},
                        {QStringLiteral("其      他："), m_otherEdit},
                        {QStringLiteral("备      注："), m_remarkEdit}},
                       m_saveButton,
                       m_exitButton,
                       240);

    connect(m_termsButton, &QPushButton::clicked, this, &CContactDlg::OpenTerms);
    connect(m_saveButton, &QPushButton::clicked, this, &CContactDlg::SaveContact);
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The order matches the position table in showValues: name first, then company through remark.
QList<QLineEdit*> CContactDlg::textEdits() const
{
    return {m_nameEdit,
            m_companyEdit,
            m_mobileEdit,
            m_telephoneEdit,
            m_qqEdit,
            m_emailEdit,
            m_addressEdit,
            m_otherEdit,
            m_remarkEdit};
}

void CContactDlg::fillGroups()
{
    m_groupCombo->clear();
    QStringList groups;
    if (readTextsOrReport(this, ContactStatements::groupEntries(), &groups)) {
        m_groupCombo->addItems(groups);
    }
}

void CContactDlg::showEvent(QShowEvent* event)
{
    // Only the first showing fills the form, so showing the dialog again keeps what the user
    // typed.
    if (!m_bInitialised) {
        m_bInitialised = true;
        fillGroups();
        m_groupCombo->setCurrentIndex(m_groupCombo->count() > 0 ? 0 : -1);
        m_sexCombo->setCurrentIndex(0);
        // Modify mode needs exactly 11 values; any other count leaves the fields blank.
        if (m_mode == ModifyMode && m_strValues.size() == 11) {
            showValues();
        }
        m_nameEdit->setFocus();
    }
    QDialog::showEvent(event);
}

void CContactDlg::showValues()
{
    const QString group = m_strValues.at(0);
    // A group deleted from the catalogue is still shown, and saved again, as the contact has it.
    int index = m_groupCombo->findText(group, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        m_groupCombo->addItem(group);
        index = m_groupCombo->count() - 1;
    }
    m_groupCombo->setCurrentIndex(index);
    const int sex = m_sexCombo->findText(m_strValues.at(2), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A sex that is not offered falls back to the first entry, 男.
    m_sexCombo->setCurrentIndex(sex >= 0 ? sex : 0);
    // Maps each edit to its value position. For example, edits[0] (name) takes value 1 and
    // edits[1] (company) takes value 3. Positions 0 (group) and 2 (sex) are skipped because the
    // combos handle them.
    const int texts[] = {1, 3, 4, 5, 6, 7, 8, 9, 10};
    const QList<QLineEdit*> edits = textEdits();
    for (int i = 0; i < edits.size(); ++i) {
        edits.at(i)->setText(m_strValues.at(texts[i]));
    }
}

QStringList CContactDlg::values() const
{
    return {m_groupCombo->currentText(),
            m_nameEdit->text(),
            m_sexCombo->currentText(),
            m_companyEdit->text(),
            m_mobileEdit->text(),
            m_telephoneEdit->text(),
            m_qqEdit->text(),
            m_emailEdit->text(),
            m_addressEdit->text(),
            m_otherEdit->text(),
            m_remarkEdit->text()};
}

void CContactDlg::OpenTerms()
{
    CTermsDlg terms(this);
    terms.exec();
    fillGroups();
    // The groups are read again after the terms dialog, and no group is left chosen, so the user
    // must pick one again.
    m_groupCombo->setCurrentIndex(-1);
}

void CContactDlg::SaveContact()
{
    const QStringList contact = values();
    const QString name = contact.at(1);
    if (name.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("姓名一项不能为空!"));
        return;
    }
    {
        BookConnection db;
        if (!openBookOrReport(this, &db)) {
            return;
        }
        QSqlQuery query;
        if (!runQuery(db.database(), ContactStatements::byName(name), &query)) {
            reportDatabaseError(this, query.lastError());
            return;
        }
        // A match with another contact is refused. In add mode any match counts; in modify mode
        // only a match with a different id, so keeping one's own name passes. Only the first row
        // found is examined.
        if (query.next() && (m_mode == AddMode || query.value(0).toLongLong() != m_nContactId)) {
            MessageBox::warning(this, QStringLiteral("此联系人已存在!"));
            return;
        }
    }
    for (int i = 0; i < contact.size(); ++i) {
        // Shifted by one: value i goes to slot i+1, so the group goes to slot 1 and the name to
        // slot 2. Slot 0 is left untouched.
        m_main->m_strSaved[i + 1] = contact.at(i);
    }
    // The write uses a second connection because the first ended with its block. The write can
    // also refuse with NameTaken, which catches a name taken between the check and the write.
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    const CatalogOutcome outcome
        = m_mode == AddMode ? CatalogOperations::addContact(db.database(), contact)
                            : CatalogOperations::modifyContact(db.database(), m_nContactId, m_strValues, contact);
    db.close();
    if (outcome.refused(Outcome::ChangedMeanwhile)) {
        // If the contact no longer exists the dialog closes. Otherwise its current content
        // replaces m_strValues and is shown, so the user can redo the change.
        if (!outcome.stillThere) {
            MessageBox::warning(this, outcome.change + QStringLiteral("\n\n修改没有保存。"));
            reject();
            return;
        }
        MessageBox::warning(
            this,
            outcome.change + QStringLiteral("\n\n修改没有保存。窗口中现在是此联系人的当前内容，请核对后重新修改。"));
        m_strValues = outcome.current;
        showValues();
        return;
    }
    if (outcome.refused(Outcome::NameTaken)) {
        MessageBox::warning(this, QStringLiteral("此联系人已存在!"));
        return;
    }
    if (reportIfFailed(this, outcome)) {
        return;
    }
    if (m_mode == ModifyMode) {
        accept();
        return;
    }
    // The new row is appended and selected as the last row. Only the text fields are cleared;
    // group and sex keep their values for the next entry.
    m_main->AppendSavedRecord(outcome.newId);
    m_main->SelectListRow(m_main->RecordRowCount() - 1);
    for (QLineEdit* edit : textEdits()) {
        edit->clear();
    }
    m_nameEdit->setFocus();
}
