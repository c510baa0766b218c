/*
 * A read-only table with whole-row selection over a RecordListModel that it owns, and the
 * capitalised methods hand columns, rows and colours to that model. ResetColumns puts the header
 * back in model order, hides zero-width columns and scales the rest to the font. Each insert or
 * reset of rows widens the 序号 column through fitNumberColumn. sortRows lets the model reorder its
 * shown rows by ListSorting.
 */
#include "controls/BandListView.h"

#include "controls/ListSorting.h"

#include <QHeaderView>
#include <QStyle>

BandListView::BandListView(QWidget* parent)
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
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setStyleSheet(QStringLiteral("QTableView { background: white; selection-background-color: #3874d8; }"));
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &BandListView::fitNumberColumn);
    connect(m_model, &QAbstractItemModel::modelReset, this, &BandListView::fitNumberColumn);
}

void BandListView::fitNumberColumn()
{
    // The 序号 column grows to the largest number it shows (the number of rows), never shrinks below the
    // width it was given.
    if (m_model->columnCount() == 0 || isColumnHidden(0)
        || m_model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString() != QStringLiteral("序号")) {
        return;
    }
    // For 12345 rows, this is the pixel width of "12345" plus 12 pixels of padding.
    const int needed = fontMetrics().horizontalAdvance(QString::number(m_model->rowCount())) + 12;
    if (columnWidth(0) < needed) {
        setColumnWidth(0, needed);
    }
}

void BandListView::sortRows(int column, bool ascending, bool forceText)
{
    if (column < 0 || column >= m_model->columnCount()) {
        return;
    }
    // The comparison kind is judged from the text in row 1 of the column. With fewer than two
    // rows, an empty text is judged instead.
    const QString second = m_model->allRowCount() >= 2 ? m_model->text(1, column) : QString();
    const CompareKind kind = forceText ? CompareKind::Text : ListSorting::kindOf(second);
    m_model->sortWith([=](const RowTable& table, const std::vector<int>& shown) {
        return ListSorting::sortedOrder(table, shown, column, kind, ascending);
    });
}

double BandListView::widthScale() const
{
    // The widths were chosen for a font in which a full date-time fits 152 pixels; wider fonts get
    // proportionally wider columns so nothing is cut off.
    const int needed = fontMetrics().horizontalAdvance(QStringLiteral("2026年12月31日 23:59:59")) + 14;
    // For example, if the text measures 176 pixels, needed is 190 and the scale is 1.25, so a
    // 100-pixel column becomes 125. Narrower fonts keep the given widths.
    return qMax(1.0, needed / 152.0);
}

void BandListView::ResetColumns(const QList<ListColumn>& columns)
{
    m_model->setColumns(columns);
    // A column dragged in the previous list must not keep its place over another list's columns.
    QHeaderView* header = horizontalHeader();
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->visualIndex(logical) != logical) {
            // Each logical section moves from wherever it shows back to its own index, so the
            // visual order ends equal to the model order.
            header->moveSection(header->visualIndex(logical), logical);
        }
    }
    const double scale = widthScale();
    for (int i = 0; i < columns.size(); ++i) {
        // A width of zero or below hides the column and leaves its previous width untouched.
        setColumnHidden(i, columns.at(i).width <= 0);
        if (columns.at(i).width > 0) {
            setColumnWidth(i, int(columns.at(i).width * scale));
        }
    }
}

int BandListView::fittingWidth() const
{
    // Both frame edges and room for a vertical scroll bar, then the width of each shown column.
    int width = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (!isColumnHidden(column)) {
            width += columnWidth(column);
        }
    }
    return width;
}

void BandListView::SetColumnWidth(int column, int width)
{
    if (column >= 0 && column < m_model->columnCount() && !isColumnHidden(column)) {
        // Hidden or out-of-range columns are ignored, and widths under 40 pixels become 40.
        setColumnWidth(column, qMax(40, width));
    }
}

void BandListView::SetRows(RowTable&& rows)
{
    m_model->setRows(std::move(rows));
}

void BandListView::DeleteAllItems()
{
    m_model->clearRows();
}

void BandListView::SetItemColor(int row, const QColor& color)
{
    m_model->setItemColor(row, color);
}

void BandListView::SetBkColor(const QColor& color)
{
    m_model->setRowBackground(color);
    // The whole style sheet is replaced, so the selection colour is repeated along with the new
    // background.
    setStyleSheet(
        QStringLiteral("QTableView { background: %1; selection-background-color: #3874d8; }").arg(color.name()));
}

QList<int> BandListView::selectedRowNumbers() const
{
    QList<int> rows;
    const QModelIndexList selected = selectionModel()->selectedRows();
    for (const QModelIndex& index : selected) {
        rows.append(index.row());
    }
    // selectedRows promises no order, so the numbers are sorted ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int BandListView::selectionMark() const
{
    const QModelIndex current = currentIndex();
    // The current row when it is selected; otherwise the lowest selected row, or -1 when nothing
    // is selected.
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        return current.row();
    }
    const QList<int> rows = selectedRowNumbers();
    return rows.isEmpty() ? -1 : rows.first();
}
