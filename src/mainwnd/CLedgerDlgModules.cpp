// Module switching and the window's layout.
#include "charts/CChartPanel.h"
#include "controls/MessageBox.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CProgStatusBar.h"
#include "mainwnd/CRecordListCtrl.h"
#include "mainwnd/ModuleColumns.h"
#include "state/AppState.h"

#include "controls/CHoverButton.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{
// Each table row ties a list module to its toolbar button and to the text of the position label;
// showModule reads it through infoOf only when the module changes.
struct ModuleInfo {
    int module;
    CLedgerToolBar::Command button;
    const char* position;
};

// There is one row for each of the five list modules; the chart has no row, so ShowChart presses
// its button and sets its label itself.
const ModuleInfo kModules[] = {
    {ModulePurchases, CLedgerToolBar::Purchases, "当前位置：进货记录"},
    {ModuleSales, CLedgerToolBar::Sales, "当前位置：销售记录"},
    {ModuleStock, CLedgerToolBar::Stock, "当前位置：库存统计"},
    {ModuleProfit, CLedgerToolBar::Profit, "当前位置：盈利分析"},
    {ModuleContacts, CLedgerToolBar::Contacts, "当前位置：通讯录"},
};

// The search is linear over the five rows; a module value not in the table falls back to the first
// row, the purchases one, rather than failing.
const ModuleInfo& infoOf(int module)
{
    for (const ModuleInfo& info : kModules) {
        if (info.module == module) {
            return info;
        }
    }
    return kModules[0];
}
} // namespace

// Each Show method only names its module; the role check, the login check and all the work are in
// showModule.
void CLedgerDlg::ShowPurchases()
{
    showModule(ModulePurchases);
}

void CLedgerDlg::ShowSales()
{
    showModule(ModuleSales);
}

void CLedgerDlg::ShowStock()
{
    showModule(ModuleStock);
}

void CLedgerDlg::ShowProfit()
{
    showModule(ModuleProfit);
}

void CLedgerDlg::ShowContacts()
{
    showModule(ModuleContacts);
}

// The record list gets the taller height (h - 180) that suits a list with no summary line;
// showModule then shrinks it to h - 210 for every module but contacts.
void CLedgerDlg::ResetRecordList()
{
    m_stockList->hide();
    m_recordList->DeleteAllItems();
    m_recordList->setGeometry(6, 87, m_client->width() - 12, m_client->height() - 180);
    m_recordList->show();
}

