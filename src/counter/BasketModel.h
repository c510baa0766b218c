#pragma once

#include "ledger/Basket.h"

#include <QAbstractTableModel>

// The basket as the checkout screen lists it: 商品, 数量, 单价, 折扣, 金额.
class BasketModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit BasketModel(Basket* basket, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The basket changed: every row is shown again.
    void refresh();

private:
    Basket* m_basket;
};
