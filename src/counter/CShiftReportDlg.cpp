/*
 * A dialog that shows one shift report as text laid out for a wide receipt and prints it two ways.
 * PrintReceipt lays the report out again at the configured printer's column count and sends it
 * through ReceiptPrinter::printLines, never opening the drawer. PrintPage turns the report's
 * figures into a two-column list and prints it through ListPrint on an A4 printer the user picks.
 * Both read the copy of the report taken at construction.
 */
#include "counter/CShiftReportDlg.h"

#include "controls/MessageBox.h"
#include "controls/PrintDialogs.h"
#include "counter/ReceiptPrinter.h"
#include "export/ListPrint.h"
#include "export/ReceiptLayout.h"
#include "export/ShiftReportLayout.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

CShiftReportDlg::CShiftReportDlg(const ShiftReport& report, QWidget* parent)
    : QDialog(parent)
    , m_report(report)
{
    setWindowTitle(ShiftReportLayout::title(report));
    m_textView = new QPlainTextEdit(this);
    m_textView->setReadOnly(true);
    // A font whose Chinese characters are exactly two Latin ones wide keeps the roll's columns.
    QFont mono(QStringLiteral("Noto Sans Mono CJK SC"));
    mono.setStyleHint(QFont::Monospace);
    m_textView->setFont(mono);
    m_textView->setPlainText(
        ShiftReportLayout::lines(report, ReceiptPrinterSettings::load().shopName, ReceiptLayout::WideColumns)
            .join(QLatin1Char('\n')));
    const QFontMetrics metrics(mono);
    // The minimum width is the width of WideColumns plus four zeros in the same font, leaving a
    // little room beyond the text columns.
    m_textView->setMinimumWidth(metrics.horizontalAdvance(QString(ReceiptLayout::WideColumns + 4, QLatin1Char('0'))));
    // The height fits the lines plus two spare lines and 80 pixels for the buttons, capped at 720:
    // at a line spacing of 20 and 30 lines that is 20 × 32 + 80 = 720, the cap.
    resize(minimumWidth() + 40, std::min(720, metrics.lineSpacing() * (m_textView->blockCount() + 2) + 80));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* roll = buttons->addButton(QStringLiteral("打印收据(&R)"), QDialogButtonBox::ActionRole);
    QPushButton* page = buttons->addButton(QStringLiteral("打印 A4/PDF(&A)"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_textView, 1);
    layout->addWidget(buttons);
    connect(roll, &QPushButton::clicked, this, &CShiftReportDlg::PrintReceipt);
    connect(page, &QPushButton::clicked, this, &CShiftReportDlg::PrintPage);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// A till with no receipt printer set gets a warning and false before anything is laid out.
bool CShiftReportDlg::PrintReceipt()
{
    const ReceiptPrinterSettings settings = ReceiptPrinterSettings::load();
    if (settings.kind == ReceiptPrinterSettings::None) {
        MessageBox::warning(this, QStringLiteral("这台电脑还没有设置收银打印机（设置 → 收银打印机）。"));
        return false;
    }
    // The PDF name is used only when the printer setting is a PDF folder. A report with a Z number
    // is named by that number; any other is named by the digits of its closed text, so a closed
    // text of 12:30:05 gives 123005.
    const QString name = m_report.zNumber > 0
                             ? QStringLiteral("日结单-%1.pdf").arg(m_report.zNumber)
                             : QStringLiteral("X报表-%1.pdf")
                                   .arg(QString(m_report.closed).remove(QRegularExpression(QStringLiteral("[^0-9]"))));
    const QString failure = ReceiptPrinter::printLines(
        settings, ShiftReportLayout::lines(m_report, settings.shopName, settings.columns), false, name);
    if (!failure.isEmpty()) {
        MessageBox::warning(this, QStringLiteral("没有打印出来：%1").arg(failure));
        return false;
    }
    return true;
}

// Each figure becomes a row with its label in column 0 and its amount in column 1, and column 1 is
// right-aligned.
void CShiftReportDlg::PrintPage()
{
    const QList<QPair<QString, QString>> figures = ShiftReportLayout::figures(m_report);
    PrintedList printed;
    printed.list.title = ShiftReportLayout::title(m_report);
    printed.list.mergeColumns = 2;
    printed.list.headers = {QStringLiteral("项目"), QStringLiteral("金额")};
    printed.list.rowCount = int(figures.size());
    // The lambda captures its own copy of figures, so the cell function stays usable for the whole
    // print.
    printed.list.cell
        = [figures](int row, int column) { return column == 0 ? figures.at(row).first : figures.at(row).second; };
    printed.rightAligned = {1};
    printed.bookName = AppState::instance().m_strBookName;
    printed.summary = ShiftReportLayout::title(m_report);
    printed.printDate = Clock::now().date();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // A cancelled printer choice ends the print with no message.
    if (!PrintDialogs::choosePrinter(this, &printer)) {
        return;
    }
    int pages = 0;
    QString error;
    // A failed print warns only when ListPrint gives error text.
    if (!ListPrint::print(&printer, printed, {}, &pages, &error) && !error.isEmpty()) {
        MessageBox::warning(this, error);
    }
}
