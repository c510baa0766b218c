#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

// The one way the program asks for a printer and shows a print preview (the system's printers through
// CUPS). In tests no dialog opens: printing goes to the PDF file the test queued (none queued: the user
// cancelled), and a preview draws its pages once into the file queued for it.
namespace PrintDialogs
{
// The print dialog for `printer`; false when the user cancelled.
bool choosePrinter(QWidget* parent, QPrinter* printer);
// The preview of what `paint` draws on the printer it is given.
void preview(QWidget* parent, QPrinter* printer, const std::function<void(QPrinter*)>& paint);

void enableTestMode(bool on);
void setNextPrintFile(const QString& pdfPath);
} // namespace PrintDialogs
