/*
 * Keeps a copy of the Z reports handed to setReports() and shows one report per row in eight
 * columns. Dates go through DateText and money through Fen. Numeric columns are right-aligned, and
 * a nonzero cash difference is drawn in red.
 */
#include "counter/ShiftListModel.h"

#include "config/Fen.h"
#include "db/DateText.h"

#include <QColor>

namespace
{
constexpr int Columns = 8;
}

ShiftListModel::ShiftListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int ShiftListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_reports.size());
}

int ShiftListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant ShiftListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_reports.size()) {
        return {};
    }
    // Columns 0, 5, 6 and 7 (number, receipt count, net sales, difference) are figures.
    const bool figure = index.column() == 0 || index.column() >= 5;
    if (role == Qt::TextAlignmentRole) {
        return figure ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    const ShiftReport& report = m_reports.at(index.row());
    // Any difference above or below zero is red; for example, -150 fen shows red, while 0 keeps
    // the view's own colour.
    if (role == Qt::ForegroundRole && index.column() == 7 && report.difference() != 0) {
        return QColor(0xc0, 0, 0);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case 0:
        return report.zNumber;
    case 1:
        return report.till;
    case 2:
        return DateText::displayFromStored(report.opened);
    case 3:
        return DateText::displayFromStored(report.closed);
    case 4:
        return report.closedBy;
    case 5:
        return report.receipts;
    case 6:
        return Fen::text(report.netSales());
    default:
        return Fen::text(report.difference());
    }
}

QVariant ShiftListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return {};
    }
    // The titles follow the column order of the switch in data().
    static const char* const titles[Columns]
        = {"日结单号", "收银台", "开班", "日结", "日结人", "销售笔数", "净销售额", "现金差额"};
    return section >= 0 && section < Columns ? QString::fromUtf8(titles[section]) : QString();
}

void ShiftListModel::setReports(const QList<ShiftReport>& reports)
{
    // The whole list is replaced inside a reset, so views drop every old row at once.
    beginResetModel();
    m_reports = reports;
    endResetModel();
}