void CLedgerDlg::showModule(int module)
{
    AppState& state = AppState::instance();
    // A salesperson keeps only sales and stock; purchases, profit and contacts are refused before
    // the login is even checked.
    const bool salespersonRefused = module == ModulePurchases || module == ModuleProfit || module == ModuleContacts;
    if (salespersonRefused && state.m_strRole == Role::Salesperson) {
        MessageBox::show(this, QStringLiteral("没有权限，请与管理员联系！"));
        return;
    }
    if (!m_bLoggedIn) {
        MessageBox::show(this, QStringLiteral("请先登录帐本!"), QStringLiteral("提示"), MessageBox::Warning);
        return;
    }
    const WorkBegun begun;
    const bool recordModule = module == ModulePurchases || module == ModuleSales;
    // Only purchases and sales are filtered by the display range, so the range combo is greyed for
    // the other modules.
    m_rangeCombo->setEnabled(recordModule);

    // The buttons, stock options and position label are set up only on a real switch; calling
    // again for the module already shown only rebuilds the query and refills the list.
    if (state.m_nModule != module) {
        m_chartPanel->hide();
        const ModuleInfo& info = infoOf(module);
        m_toolBar->ReleaseAll();
        m_toolBar->SetPressed(info.button, true);
        m_toolBar->repaint(); // the new module's button shows pressed at once
        // Stock and profit are computed views, so add, modify and delete are greyed for them,
        // while query and export stay usable.
        const bool editable = recordModule || module == ModuleContacts;
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 m_commandFrame, m_addButton, m_modifyButton, m_deleteButton, m_queryButton, m_exportButton}) {
            widget->show();
        }
        m_addButton->setEnabled(editable);
        m_modifyButton->setEnabled(editable);
        m_deleteButton->setEnabled(editable);
        m_queryButton->setEnabled(true);
        m_exportButton->setEnabled(true);
        m_rememberCheck->hide();
        m_rememberLabel->hide();
        const bool stock = module == ModuleStock;
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 m_alarmCheck, m_alarmLabel, m_alarmEdit, m_alarmUnitLabel, m_hideZeroCheck}) {
            widget->setVisible(stock);
        }
        m_alarmEdit->setEnabled(m_bStockAlarm);
        // The address book has no summary line; it is hidden here, and the resize below skips
        // contacts, so its list keeps the taller height from ResetRecordList.
        if (module == ModuleContacts) {
            m_summaryLabel->hide();
        }
        layoutCommandRow();
        m_positionLabel->setText(QString::fromUtf8(info.position));
    }

    const int w = m_client->width();
    const int h = m_client->height();
    CRecordListCtrl* list = m_recordList;
    if (module == ModuleStock) {
        m_recordList->hide();
        m_stockList->DeleteAllItems();
        m_stockList->show();
        list = m_stockList;
    } else {
        ResetRecordList();
    }
    // For a 1280 x 720 client, the list sits at (6, 87) at 1268 x 510, and the summary line at y
    // 596, 28 high, ends above the command frame at y 634.
    if (module != ModuleContacts) {
        list->setGeometry(6, 87, w - 12, h - 210);
        m_summaryLabel->setGeometry(6, h - 124, w - 12, 28);
        m_summaryLabel->show();
    }

    // The module is recorded before the columns are fitted and the list is filled, because
    // fitWideColumn and the fill read m_nModule to choose their list.
    state.m_nModule = module;
    // Stock and profit clear the dated-query flag, so a date filter set on a record list does not
    // carry over to them.
    if (module == ModuleStock || module == ModuleProfit) {
        state.m_bQueryDated = false;
    }

    // The list query is kept in m_strListSql for the fill. Record lists filter by the display
    // range and m_dates, while the stock query is told whether zero stock is hidden and whether
    // the role is anything but salesperson.
    switch (module) {
    case ModulePurchases:
        list->ResetColumns(ModuleColumns::purchases(w));
        state.m_strListSql = ListStatements::recordList(RecordTable::Purchases, m_nDisplayRange, m_dates);
        break;
    case ModuleSales:
        list->ResetColumns(ModuleColumns::sales(w));
        state.m_strListSql = ListStatements::recordList(RecordTable::Sales, m_nDisplayRange, m_dates);
        break;
    case ModuleStock:
        list->ResetColumns(ModuleColumns::stock(w));
        state.m_strListSql = ListStatements::stockList(m_bHideZeroStock, state.m_strRole != Role::Salesperson);
        break;
    case ModuleProfit:
        list->ResetColumns(ModuleColumns::profit(w));
        state.m_strListSql = ListStatements::profitList();
        break;
    case ModuleContacts:
        list->ResetColumns(ModuleColumns::contacts());
        state.m_strListSql = ListStatements::contactList();
        break;
    default:
        break;
    }

    fitWideColumn();

    // On purchases and sales, the summary starts over with the range shown in the combo and with
    // 所有 for the product.
    if (recordModule) {
        state.m_strSummaryRange = m_rangeCombo->currentText();
        state.m_strSummaryProduct = QStringLiteral("所有");
    }

    fillModuleList(module);
    // The counters are kept up to date by every change of records; they are read again only when unknown.
    if (!m_bTableTotalsKnown) {
        UpdateRecordCounts();
    }
    // The status bar is rebuilt on every call, after the counters it shows are known.
    CreateStatusBar();
    m_client->update();
}

