#pragma once

#include "export/ExportSource.h"

#include <functional>

class QPdfWriter;

// The two export formats. Both write beside the target and rename the finished file into place, so a
// failure never leaves a partial file at the chosen path, and a file already there stays intact until
// the new one is complete. On failure false is returned and *error says why in Chinese.
namespace ExportWriters
{
// An .xlsx workbook (constant memory, rows streamed in order): row 1 the bold title merged over
// `mergeColumns` columns, row 2 the bold headers, then the rows; numeric columns as numbers shown with
// two decimals where their text is a number, everything else as text. A list longer than a sheet holds
// continues on further sheets, each with the title and header rows. Columns are as wide as their texts.
// A text longer than a cell holds (32,767 characters) keeps what fits; each such cell is added to *cut.
// Every call of the workbook library is checked: the first that fails ends the export with its reason.
struct CutCell {
    int row = 0; // row of the list, from 0
    int column = 0;
    int length = 0; // characters of the whole text
};
bool ExportToSpreadsheet(const QString& path,
                         const ExportSource& source,
                         const ExportProgress& progress,
                         QString* error,
                         QList<CutCell>* cut = nullptr);

// What the user is told about cells cut short (empty when none): which rows and columns, and that the
// text export keeps them whole.
QString describeCutCells(const QList<CutCell>& cut, const QStringList& headers);

// Tab-separated GB18030 text (the same bytes as GBK for every GBK character): the header line, then one
// line per row; every field is followed by a tab, a field of a quoted column, or one a spreadsheet would
// read as a formula, is written as "'%s\t", tabs and line breaks inside a field become spaces, and lines
// end with CR LF.
bool ExportToText(const QString& path, const ExportSource& source, QString* error);

// "无法保存文件…" with the reason, as every export says it.
QString failure(const QString& path, const QString& detail);
// Gives the finished part file the permissions of a new file of the user and renames it over `path`; on
// failure the part is removed and *error says why.
bool renameIntoPlace(const QString& part, const QString& path, QString* error);

// A PDF file written beside `path` (a part file named after `stem`) by `draw`, which sets the writer up and
// draws the pages, then renamed into place; a failure or a cancel (draw false with no reason) leaves no
// file. *error says why in Chinese.
bool writePdfFile(const QString& path,
                  const QString& stem,
                  const std::function<bool(QPdfWriter& writer, QString* reason)>& draw,
                  QString* error);

// The rows of one sheet (the sheet's limit less the title and header rows).
constexpr int RowsPerSheet = 1048576 - 2;
} // namespace ExportWriters
