/*
 * Extends BandListView with header-click sorting, a context menu built for the current module and
 * role, and a double-click that requests the modify command. None of the commands is carried out
 * here: every menu action and the double-click only emit listCommand with a ListCommand value. The
 * sort column and direction live in members, so a second click on the same header reverses the
 * direction.
 */
#include "mainwnd/CRecordListCtrl.h"

#include "import/ImportFields.h"
#include "import/ImportRights.h"
#include "state/AppState.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

CRecordListCtrl::CRecordListCtrl(QWidget* parent)
    : BandListView(parent)
{
    horizontalHeader()->setSectionsMovable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CRecordListCtrl::SortByColumn);
}

void CRecordListCtrl::SortByColumn(int column)
{
    // A column outside the model's range is ignored and leaves the sort state unchanged.
    if (column < 0 || column >= rowModel()->columnCount()) {
        return;
    }
    if (column == m_nSortColumn) {
        m_bSortAscending = !m_bSortAscending;
    } else {
        m_nSortColumn = column;
        // The members start at column 0, descending. A first click on column 0 therefore toggles
        // and sorts it ascending, while a first click on column 3 sorts it descending and a second
        // click sorts it ascending.
        m_bSortAscending = false;
    }
    sortRows(column, m_bSortAscending, false);
    emit sorted();
}

namespace
{
template <typename Add>
void addPrintCommands(QMenu* menu, const Add& add)
{
    menu->addSeparator();
    add(QStringLiteral("打印(&R)..."), CRecordListCtrl::CmdPrint);
    add(QStringLiteral("打印预览(&V)..."), CRecordListCtrl::CmdPrintPreview);
    add(QStringLiteral("导出PDF(&F)..."), CRecordListCtrl::CmdExportPdf);
}
} // namespace

QMenu* CRecordListCtrl::CreateContextMenu()
{
    const AppState& state = AppState::instance();
    auto* menu = new QMenu(QStringLiteral("右键菜单"), this);
    // Each action emits listCommand with its command when chosen. The returned action lets the
    // caller disable the entry.
    auto add = [&](const QString& text, ListCommand command) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, command] { emit listCommand(command); });
        return action;
    };
    // Stock and profit lists get a menu without add, modify, delete, contact or paid entries and
    // return early.
    if (state.m_nModule == ModuleStock || state.m_nModule == ModuleProfit) {
        // The details entry is disabled for the Salesperson role.
        add(QStringLiteral("详细记录(&D)..."), CmdShowDetails)->setEnabled(state.m_strRole != Role::Salesperson);
        menu->addSeparator();
        add(QStringLiteral("查询(&Q)..."), CmdQuery);
        menu->addSeparator();
        add(QStringLiteral("导出Excel表(&E)..."), CmdExport);
        addPrintCommands(menu, add);
        if (state.m_nModule == ModuleStock) {
            menu->addSeparator();
            // Enabled only when the role's import kinds include Products.
            add(QStringLiteral("导入商品目录(&I)..."), CmdImport)
                ->setEnabled(ImportRights::kindsFor(state.m_strRole).contains(ImportBatch::Products));
        }
        return menu;
    }
    add(QStringLiteral("添加记录(&A)..."), CmdAddRecord);
    add(QStringLiteral("修改记录(&M)..."), CmdModifyRecord);
    add(QStringLiteral("删除记录(&D)"), CmdDeleteRecords);
    menu->addSeparator();
    add(QStringLiteral("查询(&Q)..."), CmdQuery);
    menu->addSeparator();
    add(QStringLiteral("导出Excel表(&E)..."), CmdExport);
    addPrintCommands(menu, add);
    menu->addSeparator();
    // Contacts module imports contacts, Sales imports sales, and any other module falls back to
    // purchases.
    const ImportBatch::Kind kind = state.m_nModule == ModuleContacts ? ImportBatch::Contacts
                                   : state.m_nModule == ModuleSales  ? ImportBatch::Sales
                                                                     : ImportBatch::Purchases;
    add(QStringLiteral("导入%1(&I)...").arg(ImportFields::kindTitle(kind)), CmdImport)
        ->setEnabled(ImportRights::kindsFor(state.m_strRole).contains(kind));
    menu->addSeparator();
    QAction* contact = add(QStringLiteral("查看联系人(&S)..."), CmdShowContact);
    menu->addSeparator();
    QAction* paid = add(QStringLiteral("修改是否已付款(&P)"), CmdTogglePaid);
    // In the contacts module these two entries stay visible but disabled.
    if (state.m_nModule == ModuleContacts) {
        contact->setEnabled(false);
        paid->setEnabled(false);
    }
    return menu;
}

void CRecordListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    // popup returns at once, so the menu deletes itself when it closes instead of being freed
    // here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CRecordListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler runs first; the modify command is emitted only when selectionMark() is not
    // negative afterwards.
    QTableView::mouseDoubleClickEvent(event);
    if (selectionMark() >= 0) {
        emit listCommand(CmdModifyRecord);
    }
}
