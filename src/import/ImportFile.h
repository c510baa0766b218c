#pragma once

#include "import/DelimitedReader.h"
#include "import/WorkbookReader.h"

#include <QStringList>
#include <memory>

// The rows of a file to import, whatever its format: an .xlsx sheet, or a text table (.csv, the program's
// own tab-separated .txt). The program's text export marks text with a leading apostrophe; it is taken
// off again.
class ImportFile
{
public:
    // Opens the file and, for a workbook, its sheet `sheet` (below 0: the first the workbook shows);
    // false with the reason in Chinese. A text
    // table's separator is looked for from row `titleRow` on when it is above 0.
    bool open(const QString& path, int sheet, QString* error, qint64 titleRow = 0);
    // The sheets of a workbook; empty for a text table.
    QStringList sheetNames() const;
    // The workbook's sheet being read; 0 for a text table.
    int sheet() const { return m_sheet; }
    bool next(QStringList* fields);
    QString error() const;
    // The row of the file (the sheet's row, or the text's line) of the last row returned, from 1.
    qint64 rowNumber() const;
    // Only for tests: the most a sheet may unpack to.
    void setPartLimit(qint64 bytes) { m_partLimit = bytes; }

private:
    std::unique_ptr<WorkbookReader> m_workbook;
    std::unique_ptr<DelimitedReader> m_text;
    qint64 m_partLimit = WorkbookReader::MaxPartBytes;
    int m_sheet = 0;
};
