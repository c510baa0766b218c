#include "mainwnd/CRecordListCtrl.h"

#include "mainwnd/ListSorting.h"

#include "app/AppState.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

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
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CRecordListCtrl::SortByColumn);
}

void CRecordListCtrl::SortByColumn(int column)
{
    if (column < 0 || column >= m_model->columnCount()) {
        return;
    }
    if (column == m_nSortColumn) {
        m_bSortAscending = !m_bSortAscending;
    } else {
        m_nSortColumn = column;
        m_bSortAscending = false;
    }
    const QString second = m_model->rowCount() >= 2 ? m_model->text(1, column) : QString();
    const CompareKind kind = ListSorting::kindOf(second);
    m_model->setOrder(
        ListSorting::sortedOrder(m_model->table(), m_model->displayOrder(), column, kind, m_bSortAscending));
    emit sorted();
}

double CRecordListCtrl::widthScale() const
{
    // The widths were chosen for a font in which a full date-time fits 152 pixels; wider fonts get
    // proportionally wider columns so nothing is cut off.
    const int needed = fontMetrics().horizontalAdvance(QStringLiteral("2026年12月31日 23:59:59")) + 14;
    return qMax(1.0, needed / 152.0);
}

void CRecordListCtrl::ResetColumns(const QList<ListColumn>& columns)
{
    m_model->setColumns(columns);
    const double scale = widthScale();
    for (int i = 0; i < columns.size(); ++i) {
        setColumnHidden(i, columns.at(i).width <= 0);
        if (columns.at(i).width > 0) {
            setColumnWidth(i, int(columns.at(i).width * scale));
        }
    }
}

void CRecordListCtrl::SetColumnWidth(int column, int width)
{
    if (column >= 0 && column < m_model->columnCount() && !isColumnHidden(column)) {
        setColumnWidth(column, qMax(40, width));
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

QMenu* CRecordListCtrl::CreateContextMenu()
{
    const AppState& state = AppState::instance();
    auto* menu = new QMenu(QStringLiteral("右键菜单"), this);
    auto add = [&](const QString& text, ListCommand command) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, command] { emit listCommand(command); });
        return action;
    };
    if (state.m_nModule == ModuleStock || state.m_nModule == ModuleProfit) {
        add(QStringLiteral("详细记录(&D)..."), CmdShowDetails)->setEnabled(state.m_strRole != Role::Salesperson);
        menu->addSeparator();
        add(QStringLiteral("查询(&Q)..."), CmdQuery);
        menu->addSeparator();
        add(QStringLiteral("导出Excel表(&E)..."), CmdExport);
        return menu;
    }
    add(QStringLiteral("添加记录(&A)..."), CmdAddRecord);
    add(QStringLiteral("修改记录(&M)..."), CmdModifyRecord);
    add(QStringLiteral("删除记录(&D)"), CmdDeleteRecords);
    menu->addSeparator();
    add(QStringLiteral("查询(&Q)..."), CmdQuery);
    menu->addSeparator();
    add(QStringLiteral("导出Excel表(&E)..."), CmdExport);
    menu->addSeparator();
    QAction* contact = add(QStringLiteral("查看联系人(&S)..."), CmdShowContact);
    menu->addSeparator();
    QAction* paid = add(QStringLiteral("修改是否已付款(&P)"), CmdTogglePaid);
    if (state.m_nModule == ModuleContacts) {
        contact->setEnabled(false);
        paid->setEnabled(false);
    }
    return menu;
}

void CRecordListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CRecordListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (currentIndex().isValid()) {
        emit listCommand(CmdModifyRecord);
    }
}
