/*
 * Declares the return table model, which shows a receipt's lines beside the quantities to return,
 * both borrowed from its owner.
 */
#pragma once

#include "ledger/CheckoutOperations.h"

#include <QAbstractTableModel>

// A receipt's lines as a return lists them: 商品, 售出, 已退, 可退, 本次退货.
class ReturnLinesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    ReturnLinesModel(const ReceiptContents* receipt, const QList<qint64>* quantities, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void refresh();

private:
    const ReceiptContents* m_receipt;
    // One quantity per receipt line, indexed by row, shown in the fifth column.
    const QList<qint64>* m_quantities;
};
