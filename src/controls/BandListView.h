#pragma once

#include "controls/RecordListModel.h"

#include <QTableView>

// A report list over a RecordListModel: full-row selection, grid lines, rows 18 pixels high, band blue and
// white backgrounds and a text colour per row. The main window's lists and the dialogs' lists build on it.
class BandListView : public QTableView
{
    Q_OBJECT
public:
    explicit BandListView(QWidget* parent = nullptr);

    RecordListModel* rowModel() const { return m_model; }

    // Empties the list and gives it new columns (titles, widths, alignments).
    void ResetColumns(const QList<ListColumn>& columns);
    void SetRows(RowTable&& rows);
    // Widths given for the original font, scaled to the font in use.
    double widthScale() const;
    void SetColumnWidth(int column, int width);
    // The width at which every column shows without a sideways scroll bar (room for the upright one).
    int fittingWidth() const;
    void DeleteAllItems();

    void SetItemColor(int row, const QColor& color);
    // The list's background and that of every row, in place of the bands.
    void SetBkColor(const QColor& color);
    void SetItemColors(const std::vector<QRgb>& colors) { m_model->setItemColors(colors); }
    QColor ItemColor(int row) const { return m_model->itemColor(row); }
    int GetItemData(int row) const { return m_model->itemData(row); }
    int GetItemCount() const { return m_model->allRowCount(); }
    QString GetItemText(int row, int column) const { return m_model->text(row, column); }
    QList<int> selectedRowNumbers() const;
    // The row most recently selected, or -1 when no row is selected.
    int selectionMark() const;

    static constexpr int RowHeight = 18;

protected:
    // Sorts every row by `column`; `forceText` compares that column as text whatever its rows hold.
    void sortRows(int column, bool ascending, bool forceText);

private:
    void fitNumberColumn();

    RecordListModel* m_model;
};