// The chart is refused to a salesperson outright. Both lists are hidden on every call, while the
// chart panel is placed and shown only on the switch into the chart.
void CLedgerDlg::ShowChart()
{
    AppState& state = AppState::instance();
    if (state.m_strRole == Role::Salesperson) {
        MessageBox::show(this, QStringLiteral("没有权限，请与管理员联系！"));
        return;
    }
    if (!m_bLoggedIn) {
        MessageBox::show(this, QStringLiteral("请先登录帐本!"), QStringLiteral("提示"), MessageBox::Warning);
        return;
    }
    m_recordList->hide();
    m_stockList->hide();
    m_rangeCombo->setEnabled(false);
    if (state.m_nModule != ModuleChart) {
        m_toolBar->ReleaseAll();
        m_toolBar->SetPressed(CLedgerToolBar::Chart, true);
        for (QWidget* widget : listModuleControls() + QList<QWidget*>{m_rememberCheck, m_rememberLabel}) {
            widget->hide();
        }
        // The charts and their option row fill the list area down to the status bar.
        m_chartPanel->setGeometry(16, 87, m_client->width() - 32, m_client->height() - 107);
        m_chartPanel->ApplyUnitDisplay();
        m_chartPanel->show();
    }
    state.m_nModule = ModuleChart;
    // The charts are redrawn on every call, even when the chart was already on screen.
    RefreshCharts();
    m_positionLabel->setText(QStringLiteral("当前位置：销售图表"));
}

// The connection is opened for the drawing only and closed right after; if it cannot be reopened,
// the charts keep what they last showed.
void CLedgerDlg::RefreshCharts()
{
    if (!reopenConnection(true)) {
        return;
    }
    m_chartPanel->Refresh(m_db.database());
    m_db.close();
}

// A null start keeps the range the list already had, while an empty but non-null string replaces
// it. The range goes to the stock list for stock and to the record list otherwise.
void CLedgerDlg::ShowQueryResult(int module, const QString& rangeStart, const QString& rangeEnd)
{
    if (!rangeStart.isNull()) {
        CRecordListCtrl* list = module == ModuleStock ? m_stockList : m_recordList;
        list->m_strRangeStart = rangeStart;
        list->m_strRangeEnd = rangeEnd;
    }
    fillModuleList(module);
}

// ModuleNone, the chart and any other value fill nothing.
void CLedgerDlg::fillModuleList(int module)
{
    switch (module) {
    case ModulePurchases:
        FillPurchaseList();
        break;
    case ModuleSales:
        FillSaleList();
        break;
    case ModuleStock:
        FillStockList();
        break;
    case ModuleProfit:
        FillProfitList();
        break;
    case ModuleContacts:
        FillContactList();
        break;
    default:
        break;
    }
}

// The five 100-wide buttons are centred at 4, 9, 14, 19 and 24 twenty-eighths of the width. For w
// = 1400, their left edges are 150, 400, 650, 900 and 1150. The buttons are raised so that they
// lie above the frame.
void CLedgerDlg::layoutCommandRow()
{
    const int w = m_client->width();
    const int h = m_client->height();
    m_commandFrame->setGeometry(10, h - 86, w - 20, 66);
    const int y = h - 65;
    m_addButton->setGeometry(w / 7 - 50, y, 100, 32);
    m_modifyButton->setGeometry((w / 28) * 9 - 50, y, 100, 32);
    m_deleteButton->setGeometry(w / 2 - 50, y, 100, 32);
    m_queryButton->setGeometry((w / 28) * 19 - 50, y, 100, 32);
    m_exportButton->setGeometry((w / 7) * 6 - 50, y, 100, 32);
    for (QWidget* button :
         std::initializer_list<QWidget*>{m_addButton, m_modifyButton, m_deleteButton, m_queryButton, m_exportButton}) {
        button->raise();
    }
}

