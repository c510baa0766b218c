#pragma once

#include "records/RecordDialogBase.h"

// Enters or changes one sale. Only a product that has been purchased can be sold, and no sale may take
// its stock below zero. The unit price of every save attempt becomes the product's sale price.
class CSaleRecordDlg : public RecordDialogBase
{
    Q_OBJECT
public:
    explicit CSaleRecordDlg(LedgerWindow* mainWindow);

    void SaveRecord() override;

protected:
    void OnInitDialog() override;
    void onProductChosen(int index) override;
    void onProductTyped() override;
    void onPriceChanged() override;
    bool exchangesName() const override { return true; }
};
