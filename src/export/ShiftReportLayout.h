#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct ShiftReport;

// An X or Z report as it is shown and printed: its title and its figures as caption and value, the same
// on the receipt printer's roll and on an A4 page.
namespace ShiftReportLayout
{
// "日结单 第 N 号" for a Z report, "X 报表（未日结）" for an X report.
QString title(const ShiftReport& report);
QList<QPair<QString, QString>> figures(const ShiftReport& report);
// The report as lines of at most `columns` columns, for the receipt printer.
QStringList lines(const ShiftReport& report, const QString& shopName, int columns);
} // namespace ShiftReportLayout
