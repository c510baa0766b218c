/*
 * Builds the export description of the current module's list from its model: header texts cut to
 * 99 characters, the row count and the cell reader, then, by module, the title and which columns
 * are numeric or quoted.
 */
#include "export/ListExport.h"

#include "state/AppState.h"

#include <QAbstractItemModel>

namespace ListExport
{
ExportSource sourceFor(int module,
                       const QAbstractItemModel* rows,
                       std::function<QString(int row, int column)> cell,
                       const QString& summary,
                       const QString& stockSummary)
{
    ExportSource source;
    const QAbstractItemModel* model = rows;
    for (int column = 0; column < model->columnCount(); ++column) {
        // Header texts are read with room for 99 characters.
        source.headers.append(model->headerData(column, Qt::Horizontal).toString().left(99));
    }
    source.rowCount = model->rowCount();
    source.cell = std::move(cell);
    switch (module) {
    // The stock title is stockSummary as given, with no "汇总信息：" prefix, merged over seven columns.
    case ModuleStock:
        source.title = stockSummary;
        source.mergeColumns = 7;
        source.numericColumns = {2, 3, 4};
        source.quotedColumns = {1};
        break;
    case ModuleProfit:
        source.title = QStringLiteral("汇总信息：") + summary;
        source.numericColumns = {2, 3, 4, 5, 6};
        source.quotedColumns = {1};
        break;
    case ModuleContacts:
        // The address book has no summary line: the title names the list and its size.
        source.title = QStringLiteral("汇总信息：通讯录，共%1位联系人").arg(source.rowCount);
        source.numericColumns = {3, 4, 5};
        // Contact numbers are not given the two-decimal display.
        source.numbersWithCents = false;
        source.quotedColumns = {5, 6, 7, 8};
        break;
    // Any other module gets columns 3–5 as numbers and 1, 2, 8 quoted.
    default:
        source.title = QStringLiteral("汇总信息：") + summary;
        source.numericColumns = {3, 4, 5};
        source.quotedColumns = {1, 2, 8};
        break;
    }
    return source;
}
} // namespace ListExport
