// Print, print preview and PDF of the list on screen and of the chart, through one drawing code.
#include "mainwnd/CLedgerDlg.h"

#include "charts/CChartPanel.h"
#include "charts/CTChart.h"
#include "config/FileReplace.h"
#include "controls/MessageBox.h"
#include "controls/PrintDialogs.h"
#include "export/ExportNames.h"
#include "export/ExportWriters.h"
#include "export/ListPrint.h"
#include "mainwnd/CProgStatusBar.h"
#include "mainwnd/CRecordListCtrl.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>

namespace
{
const QString PdfType = QStringLiteral("PDF文件(*.pdf)");

// The chart on screen, scaled to the page under its title.
bool drawChart(QPagedPaintDevice* device, CTChart* chart)
{
    QPainter painter;
    if (!painter.begin(device)) {
        return false;
    }
    const QFont title = ListPrint::pageFont(14, true);
    painter.setFont(title);
    const QFontMetrics metrics(title, device);
    const QRect page(0, 0, device->width(), device->height());
    painter.drawText(QRect(0, 0, page.width(), metrics.height() * 2), Qt::AlignCenter, chart->Title());
    // The chart's own texts in the page's fonts while it is drawn, so that they read back as typed.
    const QStringList screenFamilies = chart->TextFamilies();
    chart->SetTextFamilies(ListPrint::pageFontFamilies());
    chart->render(&painter, QRectF(0, metrics.height() * 2, page.width(), page.height() - metrics.height() * 2));
    chart->SetTextFamilies(screenFamilies);
    return painter.end();
}
} // namespace

CTChart* CLedgerDlg::chartOnScreen() const
{
    if (AppState::instance().m_nModule != ModuleChart || !m_chartPanel) {
        return nullptr;
    }
    return m_chartPanel->m_barChart->isVisible() ? m_chartPanel->m_barChart : m_chartPanel->m_lineChart;
}

PrintedList CLedgerDlg::printedList() const
{
    const int module = AppState::instance().m_nModule;
    const CRecordListCtrl* list = module == ModuleStock ? m_stockList : m_recordList;
    PrintedList printed;
    printed.list = listExportSource(module);
    // Cells are aligned as on screen.
    for (int column = 0; column < list->model()->columnCount(); ++column) {
        const auto alignment
            = list->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        if (alignment & Qt::AlignRight) {
            printed.rightAligned.insert(column);
        }
    }
    printed.bookName = AppState::instance().m_strBookName;
    if (module == ModuleContacts) {
        // The address book has no summary line: the title names the list and its size.
        printed.summary = QStringLiteral("通讯录，共%1位联系人").arg(list->GetItemCount());
    } else {
        printed.summary = module == ModuleStock ? m_strStockSummary : m_strSummary;
    }
    printed.rowColor = [list](int row) {
        const QColor color = list->rowModel()->itemColor(row);
        return color == Qt::black ? QRgb(0) : color.rgb();
    };
    printed.printDate = Clock::now().date();
    return printed;
}

bool CLedgerDlg::somethingToPrint()
{
    if (chartOnScreen()) {
        return true;
    }
    const int module = AppState::instance().m_nModule;
    const CRecordListCtrl* list = module == ModuleStock ? m_stockList : m_recordList;
    if (module == ModuleNone || list->GetItemCount() == 0) {
        MessageBox::warning(this, QStringLiteral("当前表单中没有数据可导出！"), QStringLiteral("无法导出"));
        return false;
    }
    return true;
}

void CLedgerDlg::orientPages(QPrinter* printer)
{
    // A chart is wide; a list goes landscape when its columns need it.
    const bool landscape = chartOnScreen() || ListPrint::needsLandscape(printer, printedList());
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void CLedgerDlg::paintPages(QPrinter* printer)
{
    const ListReading reading(this);
    orientPages(printer);
    if (CTChart* chart = chartOnScreen()) {
        drawChart(printer, chart);
        return;
    }
    const PrintedList printed = printedList();
    int pages = 0;
    QString error;
    if (!ListPrint::print(printer, printed, {}, &pages, &error) && !error.isEmpty()) {
        MessageBox::error(this, error, QStringLiteral("打印失败"));
    }
}

void CLedgerDlg::PrintList()
{
    if (!somethingToPrint()) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Korvane店铺帐本"));
    if (PrintDialogs::choosePrinter(this, &printer)) {
        paintPages(&printer);
    }
}

void CLedgerDlg::PreviewList()
{
    if (!somethingToPrint()) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The preview's orientation buttons show the pages' orientation from the start.
    orientPages(&printer);
    PrintDialogs::preview(this, &printer, [this](QPrinter* target) { paintPages(target); });
}

void CLedgerDlg::ExportPdf()
{
    if (!somethingToPrint()) {
        return;
    }
    const QDate today = Clock::now().date();
    // A chart has no name of the export's: it is named by its title.
    const QString defaultName
        = (chartOnScreen()
               ? today.toString(QStringLiteral("yyyyMMdd")) + chartOnScreen()->Title()
               : QFileInfo(ExportNames::defaultFileName(AppState::instance().m_nModule, today)).completeBaseName())
          + QStringLiteral(".pdf");
    const QString path = chooseOutputFile(QStringLiteral("导出PDF"), defaultName, PdfType);
    if (path.isEmpty()) {
        return;
    }
    QString error;
    bool written = false;
    if (CTChart* chart = chartOnScreen()) {
        // The chart's page goes through a printer in PDF mode, beside the target and renamed into place.
        const QString part = FileReplace::partFileBeside(path, QStringLiteral("pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(part);
        printer.setPageOrientation(QPageLayout::Landscape);
        if (part.isEmpty() || !drawChart(&printer, chart)) {
            FileReplace::discardPart(part);
            error = ExportWriters::failure(path, QStringLiteral("不能在该文件夹中写入文件"));
        } else {
            written = ExportWriters::renameIntoPlace(part, path, &error);
        }
    } else {
        // Progress in the status bar; the window takes no other input meanwhile, and 取消 stops the writing
        // and leaves no file.
        QProgressDialog cancel(QStringLiteral("正在导出PDF..."), QStringLiteral("取消"), 0, 100, this);
        cancel.setWindowTitle(QStringLiteral("导出PDF"));
        cancel.setWindowModality(Qt::WindowModal);
        cancel.setMinimumDuration(500);
        m_statusBar->SetPaneText(3, QStringLiteral("\t\t正在导出PDF..."));
        const ListReading reading(this);
        written = ListPrint::writePdf(
            path,
            printedList(),
            [this, &cancel](int percent) {
                m_statusBar->SetProgress(unsigned(std::max(1, percent)));
                cancel.setValue(percent);
                QCoreApplication::processEvents();
                return !cancel.wasCanceled();
            },
            &error);
        const bool cancelled = cancel.wasCanceled();
        cancel.reset();
        CreateStatusBar();
        if (cancelled) {
            return;
        }
    }
    if (!written) {
        MessageBox::error(this, error, QStringLiteral("导出失败"));
        return;
    }
    MessageBox::show(this,
                     QStringLiteral("%1已经成功保存！").arg(QFileInfo(path).fileName()),
                     QStringLiteral("导出成功"),
                     MessageBox::Information);
}
