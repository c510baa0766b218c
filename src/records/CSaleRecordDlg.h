#pragma once

#include "records/RecordDialogBase.h"

// Enters or changes one sale. Only a product that has been purchased can be sold, and no sale may take
// its stock below zero. The unit price of every save attempt becomes the product's sale price.
class CSaleRecordDlg : public RecordDialogBase
{
    Q_OBJECT
public:
    explicit CSaleRecordDlg(LedgerWindow* mainWindow);

    QString m_strOldNumber = QStringLiteral("0");
    // The product of the record being modified, without its code.
    QString m_strOldName;

    enum StockCheck {
        StockAllows, // the stock may reach exactly zero
        StockRefuses,
        StockUnknown, // the book could not be read; the failure has been reported
    };

    void SaveRecord() override;
    // Whether the stock of the product allows this sale. A modified sale's old quantity counts back into
    // the stock only when the product stays the same.
    StockCheck CheckStock(const QString& name);
    // Whether the stock `balance` of `name` (as read from the book) covers this sale.
    StockCheck stockAfterSale(const QVariant& balance, const QString& name) const;

protected:
    void OnInitDialog() override;
    void onProductChosen(int index) override;
    void onProductTyped() override;
    void onPriceChanged() override;
    bool exchangesName() const override { return true; }
    void rememberOpenedValues() override;
};
