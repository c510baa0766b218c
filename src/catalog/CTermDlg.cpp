/*
 * Adds or changes one catalogue entry of a category (products, contact groups or remarks) through
 * CatalogOperations. A product is stored as one text, "code--name", or just the name when the code
 * is empty. SaveTerm builds that text, checks that it splits back into the same parts, checks for
 * a duplicate, then adds or modifies. showEvent fills the fields once from the m_strOld members,
 * which the caller sets before showing the dialog. With an owner list, the dialog stays open after
 * an add for the next entry; without one, it closes accepted with the new entry left in
 * m_strOldText.
 */
#include "catalog/CTermDlg.h"

#include "catalog/CTermsDlg.h"
#include "config/GbkText.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/CSortListCtrl.h"
#include "controls/FormLayout.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/RecordStatements.h"
#include "db/StoredRecord.h"
#include "ledger/CatalogOperations.h"

#include <QLineEdit>

using TermStatements::Category;

namespace
{
// Rows follow Category and columns follow Mode, so both enums must keep the table's order; for
// example, remarks in modify mode reads titles[2][1].
QString titleOf(Category category, CTermDlg::Mode mode)
{
    static const char* const titles[3][2]
        = {{"添加商品名称", "修改商品名称"}, {"添加通讯录分组", "修改通讯录分组"}, {"添加备注", "修改备注"}};
    return QString::fromUtf8(titles[category][mode]);
}
} // namespace

CTermDlg::CTermDlg(CTermsDlg* owner, Category category, Mode mode)
    : CTermDlg(owner, owner, category, mode)
{
}

// Has no owner, so the duplicate check goes to the database and the dialog closes after one add.
// The texts are set after the delegated constructor has built the edits.
CTermDlg::CTermDlg(QWidget* parent, const QString& productCode, const QString& productName)
    : CTermDlg(parent, nullptr, TermStatements::Products, AddMode)
{
    m_codeEdit->setText(productCode);
    m_contentEdit->setText(productName);
}

