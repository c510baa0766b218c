#pragma once

#include <QHeaderView>

// The header of the dialogs' lists: button-face items with their text inset and cut off with an
// ellipsis, and a triangle outline on the sorted column pointing up (ascending) or down.
class CSortHeaderCtrl : public QHeaderView
{
    Q_OBJECT
public:
    explicit CSortHeaderCtrl(QWidget* parent = nullptr);

    void SetSortArrow(int column, bool ascending);
    int sortedColumn() const { return m_nSortColumn; }
    bool sortAscending() const { return m_bSortAscending; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;
    int m_nPressedSection = -1;
};
