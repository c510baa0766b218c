#pragma once

#include "controls/BandListView.h"

class QMenu;

// The report list of the main window: a band list whose headers can be dragged and clicked to sort,
// with the context menu of the current module.
class CRecordListCtrl : public BandListView
{
    Q_OBJECT
public:
    explicit CRecordListCtrl(QWidget* parent = nullptr);

    // A header click: the same column again turns the direction round, another column sorts
    // descending first. Emits sorted() so the owner can put the colours right.
    void SortByColumn(int column);
    int sortColumn() const { return m_nSortColumn; }
    bool sortAscending() const { return m_bSortAscending; }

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
        CmdPrint,
        CmdPrintPreview,
        CmdExportPdf,
        CmdImport,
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
};
