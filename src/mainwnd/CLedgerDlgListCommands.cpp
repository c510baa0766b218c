/*
 * Routes the record list's context-menu commands to the window's methods. It also holds the
 * contact lookup, the detail records view, a query dialog per module and the export of the shown
 * list to a text or spreadsheet file. An export runs in order: ChooseExportFile picks the path,
 * listExportSource builds what is written from the list and summary on screen, and ExportList
 * writes it. While ExportList writes, the status bar shows progress, and the bar is rebuilt
 * afterwards.
 */
#include "mainwnd/CLedgerDlg.h"

#include "catalog/CContactInfoDlg.h"
#include "controls/FileDialog.h"
#include "controls/FileTypes.h"
#include "controls/MessageBox.h"
#include "db/ContactStatements.h"
#include "export/ExportNames.h"
#include "export/ExportWriters.h"
#include "export/ListExport.h"
#include "mainwnd/CProgStatusBar.h"
#include "mainwnd/CRecordListCtrl.h"
#include "queries/CQueryContactDlg.h"
#include "queries/CQueryProfitDlg.h"
#include "queries/CQueryPurchaseDlg.h"
#include "queries/CQuerySaleDlg.h"
#include "queries/CQueryStockDlg.h"
#include "records/CDetailRecordsDlg.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace
{
// The column in which putRecordRow writes a record's person field.
constexpr int ContactColumn = 7;
}

// Commands without a case are ignored.
void CLedgerDlg::onListCommand(int command)
{
    switch (command) {
    case CRecordListCtrl::CmdAddRecord:
        AddRecord();
        break;
    case CRecordListCtrl::CmdModifyRecord:
        ModifyRecord();
        break;
    case CRecordListCtrl::CmdDeleteRecords:
        DeleteRecords();
        break;
    case CRecordListCtrl::CmdTogglePaid:
        TogglePaid();
        break;
    case CRecordListCtrl::CmdShowContact:
        ShowContactInfo();
        break;
    case CRecordListCtrl::CmdShowDetails:
        ShowDetailRecords();
        break;
    case CRecordListCtrl::CmdQuery:
        OpenQueryDialog();
        break;
    case CRecordListCtrl::CmdExport:
        ExportList();
        break;
    case CRecordListCtrl::CmdPrint:
        PrintList();
        break;
    case CRecordListCtrl::CmdPrintPreview:
        PreviewList();
        break;
    case CRecordListCtrl::CmdExportPdf:
        ExportPdf();
        break;
    case CRecordListCtrl::CmdImport:
        ImportData(true);
        break;
    default:
        break;
    }
}

// The selection is checked before the module, so any module warns when no row is selected. Looking
// up the contact opens a fresh connection and closes it again before the card is shown.
void CLedgerDlg::ShowContactInfo()
{
    const int row = m_recordList->selectionMark();
    if (row < 0) {
        MessageBox::warning(this, QStringLiteral("请选择您要查询联系人的行!"));
        return;
    }
    const int module = AppState::instance().m_nModule;
    if (module != ModulePurchases && module != ModuleSales) {
        return;
    }
    const QString name = m_recordList->GetItemText(row, ContactColumn);
    m_recordList->setFocus();
    if (name.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("联系人一项为空!无法查询"));
        return;
    }
    if (!reopenConnection(true)) {
        return;
    }
    QSqlQuery query(m_db.database());
    if (!runQuery(m_db.database(), ContactStatements::byName(name), &query)) {
        reportDatabaseError(this, query.lastError());
        return;
    }
    const bool known = query.next();
    // The query is finished before the connection closes, so nothing is still reading from it.
    query.finish();
    m_db.close();
    if (!known) {
        MessageBox::show(this, QStringLiteral("此联系人未在通讯录中,请添加!"));
        return;
    }
    CContactInfoDlg card(name, this);
    card.exec();
}

// The detail records, query and export dialogs are built in their own parts of the program; until they
// are, their commands do nothing.
void CLedgerDlg::ShowDetailRecords()
{
    const int module = AppState::instance().m_nModule;
    if (module != ModuleStock && module != ModuleProfit) {
        return;
    }
    // Stock rows live in the stock list, profit rows in the record list; column 1 names the product.
    const CRecordListCtrl* list = module == ModuleStock ? m_stockList : m_recordList;
    // Without a selected row the dialog still opens, with an empty name and the list's date range.
    const int row = list->selectionMark();
    CDetailRecordsDlg dialog(this);
    dialog.m_strName = row >= 0 ? list->GetItemText(row, 1) : QString();
    dialog.m_strRangeStart = list->m_strRangeStart;
    dialog.m_strRangeEnd = list->m_strRangeEnd;
    dialog.exec();
}

