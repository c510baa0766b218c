/*
 * The purchase dialog fills its product, remark and contact lists on first show and, in modify
 * mode, retitles itself and selects the stored product. Choosing or typing a product looks up its
 * remembered row and offers the purchase price and contact, then recomputes the total. Saving
 * checks the name and ranges, formats the total and hands the values to the main window. It then
 * either adds a purchase and selects the new last row, or modifies the opened record. Renaming a
 * product that already has sales asks first.
 */
#include "records/CPurchaseRecordDlg.h"

#include "config/Numbers.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "ledger/RecordOperations.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

CPurchaseRecordDlg::CPurchaseRecordDlg(LedgerWindow* mainWindow)
    : RecordDialogBase(mainWindow, RecordTable::Purchases)
{
    setWindowTitle(QStringLiteral("添加进货记录"));
    m_dateLabel->setText(QStringLiteral("进货日期："));
    m_paidCombo->setEditable(true);
}

void CPurchaseRecordDlg::OnInitDialog()
{
    fillProductList();
    fillRemarkList();
    fillContactList();
    // Because exchangesName is false, UpdateData never writes the name, so it is put into the box
    // here.
    m_nameCombo->setEditText(m_strName);
    if (m_nMode == ModifyMode) {
        setWindowTitle(QStringLiteral("修改进货记录"));
        m_saveButton->setText(QStringLiteral("修改(&M)"));
        selectProductEntry();
    }
    // The name at opening, compared at save time to detect a rename.
    m_strOldName = m_strName;
    // Runs last so UpdateData(false) writes the members into controls whose lists are already
    // filled.
    RecordDialogBase::OnInitDialog();
}

void CPurchaseRecordDlg::onProductChosen(int index)
{
    UpdateData(true);
    // Uses the activated item's text, since UpdateData(true) does not read the name box for this
    // dialog.
    LookupProductPrices(m_nameCombo->itemText(index));
}

void CPurchaseRecordDlg::onProductTyped()
{
    UpdateData(true);
    // Read explicitly for the same reason: this dialog does not exchange the name through
    // UpdateData.
    m_strName = m_nameCombo->currentText();
    LookupProductPrices(m_strName);
}

void CPurchaseRecordDlg::LookupProductPrices(const QString& entry)
{
    QStringList prices;
    const bool found = rememberedPrices(StripProductCode(entry), &prices);
    // Column 1 is the purchase price and column 3 the contact; both become empty when the product
    // has no remembered row.
    m_strPrice = found ? prices.at(1) : QString();
    m_strPerson = found ? prices.at(3) : QString();
    // Writes under m_bTransferring, so setting the price does not fire onPriceChanged; the total
    // is computed from the members and shown by the second write.
    UpdateData(false);
    RecomputeMoney();
    UpdateData(false);
}

void CPurchaseRecordDlg::SaveRecord()
{
    UpdateData(true);
    m_strName = m_nameCombo->currentText();
    // The full entry in m_strName still goes to addPurchase; only the stripped name is checked and
    // stored as the record's name.
    const QString name = StripProductCode(m_strName);
    if (name.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("商品名称一项不能为空!"));
        return;
    }
    if (!valuesInRange()) {
        return;
    }
    // These run before the database write, so the main window's hand-over entries hold these
    // values even if the save then fails.
    reformatMoney();
    writeSaved(name);
    const RecordValues values = recordValues(name);

    if (m_nMode == AddMode) {
        BookConnection db;
        if (!openBookOrReport(this, &db)) {
            return;
        }
        const RecordOutcome outcome = RecordOperations::addPurchase(db.database(), values, m_strName, &m_nLastWriteNs);
        // Closed before any message box is shown, so no connection stays open while the user reads
        // it.
        db.close();
        if (reportIfFailed(this, outcome)) {
            return;
        }
        // The new row goes at the end and is selected; the change has no earlier share because the
        // record is new.
        m_main->AppendSavedRecord(outcome.newId);
        m_main->SelectListRow(m_main->RecordRowCount() - 1);
        m_main->RecordChanged(m_table, RecordShare::absent(), outcome.newId);
        // Add mode does not accept, so the dialog stays open for the next purchase.
        afterSave(outcome.productAdded);
        return;
    }

    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return;
    }
    if (m_strName != m_strOldName) {
        QVariant sold;
        // A false return means a database error was already reported; any valid value means sales
        // exist under the old name.
        if (!lookUp(db, RecordStatements::anyRecordOf(RecordTable::Sales, m_strOldName), &sold)) {
            return;
        }
        if (sold.isValid()
            && !MessageBox::askYesNo(
                this,
                QStringLiteral("商品“%1”已存在销售记录，修改商品名会引起库存情况的紊乱，是否继续？")
                    .arg(m_strOldName))) {
            // The record stays as it was, but a new product typed here still joins the catalogue.
            const RecordOutcome remembered = RecordOperations::rememberProduct(db.database(), m_strName, m_strPrice);
            if (!reportIfFailed(this, remembered)) {
                afterSave(remembered.productAdded);
            }
            return;
        }
    }
    // Passing m_opened lets the operation refuse when the stored record no longer matches what was
    // read at opening.
    const RecordOutcome outcome = RecordOperations::modifyPurchase(
        db.database(), m_nRecordId, m_opened, values, m_strName, m_main->ListStatementOf(m_table), &m_nLastWriteNs);
    db.close();
    // A change made meanwhile reloads the fields and keeps the dialog open for another try.
    if (reportIfFailed(this, outcome) || reportChangedMeanwhile(outcome)) {
        return;
    }
    // The caller reads these shares after the dialog is accepted.
    m_shareBefore = outcome.before;
    m_shareAfter = outcome.after;
    afterSave(outcome.productAdded);
    accept();
}

void CPurchaseRecordDlg::rememberOpenedValues()
{
    // Called after a reload, so the rename check compares against the name now stored.
    m_strOldName = m_strName;
}

void CPurchaseRecordDlg::afterSave(bool productAdded)
{
    if (productAdded) {
        // The refill keeps the typed text (see fillCombo).
        fillProductList();
    }
}
