#pragma once

#include "import/ImportFields.h"
#include "ledger/ImportOperations.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>

class QSqlDatabase;

// How a file is to be read: what it brings in, which sheet, where its titles are and which column
// fills which field. What is left open is found from the file.
struct ImportSettings {
    ImportBatch::Kind kind = ImportBatch::Purchases;
    bool kindChosen = false; // false: the kind the file's titles suggest, `kind` when they suggest none
    int sheet = -1; // below 0: the first sheet the workbook shows
    qint64 titleRow = -1; // the file's row (from 1) that holds the titles; 0 none; -1 found from the file
    QList<ImportField> columns; // empty: guessed from the titles
    bool updateExisting = false;
    bool makeGroups = false;
    bool keepRecordUser = false; // records keep the file's 记录人 (an administrator's import)
    QString userName; // who imports: the 记录人 of the records otherwise
    // Rows the book refused at the last attempt to import, with the reason: left out from now on.
    QHash<qint64, QString> refusedRows;
};

// The file as it will be imported, read before anything is written: the first rows as they stand,
// every row that cannot be taken with its reason, and what the import will write (`batch`).
struct ImportPreview {
    QString error; // the file cannot be read, or a field every row needs has no column (in Chinese)
    ImportBatch::Kind kind = ImportBatch::Purchases;
    QStringList sheets; // of a workbook
    int sheet = 0; // the sheet read
    qint64 titleRow = 0;
    QStringList titles;
    QList<ImportField> columns; // one per column of the file
    QList<QStringList> firstRows;
    QList<qint64> firstRowNumbers;
    qint64 rows = 0; // rows with data
    qint64 existing = 0; // rows naming a product or contact the book (or an earlier row) has
    QStringList missingGroups; // contact groups the book does not have
    QList<ImportProblem> problems;
    ImportBatch batch;
    bool cancelled = false; // the reading was stopped (取消): nothing of the file is shown

    bool ready() const { return error.isEmpty() && batch.size() > 0; }
};

namespace ImportPlanner
{
constexpr int PreviewRows = 20;
// More rows than this are refused: a file that large is split and imported in parts.
constexpr qint64 MaxRows = 300000;
// The rows a title row is looked for in.
constexpr int TitleSearchRows = 10;

// Told the rows read so far now and then; false stops the reading.
using PreviewProgress = std::function<bool(qint64 rowsRead)>;
// Rows read between two calls of the progress.
constexpr qint64 ProgressRows = 2048;

// Reads the file at `path` as `settings` say, and checks each row against what book `db` holds now.
// May run on a thread of its own with a connection of its own.
ImportPreview preview(const QSqlDatabase& db,
                      const QString& path,
                      const ImportSettings& settings,
                      const PreviewProgress& progress = {});
// The stored form 'YYYY-MM-DD HH:MM:SS' of a date as spreadsheets and this program write it; empty
// when the text is no date.
QString storedDate(const QString& text);
// A number as spreadsheets write it (a thousands separator and a currency sign allowed); false when
// the text is none.
bool parseNumber(const QString& text, double* value);
} // namespace ImportPlanner
