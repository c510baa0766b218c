/*
 * A band list that sorts its rows when a header section is clicked. The header's arrow is set
 * first, then the rows are sorted.
 */
#include "controls/CSortListCtrl.h"

#include "controls/CSortHeaderCtrl.h"

CSortListCtrl::CSortListCtrl(QWidget* parent)
    : BandListView(parent)
    , m_header(new CSortHeaderCtrl(this))
{
    setHorizontalHeader(m_header);
    connect(m_header, &QHeaderView::sectionClicked, this, &CSortListCtrl::SortByColumn);
}

void CSortListCtrl::SortByColumn(int column)
{
    if (column < 0 || column >= rowModel()->columnCount()) {
        return;
    }
    // Clicking column 2 twice sorts it ascending, then descending. Clicking column 3 after that
    // starts it ascending again.
    const bool ascending = column != m_nPrevSortColumn ? true : !m_bSortAscending;
    m_nPrevSortColumn = column;
    m_nSortColumn = column;
    m_bSortAscending = ascending;
    m_header->SetSortArrow(column, ascending);
    sortRows(column, ascending, column == 1);
}
