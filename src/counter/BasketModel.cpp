/*
 * Presents the lines of a Basket, held by pointer and never copied, as a read-only table of five
 * columns: the entry text, then quantity, price, discount and amount formatted by Fen. The model
 * keeps no rows of its own, so after the basket changes, refresh() must be called; it resets the
 * model, and views read every cell again. Row headers number the lines from 1.
 */
#include "counter/BasketModel.h"

#include "config/Fen.h"

BasketModel::BasketModel(Basket* basket, QObject* parent)
    : QAbstractTableModel(parent)
    , m_basket(basket)
{
}

int BasketModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_basket->lines.size());
}

int BasketModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant BasketModel::data(const QModelIndex& index, int role) const
{
    // Guards against a view asking for a row the basket no longer has before refresh() has run.
    if (!index.isValid() || index.row() >= m_basket->lines.size()) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return index.column() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const BasketLine& line = m_basket->lines.at(index.row());
    switch (index.column()) {
    case 0:
        return line.entry;
    case 1:
        return Fen::text(line.quantity);
    case 2:
        return Fen::text(line.price);
    case 3:
        // A zero discount shows as an empty cell rather than a formatted zero, so only discounted
        // lines stand out.
        return line.discount != 0 ? Fen::text(line.discount) : QString();
    default:
        return Fen::text(line.amount());
    }
}

QVariant BasketModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return section + 1;
    }
    static const char* const titles[] = {"商品", "数量", "单价", "折扣", "金额"};
    return section >= 0 && section < 5 ? QString::fromUtf8(titles[section]) : QString();
}

void BasketModel::refresh()
{
    beginResetModel();
    endResetModel();
}
