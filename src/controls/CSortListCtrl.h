#pragma once

#include "controls/BandListView.h"

class CSortHeaderCtrl;

// The list of the dialogs: a band list sorted by a header click, ascending first, with the sort arrow
// in the header. Column 1 always compares as text.
class CSortListCtrl : public BandListView
{
    Q_OBJECT
public:
    explicit CSortListCtrl(QWidget* parent = nullptr);

    void SortByColumn(int column);
    CSortHeaderCtrl* header() const { return m_header; }
    int sortColumn() const { return m_nSortColumn; }
    bool sortAscending() const { return m_bSortAscending; }

private:
    CSortHeaderCtrl* m_header;
    int m_nPrevSortColumn = -1;
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;
};