CTermDlg::CTermDlg(QWidget* parent, CTermsDlg* owner, Category category, Mode mode)
    : QDialog(parent)
    , m_owner(owner)
    , m_category(category)
    , m_mode(mode)
{
    setWindowTitle(titleOf(category, mode));
    m_codeEdit = new QLineEdit(this);
    m_contentEdit = new QLineEdit(this);
    m_buyPriceEdit = new QLineEdit(this);
    m_salePriceEdit = new QLineEdit(this);
    m_contactCombo = new CAutoCompleteCombo(this);
    m_saveButton = new CHoverButton(mode == AddMode ? QStringLiteral("添加(&A)") : QStringLiteral("修改(&M)"), this);
    m_exitButton = new CHoverButton(QStringLiteral("退出(&X)"), this);
    FormLayout::layOut(this,
                       {{QStringLiteral("代码："), m_codeEdit},
                        {QStringLiteral("内容："), m_contentEdit},
                        {QStringLiteral("进价："), m_buyPriceEdit},
                        {QStringLiteral("售价："), m_salePriceEdit},
                        {QStringLiteral("联系人："), m_contactCombo}},
                       m_saveButton,
                       m_exitButton,
                       200);

    // Code, prices and contact belong to products only.
    for (QWidget* field :
         std::initializer_list<QWidget*>{m_codeEdit, m_buyPriceEdit, m_salePriceEdit, m_contactCombo}) {
        field->setEnabled(isProduct());
    }
    connect(m_saveButton, &QPushButton::clicked, this, &CTermDlg::SaveTerm);
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

void CTermDlg::showEvent(QShowEvent* event)
{
    // Filled only on the first show, because the caller sets the m_strOld members after
    // construction; a later show must not overwrite what the user typed.
    if (!m_bInitialised) {
        m_bInitialised = true;
        if (m_mode == ModifyMode) {
            if (isProduct()) {
                // For "A12--Tea", `at` is 3 and the code is "A12"; a text without "--" gets an
                // empty code.
                const qsizetype at = m_strOldText.indexOf(QStringLiteral("--"));
                m_codeEdit->setText(at < 0 ? QString() : m_strOldText.left(at));
                m_contentEdit->setText(stripProductCode(m_strOldText));
                m_buyPriceEdit->setText(m_strOldBuyPrice);
                m_salePriceEdit->setText(m_strOldSalePrice);
            } else {
                m_contentEdit->setText(m_strOldText);
            }
        }
        if (isProduct()) {
            QStringList contacts;
            if (readTextsOrReport(this, RecordStatements::contactNames(), &contacts)) {
                GbkText::sortForList(&contacts);
                m_contactCombo->addItems(contacts);
            }
            // Picks no list item, then shows the old contact as plain text, even when that name is
            // not in the list.
            m_contactCombo->setCurrentIndex(-1);
            m_contactCombo->setEditText(m_strOldContact);
        }
        m_contentEdit->setFocus();
    }
    QDialog::showEvent(event);
}

void CTermDlg::reloadOwner()
{
    if (m_owner) {
        m_owner->ReloadList();
    }
}

bool CTermDlg::alreadyExists(const QString& entry, const QString& name)
{
    bool exists = false;
    if (isProduct()) {
        // Another entry naming the same product, with or without a code, would be a second catalogue
        // entry for one product; a product keeps its own entry when its code, prices or contact change.
        BookConnection db;
        QVariant found;
        if (!openBookOrReport(this, &db)) {
            // Returning true when the book cannot be used stops SaveTerm, just as a duplicate
            // would.
            return true;
        }
        const QString error
            = queryFirstValue(db.database(),
                              TermStatements::otherEntryNaming(name, m_mode == ModifyMode ? m_strOldText : QString()),
                              &found);
        if (!error.isEmpty()) {
            reportDatabaseError(this, error);
            return true;
        }
        exists = found.isValid();
    } else {
        // Only the product constructor passes no owner, and it always takes the product path, so
        // m_owner is set here. A modify with an unchanged entry has already closed, so a match
        // here is another row.
        const CSortListCtrl* list = m_owner->m_nameList;
        for (int row = 0; row < list->GetItemCount() && !exists; ++row) {
            exists = list->GetItemText(row, 1) == entry;
        }
    }
    if (exists) {
        MessageBox::warning(this, QStringLiteral("此项已存在!"));
        if (m_mode == AddMode) {
            m_contentEdit->setFocus();
        }
    }
    return exists;
}

void CTermDlg::SaveTerm()
{
    const QString content = m_contentEdit->text();
    if (content.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("名词不能为空!"));
        return;
    }
    const QString code = isProduct() ? m_codeEdit->text() : QString();
    // For code "A12" and content "Tea", entry is "A12--Tea"; for an empty code, entry is just
    // "Tea".
    const QString entry = code.isEmpty() ? content : QStringLiteral("%1--%2").arg(code, content);
    if (m_mode == ModifyMode) {
        const bool unchanged
            = entry == m_strOldText
              && (!isProduct()
                  || (m_buyPriceEdit->text() == m_strOldBuyPrice && m_salePriceEdit->text() == m_strOldSalePrice
                      && m_contactCombo->currentText() == m_strOldContact));
        // Closes rejected without touching the database, so the owner does not reload.
        if (unchanged) {
            reject();
            return;
        }
    }
    // The stored text splits at its first "--" into code and name: a "--" inside either (or a code ending
    // in "-") would split it in the wrong place (prices shown empty, a purchase saved under part of the name).
    const QString separator = QStringLiteral("--");
    // For code "A-" and content "Tea", entry is "A---Tea": its first "--" is at 1, not 2, so the
    // entry is refused.
    const bool splitsBack = !code.contains(separator) && !content.contains(separator)
                            && (code.isEmpty() || entry.indexOf(separator) == code.size());
    if (isProduct() && !splitsBack) {
        MessageBox::warning(
            this, QStringLiteral("商品的代码和内容里都不能有“--”：它用来分开代码和商品名称。\n请换一种写法。"));
        (content.contains(separator) ? m_contentEdit : m_codeEdit)->setFocus();
        return;
    }
    if (alreadyExists(entry, content)) {
        return;
    }
    // Entries that are not products carry empty prices and contact.
    const CatalogOperations::Entry written{entry,
                                           content,
                                           isProduct() ? m_buyPriceEdit->text() : QString(),
                                           isProduct() ? m_salePriceEdit->text() : QString(),
                                           isProduct() ? m_contactCombo->currentText() : QString()};
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    const CatalogOutcome outcome
        = m_mode == AddMode
              ? CatalogOperations::addEntry(db.database(), m_category, written)
              : CatalogOperations::modifyEntry(db.database(),
                                               m_category,
                                               {m_strOldText, m_strOldBuyPrice, m_strOldSalePrice, m_strOldContact},
                                               written);
    db.close();
    if (outcome.refused(Outcome::ChangedMeanwhile)) {
        reloadOwner();
        if (!outcome.stillThere) {
            MessageBox::warning(this, outcome.change + QStringLiteral("\n\n修改没有保存。"));
            reject();
            return;
        }
        MessageBox::warning(
            this, outcome.change + QStringLiteral("\n\n修改没有保存。窗口中现在是此项的当前内容，请核对后重新修改。"));
        // The stored values become the new baseline, so the next save compares against them; the
        // entry text is kept.
        m_strOldBuyPrice = outcome.current.at(1);
        m_strOldSalePrice = outcome.current.at(2);
        m_strOldContact = outcome.current.at(3);
        m_buyPriceEdit->setText(m_strOldBuyPrice);
        m_salePriceEdit->setText(m_strOldSalePrice);
        m_contactCombo->setEditText(m_strOldContact);
        return;
    }
    if (outcome.refused(Outcome::NameTaken)) {
        MessageBox::warning(this, QStringLiteral("此项已存在!"));
        reloadOwner();
        return;
    }
    if (reportIfFailed(this, outcome)) {
        return;
    }
    if (!m_owner) {
        // Hands the added entry back to the caller.
        m_strOldText = entry;
    }
    if (m_mode == ModifyMode || !m_owner) {
        accept();
        return;
    }
    // Added: the new entry is the selected last row behind the dialog, which stays for the next one.
    m_owner->ReloadList();
    m_owner->SelectRow(m_owner->visibleList()->GetItemCount() - 1);
    // Only the content is cleared; the code, prices and contact stay for the next product.
    m_contentEdit->clear();
    m_contentEdit->setFocus();
}
