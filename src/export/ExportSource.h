#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// What an export writes: the list on screen as the user sees it (rows in their shown order), its title
// and which of its columns are numbers (workbook) or carry a leading apostrophe (text file).
struct ExportSource {
    QString title;
    int mergeColumns = 10; // the title's cell spans this many columns
    QStringList headers;
    int rowCount = 0;
    std::function<QString(int row, int column)> cell;
    QSet<int> numericColumns;
    // Numbers of the numeric columns are shown with two decimals; otherwise (contact numbers) as typed.
    bool numbersWithCents = true;
    QSet<int> quotedColumns;
};

// Progress in per cent of the cells written; called only when the value changes.
using ExportProgress = std::function<void(int percent)>;
