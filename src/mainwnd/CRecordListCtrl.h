#pragma once

#include "mainwnd/RecordListModel.h"

#include <QTableView>

class QMenu;

// The report list of the main window: full-row selection, grid lines, draggable headers, rows 18 pixels
// high, alternating band blue and white backgrounds and a text colour per row.
class CRecordListCtrl : public QTableView
{
    Q_OBJECT
public:
    explicit CRecordListCtrl(QWidget* parent = nullptr);

    RecordListModel* rowModel() const { return m_model; }

    // Empties the list and gives it new columns (titles, widths, alignments).
    void ResetColumns(const QList<ListColumn>& columns);
    void SetRows(RowTable&& rows);
    // Widths given for the original font, scaled to the font in use.
    double widthScale() const;
    void SetColumnWidth(int column, int width);
    void DeleteAllItems();

    void SetItemColor(int row, const QColor& color);
    void SetItemColors(const std::vector<QRgb>& colors) { m_model->setItemColors(colors); }
    QColor ItemColor(int row) const { return m_model->itemColor(row); }
    int GetItemData(int row) const { return m_model->itemData(row); }
    int GetItemCount() const { return m_model->rowCount(); }
    QString GetItemText(int row, int column) const { return m_model->text(row, column); }
    QList<int> selectedRowNumbers() const;

    // A header click: the same column again turns the direction round, another column sorts
    // descending first. Emits sorted() so the owner can put the colours right.
    void SortByColumn(int column);
    int sortColumn() const { return m_nSortColumn; }
    bool sortAscending() const { return m_bSortAscending; }

    static constexpr int RowHeight = 18;

    // The date range of the last stock or profit query, read by the detail command.
    QString m_strRangeStart;
    QString m_strRangeEnd;

    // Commands of the context menu ("右键菜单").
    enum ListCommand {
        CmdAddRecord,
        CmdModifyRecord,
        CmdDeleteRecords,
        CmdQuery,
        CmdExport,
        CmdShowContact,
        CmdTogglePaid,
        CmdShowDetails,
    };
    // The menu for the current module and role: the summary menu for stock and profit, the row menu
    // otherwise. The caller owns it.
    QMenu* CreateContextMenu();

signals:
    void sorted();
    void listCommand(int command);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int m_nSortColumn = 0;
    bool m_bSortAscending = false;
    RecordListModel* m_model;
};
