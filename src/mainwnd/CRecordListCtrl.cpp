#include "mainwnd/CRecordListCtrl.h"

#include <QHeaderView>

CRecordListCtrl::CRecordListCtrl(QWidget* parent)
    : QTableView(parent)
    , m_model(new RecordListModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setMinimumSectionSize(RowHeight);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setStyleSheet(QStringLiteral("QTableView { background: white; selection-background-color: #3874d8; }"));
}

void CRecordListCtrl::ResetColumns(const QList<ListColumn>& columns)
{
    m_model->setColumns(columns);
    for (int i = 0; i < columns.size(); ++i) {
        setColumnHidden(i, columns.at(i).width <= 0);
        if (columns.at(i).width > 0) {
            setColumnWidth(i, columns.at(i).width);
        }
    }
}

void CRecordListCtrl::SetRows(RowTable&& rows)
{
    m_model->setRows(std::move(rows));
}

void CRecordListCtrl::DeleteAllItems()
{
    m_model->clearRows();
}

void CRecordListCtrl::SetItemColor(int row, const QColor& color)
{
    m_model->setItemColor(row, color);
}

QList<int> CRecordListCtrl::selectedRowNumbers() const
{
    QList<int> rows;
    const QModelIndexList selected = selectionModel()->selectedRows();
    for (const QModelIndex& index : selected) {
        rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}
