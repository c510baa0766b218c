#pragma once

#include "export/ExportSource.h"

class CRecordListCtrl;

// What the export takes from the main window: the list of the current module with its title and the
// columns that hold numbers or get an apostrophe in the text file.
namespace ListExport
{
// `summary` is the summary text of the list (without "汇总信息：", which this adds where it belongs).
ExportSource sourceFor(int module, const CRecordListCtrl* list, const QString& summary, const QString& stockSummary);
} // namespace ListExport
