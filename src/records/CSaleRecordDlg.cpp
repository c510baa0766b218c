/*
 * The sale dialog fills its lists on first show, selects the stored product in modify mode, and
 * disables the terms button for the salesperson role. Choosing a product offers its remembered
 * sale price and recomputes the total; typing a known product sets the price field, whose change
 * handler recomputes it. Saving checks the name and ranges, then adds or modifies a sale on one
 * connection. A product never purchased is refused before anything is handed to the main window,
 * and a stock shortfall is refused after. Since exchangesName is true, UpdateData moves the name
 * both ways.
 */
#include "records/CSaleRecordDlg.h"

#include "config/Numbers.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "ledger/RecordOperations.h"
#include "state/AppState.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

CSaleRecordDlg::CSaleRecordDlg(LedgerWindow* mainWindow)
    : RecordDialogBase(mainWindow, RecordTable::Sales)
{
    setWindowTitle(QStringLiteral("添加销售记录"));
    m_dateLabel->setText(QStringLiteral("销售日期："));
}

void CSaleRecordDlg::OnInitDialog()
{
    fillProductList();
    fillContactList();
    fillRemarkList();
    if (m_nMode == ModifyMode) {
        setWindowTitle(QStringLiteral("修改销售记录"));
        m_saveButton->setText(QStringLiteral("修改(&M)"));
        selectProductEntry();
    }
    // The role is compared as exact text.
    if (AppState::instance().m_strRole == Role::Salesperson) {
        m_termsButton->setEnabled(false);
    }
    RecordDialogBase::OnInitDialog();
}

void CSaleRecordDlg::onProductChosen(int index)
{
    UpdateData(true);
    const QString entry = m_nameCombo->itemText(index);
    QStringList prices;
    // Column 2 is the sale price; empty when the product has no remembered row.
    m_strPrice = rememberedPrices(StripProductCode(entry), &prices) ? prices.at(2) : QString();
    // Keeps the full entry, code included; saving strips it.
    m_strName = entry;
    // This write runs under m_bTransferring, so the price edit's handler stays silent and is
    // called directly.
    UpdateData(false);
    onPriceChanged();
}

void CSaleRecordDlg::onProductTyped()
{
    UpdateData(true);
    QStringList prices;
    // m_strName was just read from the box by UpdateData(true). With no remembered row, the price
    // stays as typed.
    if (rememberedPrices(StripProductCode(m_strName), &prices)) {
        m_priceEdit->setText(prices.at(2)); // recomputes the total through the price rule
    }
}

void CSaleRecordDlg::onPriceChanged()
{
    // The price field is not rewritten while the user types in it; only the total follows.
    UpdateData(true);
    // Only the total edit is written; it has no change handler, so nothing recurses.
    RecomputeMoney();
    m_moneyEdit->setText(m_strMoney);
}

void CSaleRecordDlg::SaveRecord()
{
    UpdateData(true);
    // m_strName comes from the box via UpdateData(true).
    const QString name = StripProductCode(m_strName);
    if (name.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("商品名称一项不能为空!"));
        return;
    }
    if (!valuesInRange()) {
        return;
    }
    const RecordValues values = recordValues(name);
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    // One connection serves either path; modify passes the opened record so a change made
    // meanwhile is refused.
    const RecordOutcome outcome
        = m_nMode == AddMode
              ? RecordOperations::addSale(db.database(), values, &m_nLastWriteNs)
              : RecordOperations::modifySale(
                  db.database(), m_nRecordId, m_opened, values, m_main->ListStatementOf(m_table), &m_nLastWriteNs);
    db.close();
    // Checked before reportIfFailed and before formatting or handing over, so a never-purchased
    // product leaves the total and the main window's entries untouched.
    if (outcome.refused(Outcome::NotPurchased)) {
        MessageBox::show(this, QStringLiteral("商品 %1 还没有进货，请先添加进货再进行销售操作！").arg(name));
        return;
    }
    // For every other outcome, failures included, the total is formatted and the values handed
    // over before the failure checks.
    reformatMoney();
    writeSaved(name);
    if (reportIfFailed(this, outcome) || reportChangedMeanwhile(outcome)) {
        return;
    }
    // Only the message's wording depends on the mode.
    if (outcome.refused(Outcome::StockShort)) {
        MessageBox::warning(this,
                            m_nMode == AddMode
                                ? QStringLiteral("销售数量不能大于库存量,无法进行添加操作,请修改销售数量或进货!")
                                : QStringLiteral("销售数量不能大于库存量,无法进行修改操作,请修改销售数量或进货!"),
                            QStringLiteral("错误"));
        return;
    }
    // Add mode appends and selects the new last row and stays open.
    if (m_nMode == AddMode) {
        m_main->AppendSavedRecord(outcome.newId);
        m_main->SelectListRow(m_main->RecordRowCount() - 1);
        m_main->RecordChanged(m_table, RecordShare::absent(), outcome.newId);
        return;
    }
    // Modify mode keeps the counted shares for the caller and closes.
    m_shareBefore = outcome.before;
    m_shareAfter = outcome.after;
    accept();
}
