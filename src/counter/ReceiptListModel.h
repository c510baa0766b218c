#pragma once

#include "ledger/CheckoutOperations.h"

#include <QAbstractTableModel>

// A day's receipts as the reprint lists them: 收据号, 时间, 收银台, 收银员, 顾客, 金额, 类别.
class ReceiptListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ReceiptListModel(QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setReceipts(const QList<ReceiptContents>& receipts);
    const QList<ReceiptContents>& receipts() const { return m_receipts; }

private:
    QList<ReceiptContents> m_receipts;
};
