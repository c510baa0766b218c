/*
 * Presents a receipt's lines for a return as a five-column table. It reads the receipt and a
 * per-row list of quantities to return through pointers it never owns or copies. Whoever changes
 * either of them calls refresh() so that views reread every cell.
 */
#include "counter/ReturnLinesModel.h"

#include "config/Fen.h"

// Both pointers are stored as given, so the receipt and the quantity list must outlive the model.
ReturnLinesModel::ReturnLinesModel(const ReceiptContents* receipt, const QList<qint64>* quantities, QObject* parent)
    : QAbstractTableModel(parent)
    , m_receipt(receipt)
    , m_quantities(quantities)
{
}

int ReturnLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_receipt->lines.size());
}

int ReturnLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant ReturnLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_receipt->lines.size()) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return index.column() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const ReceiptLine& line = m_receipt->lines.at(index.row());
    switch (index.column()) {
    case 0:
        return line.name;
    case 1:
        return Fen::text(line.sold);
    case 2:
        return Fen::text(line.returned);
    case 3:
        return Fen::text(line.returnable());
    default:
        // QList::value gives 0 for a row past the end of the quantities list, so a short list
        // shows zero instead of reading out of range.
        return Fen::text(m_quantities->value(index.row()));
    }
}

QVariant ReturnLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return {};
    }
    static const char* const titles[] = {"商品", "售出", "已退", "可退", "本次退货"};
    return section >= 0 && section < 5 ? QString::fromUtf8(titles[section]) : QString();
}

void ReturnLinesModel::refresh()
{
    // An empty reset is enough: the data lives outside the model, and views simply reread all of
    // it.
    beginResetModel();
    endResetModel();
}
