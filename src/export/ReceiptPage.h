#pragma once

#include <QPageSize>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

// A receipt drawn on a page of the receipt paper's width, for printers that take pages rather than
// ESC/POS bytes and for PDF files. The lines are those of ReceiptLayout: each character sits in the
// columns it takes on a receipt printer (one for ASCII, two for the rest), so the columns line up as
// they do on the roll.
namespace ReceiptPage
{
// A page 58 mm (32 columns) or 80 mm (48 columns) wide and as long as `lineCount` lines need.
QPageSize pageSize(int columns, int lineCount);
// Draws `lines` on the device's current page; false with the reason in Chinese when it could not begin.
bool draw(QPagedPaintDevice* device, const QStringList& lines, int columns, QString* error);
// Writes the receipt to the PDF file `path`, replacing it only once it is complete.
bool writePdf(const QString& path, const QStringList& lines, int columns, QString* error);
} // namespace ReceiptPage
