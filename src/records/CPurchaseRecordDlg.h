#pragma once

#include "records/RecordDialogBase.h"

// Enters or changes one purchase. In add mode it stays open after each save; every product typed for
// the first time joins the product catalogue, and the unit price becomes the product's purchase price.
class CPurchaseRecordDlg : public RecordDialogBase
{
    Q_OBJECT
public:
    explicit CPurchaseRecordDlg(LedgerWindow* mainWindow);

    QString m_strOldName;

    void SaveRecord() override;
    // The remembered purchase price and contact of the product, offered when it is chosen or typed.
    void LookupProductPrices(const QString& entry);

protected:
    void OnInitDialog() override;
    void onProductChosen(int index) override;
    void onProductTyped() override;
    bool exchangesName() const override { return false; }
    void rememberOpenedValues() override;

private:
    void afterSave(bool productAdded);
};
