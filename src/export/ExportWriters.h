#pragma once

#include "export/ExportSource.h"

// The two export formats. Both write beside the target and rename the finished file into place, so a
// failure never leaves a partial file at the chosen path, and a file already there stays intact until
// the new one is complete. On failure false is returned and *error says why in Chinese.
namespace ExportWriters
{
// An .xlsx workbook (constant memory, rows streamed in order): row 1 the bold title merged over
// `mergeColumns` columns, row 2 the bold headers, then the rows; numeric columns as numbers shown with
// two decimals where their text is a number, everything else as text. A list longer than a sheet holds
// continues on further sheets, each with the title and header rows. Columns are as wide as their texts.
bool writeWorkbook(const QString& path, const ExportSource& source, const ExportProgress& progress, QString* error);

// Tab-separated GBK text: the header line, then one line per row; every field is followed by a tab, a
// field of a quoted column is written as "'%s\t", and lines end with CR LF.
bool writeText(const QString& path, const ExportSource& source, QString* error);

// The rows of one sheet (the sheet's limit less the title and header rows).
constexpr int RowsPerSheet = 1048576 - 2;
} // namespace ExportWriters
