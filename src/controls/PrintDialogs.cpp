/*
 * Wraps the print and print-preview dialogs behind a test switch kept in two file-level variables.
 * In test mode no dialog runs: takeTestFile points the printer at the queued PDF path and clears
 * it, so each queued file serves one call.
 */
#include "controls/PrintDialogs.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace
{
bool g_testMode = false;
QString g_nextFile;

// In tests: the queued file, once.
bool takeTestFile(QPrinter* printer)
{
    if (g_nextFile.isEmpty()) {
        return false;
    }
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(g_nextFile);
    // Cleared so that a later print without a new setNextPrintFile acts as a cancel.
    g_nextFile.clear();
    return true;
}
} // namespace

namespace PrintDialogs
{
bool choosePrinter(QWidget* parent, QPrinter* printer)
{
    if (g_testMode) {
        return takeTestFile(printer);
    }
    QPrintDialog dialog(printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    return dialog.exec() == QDialog::Accepted;
}

void preview(QWidget* parent, QPrinter* printer, const std::function<void(QPrinter*)>& paint)
{
    if (g_testMode) {
        if (takeTestFile(printer)) {
            paint(printer);
        }
        return;
    }
    QPrintPreviewDialog dialog(printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    dialog.resize(1000, 800);
    QObject::connect(
        &dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* target) { paint(target); });
    dialog.exec();
}

void enableTestMode(bool on)
{
    g_testMode = on;
    // Switching the mode either way also drops any file still queued.
    g_nextFile.clear();
}

void setNextPrintFile(const QString& pdfPath)
{
    g_nextFile = pdfPath;
}
} // namespace PrintDialogs
