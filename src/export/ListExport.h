#pragma once

#include "export/ExportSource.h"

class QAbstractItemModel;

// What the export takes from the main window: the list of the current module with its title and the
// columns that hold numbers or get an apostrophe in the text file.
namespace ListExport
{
// The rows come from `rows` in the order shown, as `cell` reads them (row and column as shown); the
// titles are the model's header texts. `summary` is the summary text of the list (without "汇总信息：",
// which this adds where it belongs).
ExportSource sourceFor(int module,
                       const QAbstractItemModel* rows,
                       std::function<QString(int row, int column)> cell,
                       const QString& summary,
                       const QString& stockSummary);
} // namespace ListExport
