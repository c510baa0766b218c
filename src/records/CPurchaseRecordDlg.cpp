#include "records/CPurchaseRecordDlg.h"

#include "config/Numbers.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
#include "db/Dialect.h"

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
    m_nameCombo->setEditText(m_strName);
    if (m_nMode == ModifyMode) {
        setWindowTitle(QStringLiteral("修改进货记录"));
        m_saveButton->setText(QStringLiteral("修改(&M)"));
        selectProductEntry();
    }
    m_strOldName = m_strName;
    RecordDialogBase::OnInitDialog();
}

void CPurchaseRecordDlg::onProductChosen(int index)
{
    UpdateData(true);
    LookupProductPrices(m_nameCombo->itemText(index));
}

void CPurchaseRecordDlg::onProductTyped()
{
    UpdateData(true);
    m_strName = m_nameCombo->currentText();
    LookupProductPrices(m_strName);
}

void CPurchaseRecordDlg::LookupProductPrices(const QString& entry)
{
    QStringList prices;
    const bool found = rememberedPrices(StripProductCode(entry), &prices);
    m_strPrice = found ? prices.at(1) : QString();
    m_strPerson = found ? prices.at(3) : QString();
    UpdateData(false);
    RecomputeMoney();
    UpdateData(false);
}

QString CPurchaseRecordDlg::RememberProduct(BookConnection& db, bool* added)
{
    *added = false;
    QVariant found;
    // Another till may be entering the same new product: the catalogue is looked at under its lock.
    QString error = holdLock(
        db.database(), RecordStatements::lockProduct(Dialect::engineOf(db.database()), StripProductCode(m_strName)));
    if (error.isEmpty()) {
        error = queryFirstValue(db.database(), RecordStatements::productEntryExists(m_strName), &found);
    }
    if (!error.isEmpty()) {
        return error;
    }
    const QString name = StripProductCode(m_strName);
    if (!found.isValid()) {
        error = execStatement(db.database(), RecordStatements::insertProductEntry(m_strName));
        if (error.isEmpty()) {
            error = execStatement(db.database(), RecordStatements::insertProductPrices(name));
        }
        if (!error.isEmpty()) {
            return error;
        }
        *added = true;
    }
    return execStatement(db.database(), RecordStatements::setPurchasePrice(name, m_strPrice));
}

void CPurchaseRecordDlg::SaveRecord()
{
    UpdateData(true);
    m_strName = m_nameCombo->currentText();
    const QString name = StripProductCode(m_strName);
    if (name.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("商品名称一项不能为空!"));
        return;
    }
    if (!valuesInRange()) {
        return;
    }
    reformatMoney();
    writeSaved(name);
    const RecordValues values = recordValues(name);
    bool productAdded = false;

    if (m_nMode == AddMode) {
        qint64 newId = 0;
        const bool saved = runInTransaction([&](BookConnection& db) {
            const QString error = execInsert(db.database(), RecordStatements::insertRecord(m_table, values), &newId);
            return error.isEmpty() ? RememberProduct(db, &productAdded) : error;
        });
        if (!saved) {
            return;
        }
        m_main->AppendSavedRecord(newId);
        m_main->SelectListRow(m_main->RecordRowCount() - 1);
        m_main->RecordChanged(m_table, RecordShare::absent(), newId);
        afterSave(productAdded);
        return;
    }

    if (m_strName != m_strOldName) {
        BookConnection db;
        QVariant sold;
        if (!openBookOrReport(this, &db)
            || !lookUp(db, RecordStatements::anyRecordOf(RecordTable::Sales, m_strOldName), &sold)) {
            return;
        }
        db.close();
        if (sold.isValid()
            && !MessageBox::askYesNo(
                this,
                QStringLiteral("商品“%1”已存在销售记录，修改商品名会引起库存情况的紊乱，是否继续？")
                    .arg(m_strOldName))) {
            // The record stays as it was, but a new product typed here still joins the catalogue.
            if (runInTransaction(
                    [&](BookConnection& connection) { return RememberProduct(connection, &productAdded); })) {
                afterSave(productAdded);
            }
            return;
        }
    }
    const bool saved = runInTransaction([&](BookConnection& db) {
        QString error = checkOpenedRecord(db);
        if (error.isEmpty()) {
            error = execStatement(db.database(), RecordStatements::updateRecord(m_table, m_nRecordId, values));
        }
        if (error.isEmpty()) {
            error = RememberProduct(db, &productAdded);
        }
        return error.isEmpty() ? readShareAfter(db) : error;
    });
    if (!saved) {
        reportChangedMeanwhile();
        return;
    }
    afterSave(productAdded);
    accept();
}

void CPurchaseRecordDlg::rememberOpenedValues()
{
    m_strOldName = m_strName;
}

void CPurchaseRecordDlg::afterSave(bool productAdded)
{
    if (productAdded) {
        fillProductList();
    }
}