void CLedgerDlg::OpenQueryDialog()
{
    // Each module's dialog is owned through the common base and destroyed when this method
    // returns.
    std::unique_ptr<QueryDialogBase> dialog;
    switch (AppState::instance().m_nModule) {
    case ModulePurchases:
        dialog = std::make_unique<CQueryPurchaseDlg>(this);
        break;
    case ModuleSales:
        dialog = std::make_unique<CQuerySaleDlg>(this);
        break;
    case ModuleStock:
        dialog = std::make_unique<CQueryStockDlg>(this);
        break;
    case ModuleProfit:
        dialog = std::make_unique<CQueryProfitDlg>(this);
        break;
    case ModuleContacts:
        dialog = std::make_unique<CQueryContactDlg>(this);
        break;
    default:
        return; // the login panel and the charts have nothing to filter
    }
    dialog->exec();
}

// Returns an empty string when the dialog is cancelled or the user declines to replace an existing
// file.
QString CLedgerDlg::chooseOutputFile(const QString& caption, const QString& defaultName, const QString& typeString)
{
    int typeIndex = 0;
    const QString chosen = FileDialog::getExportFileName(this, caption, defaultName, typeString, &typeIndex);
    if (chosen.isEmpty()) {
        return QString();
    }
    // A name whose extension is no type of the list gets the chosen type's: something is always written,
    // and the success message names the file actually written.
    const QString path = FileTypes::withKnownExtension(chosen, FileTypes::parseTypes(typeString), typeIndex);
    return MessageBox::askReplaceExisting(this, path) ? path : QString();
}

// *path is always written. The name and extension are set only when true is returned.
bool CLedgerDlg::ChooseExportFile(QString* path, QString* fileName, QString* extension)
{
    *path = chooseOutputFile(QStringLiteral("导出"),
                             ExportNames::defaultFileName(AppState::instance().m_nModule, Clock::now().date()),
                             ExportNames::typeString());
    if (path->isEmpty()) {
        return false;
    }
    const QFileInfo info(*path);
    *fileName = info.fileName();
    *extension = info.suffix();
    return true;
}

ExportSource CLedgerDlg::listExportSource(int module) const
{
    // The stock module exports the stock list and every other module the record list. Both
    // summaries are passed along for ListExport to choose from.
    const CRecordListCtrl* list = module == ModuleStock ? m_stockList : m_recordList;
    return ListExport::sourceFor(
        module,
        list->model(),
        [list](int row, int column) { return list->GetItemText(row, column); },
        m_strSummary,
        m_strStockSummary);
}

void CLedgerDlg::ExportList()
{
    // Only when both lists are empty is the export refused, so a leftover in the hidden list also
    // lets it proceed.
    if (m_recordList->GetItemCount() == 0 && m_stockList->GetItemCount() == 0) {
        MessageBox::warning(this, QStringLiteral("当前表单中没有数据可导出！"), QStringLiteral("无法导出"));
        return;
    }
    QString path;
    QString fileName;
    QString extension;
    if (!ChooseExportFile(&path, &fileName, &extension)) {
        return;
    }
    const ListReading reading(this);
    const ExportSource source = listExportSource(AppState::instance().m_nModule);
    m_exportProgress.clear();
    m_statusBar->SetPaneText(3, QStringLiteral("\t\t正在导出文件..."));
    m_statusBar->SetProgress(0);
    QString error;
    QList<ExportWriters::CutCell> cut;
    bool written = false;
    // The extension is compared case-sensitively. Anything other than "txt" is written as a
    // spreadsheet.
    if (extension == QLatin1String("txt")) {
        written = ExportWriters::ExportToText(path, source, &error);
    } else {
        written = ExportWriters::ExportToSpreadsheet(
            path,
            source,
            [this](int percent) {
                m_exportProgress.append(percent);
                m_statusBar->SetProgress(unsigned(percent));
                // The window keeps painting while a big list is written.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            &error,
            &cut);
    }
    if (!written) {
        MessageBox::error(this, error, QStringLiteral("导出失败"));
        // Rebuilding the bar clears the progress and the export text in pane 3, on failure as on
        // success.
        CreateStatusBar();
        return;
    }
    m_statusBar->SetPaneText(3, QStringLiteral("\t\t导出完成"));
    // Cells cut short to fit the sheet are named with the success, never passed over in silence.
    const QString cutNote = ExportWriters::describeCutCells(cut, source.headers);
    MessageBox::show(this,
                     QStringLiteral("%1已经成功保存！").arg(fileName)
                         + (cutNote.isEmpty() ? QString() : QStringLiteral("\n\n") + cutNote),
                     QStringLiteral("导出成功"),
                     cutNote.isEmpty() ? MessageBox::Information : MessageBox::Warning);
    CreateStatusBar();
}