void CLedgerDlg::layoutWindow()
{
    const int w = m_client->width();
    const int h = m_client->height();
    const int module = AppState::instance().m_nModule;

    // The top band: picture toolbar, position label, display range, logo at (732, 45).
    const QSize toolBarSize = m_toolBar->sizeHint();
    m_toolBar->setGeometry(0, 2, toolBarSize.width(), qMin(toolBarSize.height(), 80));
    const int bandX = toolBarSize.width() + 8;
    m_positionLabel->setGeometry(bandX, 8, 420, 30);
    m_rangeLabel->setGeometry(bandX, 52, 70, 22);
    // The combo ends before the logo at x = 732 where the toolbar leaves room for it.
    m_rangeCombo->setGeometry(bandX + 70, 50, qBound(110, 726 - (bandX + 70), 150), 24);
    // The stock options sit in the top band, right of the logo.
    m_alarmCheck->setGeometry(950, 14, 185, 22);
    m_alarmLabel->setGeometry(1137, 14, 66, 22);
    m_alarmEdit->setGeometry(1205, 14, 50, 22);
    m_alarmUnitLabel->setGeometry(1258, 14, 20, 22);
    m_hideZeroCheck->setGeometry(950, 48, 200, 22);

    // The login controls are centred on the client only while no module is shown.
    if (module == ModuleNone) {
        m_userLabel->setGeometry(w / 2 - 90, h / 2 - 43, 50, 22);
        m_passwordLabel->setGeometry(w / 2 - 90, h / 2 + 7, 50, 22);
        m_userCombo->setGeometry(w / 2 - 26, h / 2 - 43, 110, 22);
        m_passwordEdit->setGeometry(w / 2 - 26, h / 2 + 7, 110, 22);
        m_rememberCheck->setGeometry(w / 2 - 6, h / 2 + 51, 14, 14);
        m_rememberLabel->setGeometry(w / 2 + 8, h / 2 + 50, 79, 14);
        m_loginButton->setGeometry(w / 2 - 108, h / 2 + 75, 80, 28);
        m_exitButton->setGeometry(w / 2 + 35, h / 2 + 75, 80, 28);
        m_hintLabel->setGeometry(w / 2 - 130, h / 2 + 112, qMax(180, m_hintLabel->sizeHint().width()), 15);
    }
    if (m_statusBar) {
        m_statusBar->setGeometry(0, h - 20, w, 20);
    }
    // A visible record list first takes the tall height; the branch below sets the shorter one
    // again for modules from ModulePurchases to ModuleProfit.
    if (m_recordList->isVisible()) {
        m_recordList->setGeometry(6, 87, w - 12, h - 180);
    }
    fitWideColumn();
    // Modules from ModulePurchases to ModuleProfit get both lists and the summary at the shorter
    // height. Any other module but the chart, ModuleNone included, only has its command row laid
    // out again.
    if (module >= ModulePurchases && module <= ModuleProfit) {
        layoutCommandRow();
        m_recordList->setGeometry(6, 87, w - 12, h - 210);
        m_stockList->setGeometry(6, 87, w - 12, h - 210);
        m_summaryLabel->setGeometry(6, h - 124, w - 12, 28);
    } else if (module != ModuleChart) {
        layoutCommandRow();
    } else {
        m_chartPanel->setGeometry(16, 87, w - 32, h - 107);
    }
    m_topLine->setGeometry(0, 0, w, 2);
    m_midLine->setGeometry(0, 82, w, 2);
    // Only the area below the middle line is repainted; the top band is left as drawn.
    m_client->update(0, 83, w, h - 83);
}

// The column gets the client width, less the 12 pixels of margin and less the other columns' total
// scaled by the list's width scale. For a 1280-wide client at scale 1.0, column 8 of a record list
// gets 1280 - 12 - 815 = 453.
void CLedgerDlg::fitWideColumn()
{
    // The last wide column of each list takes what the window's width leaves.
    const int w = m_client->width();
    switch (AppState::instance().m_nModule) {
    case ModulePurchases:
    case ModuleSales:
        m_recordList->SetColumnWidth(8, w - 12 - int(815 * m_recordList->widthScale()));
        break;
    case ModuleStock:
        m_stockList->SetColumnWidth(6, w - 12 - int(714 * m_stockList->widthScale()));
        break;
    case ModuleProfit:
        m_recordList->SetColumnWidth(7, w - 12 - int(648 * m_recordList->widthScale()));
        break;
    default:
        break;
    }
}

// Showing the panel also shows the remember box and its label, but hiding it leaves them alone:
// showModule, ShowChart and autoLogin hide those two themselves.
void CLedgerDlg::setLoginPanelVisible(bool visible)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_userLabel, m_passwordLabel, m_userCombo, m_passwordEdit, m_loginButton, m_exitButton, m_hintLabel}) {
        widget->setVisible(visible);
    }
    if (visible) {
        m_rememberCheck->show();
        m_rememberLabel->show();
    }
}
