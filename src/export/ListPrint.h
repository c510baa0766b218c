#pragma once

#include "export/ExportSource.h"

#include <QDate>
#include <QFont>
#include <QRgb>
#include <functional>

class QPagedPaintDevice;

// Pages of the list on screen, for a printer or a PDF file: on every page the book's name and the list's
// summary line as the title, the column titles, the rows in the order shown (numbers right-aligned, the
// list's colours, long texts wrapped), and "第 N 页 / 共 M 页" with the print date at the foot. The columns
// share the page's width; a list too wide for a portrait page goes on landscape pages.
struct PrintedList {
    ExportSource list; // headers and rows as the export takes them
    QSet<int> rightAligned; // the columns the list on screen aligns to the right
    QString bookName;
    QString summary;
    std::function<QRgb(int row)> rowColor; // 0 or unset: black
    QDate printDate;
};

// Progress in per cent of the rows drawn; returns false to stop (the print is then cancelled).
using PrintProgress = std::function<bool(int percent)>;

namespace ListPrint
{
// The font of printed pages (a chart's title too), with its Chinese text embedded in a PDF.
QFont pageFont(double pointSize, bool bold);
// Its families, for text drawn by others on a printed page (a chart's labels).
QStringList pageFontFamilies();

// Whether the list's columns need a landscape page of `device`'s size.
bool needsLandscape(QPagedPaintDevice* device, const PrintedList& list);

// Draws every page on `device` (already set up: size, orientation). False when cancelled or the device
// failed; *error says why in Chinese (empty when cancelled). *pages receives the number of pages.
bool print(QPagedPaintDevice* device,
           const PrintedList& list,
           const PrintProgress& progress,
           int* pages,
           QString* error);

// The same pages as an A4 PDF file, written beside `path` and renamed into place, Chinese text in an
// embedded CJK font. A failure or a cancel leaves no file. *error says why in Chinese.
bool writePdf(const QString& path, const PrintedList& list, const PrintProgress& progress, QString* error);
} // namespace ListPrint
