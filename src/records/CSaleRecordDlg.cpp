#include "records/CSaleRecordDlg.h"

#include "db/Dialect.h"

#include "config/Numbers.h"
#include "controls/CAutoCompleteCombo.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "db/BookDatabase.h"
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
        m_strOldNumber = m_strNumber;
        m_strOldName = StripProductCode(m_strName);
    }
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
    m_strPrice = rememberedPrices(StripProductCode(entry), &prices) ? prices.at(2) : QString();
    m_strName = entry;
    UpdateData(false);
    onPriceChanged();
}

void CSaleRecordDlg::onProductTyped()
{
    UpdateData(true);
    QStringList prices;
    if (rememberedPrices(StripProductCode(m_strName), &prices)) {
        m_priceEdit->setText(prices.at(2)); // recomputes the total through the price rule
    }
}

void CSaleRecordDlg::onPriceChanged()
{
    // The price field is not rewritten while the user types in it; only the total follows.
    UpdateData(true);
    RecomputeMoney();
    m_moneyEdit->setText(m_strMoney);
}

void CSaleRecordDlg::rememberOpenedValues()
{
    m_strOldNumber = m_strNumber;
    m_strOldName = StripProductCode(m_strName);
}

CSaleRecordDlg::StockCheck CSaleRecordDlg::CheckStock(const QString& name)
{
    BookConnection db;
    if (!openBookOrReport(this, &db)) {
        return StockUnknown;
    }
    QVariant balance;
    if (!lookUp(db, RecordStatements::stockBalance(name), &balance)) {
        return StockUnknown;
    }
    return stockAfterSale(balance, name);
}

CSaleRecordDlg::StockCheck CSaleRecordDlg::stockAfterSale(const QVariant& balance, const QString& name) const
{
    double rest = leadingDecimal(balance.toString()) - leadingDecimal(m_strNumber);
    if (m_nMode == ModifyMode && name == m_strOldName) {
        rest += leadingDecimal(m_strOldNumber);
    }
    // Sums of two-decimal quantities carry binary noise; compare in cents.
    return roundedToCents(rest) >= 0 ? StockAllows : StockRefuses;
}

void CSaleRecordDlg::SaveRecord()
{
    UpdateData(true);
    const QString name = StripProductCode(m_strName);
    if (name.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("商品名称一项不能为空!"));
        return;
    }
    if (!valuesInRange()) {
        return;
    }
    {
        BookConnection db;
        QVariant purchased;
        if (!openBookOrReport(this, &db)
            || !lookUp(db, RecordStatements::anyRecordOf(RecordTable::Purchases, name), &purchased)) {
            return;
        }
        if (!purchased.isValid()) {
            MessageBox::show(this, QStringLiteral("商品 %1 还没有进货，请先添加进货再进行销售操作！").arg(name));
            return;
        }
    }
    reformatMoney();
    writeSaved(name);
    const RecordValues values = recordValues(name);
    const StockCheck stock = CheckStock(name);
    if (stock == StockUnknown) {
        return;
    }

    qint64 newId = 0;
    bool saved = false;
    bool refusedNow = false;
    if (stock == StockAllows) {
        saved = runInTransaction([&](BookConnection& db) {
            // Another till may have sold the same product since the test above: the stock is tested again
            // inside the transaction, under the product's lock that every sale of it takes.
            // A modify saves only over the record as the dialog read it; the record is locked first.
            QString error = m_nMode == ModifyMode ? checkOpenedRecord(db) : QString();
            if (error.isEmpty()) {
                error = holdLock(db.database(), RecordStatements::lockProduct(Dialect::engineOf(db.database()), name));
            }
            QVariant balance;
            if (error.isEmpty()) {
                error = queryFirstValue(db.database(), RecordStatements::stockBalance(name), &balance);
            }
            if (!error.isEmpty()) {
                return error;
            }
            if (stockAfterSale(balance, name) == StockRefuses) {
                refusedNow = true;
                return transactionDeclined();
            }
            error = m_nMode == AddMode
                        ? execInsert(db.database(), RecordStatements::insertRecord(m_table, values), &newId)
                        : execStatement(db.database(), RecordStatements::updateRecord(m_table, m_nRecordId, values));
            if (!error.isEmpty()) {
                return error;
            }
            UpdateData(true);
            error
                = execStatement(db.database(), RecordStatements::setSalePrice(StripProductCode(m_strName), m_strPrice));
            return error.isEmpty() && m_nMode == ModifyMode ? readShareAfter(db) : error;
        });
        if (!saved && reportChangedMeanwhile()) {
            return;
        }
    }
    if (stock == StockRefuses || refusedNow) {
        MessageBox::warning(this,
                            m_nMode == AddMode
                                ? QStringLiteral("销售数量不能大于库存量,无法进行添加操作,请修改销售数量或进货!")
                                : QStringLiteral("销售数量不能大于库存量,无法进行修改操作,请修改销售数量或进货!"),
                            QStringLiteral("错误"));
        // The price is remembered even though the sale was refused.
        UpdateData(true);
        runInTransaction([&](BookConnection& db) {
            return execStatement(db.database(),
                                 RecordStatements::setSalePrice(StripProductCode(m_strName), m_strPrice));
        });
    }
    if (saved && m_nMode == AddMode) {
        m_main->AppendSavedRecord(newId);
        m_main->SelectListRow(m_main->RecordRowCount() - 1);
        m_main->RecordChanged(m_table, RecordShare::absent(), newId);
    }
    if (saved && m_nMode == ModifyMode) {
        accept();
    }
}
