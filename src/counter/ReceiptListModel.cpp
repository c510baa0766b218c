/*
 * A read-only table model over a list of receipts with seven columns. setReceipts replaces the
 * list inside a model reset, so attached views reread every row.
 */
#include "counter/ReceiptListModel.h"

#include "config/Fen.h"
#include "db/DateText.h"

namespace
{
constexpr int Columns = 7;
}

ReceiptListModel::ReceiptListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int ReceiptListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows or columns.
    return parent.isValid() ? 0 : int(m_receipts.size());
}

int ReceiptListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant ReceiptListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_receipts.size()) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        // Column 0 (the number) and column 5 (the total) are right-aligned, the other columns
        // left.
        const bool figure = index.column() == 0 || index.column() == 5;
        return figure ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const ReceiptContents& receipt = m_receipts.at(index.row());
    switch (index.column()) {
    case 0:
        return receipt.number;
    case 1:
        // Only the text from the twelfth character of the displayed date onward is shown, the part
        // the 时间 column shows.
        return DateText::displayFromStored(receipt.date).mid(11);
    case 2:
        return receipt.till;
    case 3:
        return receipt.cashier;
    case 4:
        return receipt.customer;
    case 5:
        return Fen::text(receipt.total);
    default:
        // Column 6 tells a refund, with the number of the original receipt, from a sale.
        return receipt.isRefund ? QStringLiteral("退货（原 %1 号）").arg(receipt.refundOf) : QStringLiteral("销售");
    }
}

QVariant ReceiptListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return {};
    }
    static const char* const titles[Columns] = {"收据号", "时间", "收银台", "收银员", "顾客", "金额", "类别"};
    // A section outside 0 to 6 gives an empty string.
    return section >= 0 && section < Columns ? QString::fromUtf8(titles[section]) : QString();
}

void ReceiptListModel::setReceipts(const QList<ReceiptContents>& receipts)
{
    beginResetModel();
    m_receipts = receipts;
    endResetModel();
}
