#pragma once

#include <QDate>
#include <QString>

// The names around an export: the default file name of each list and the file types offered (read by
// FileTypes in the save dialog).
namespace ExportNames
{
// "Excel文件(*.xlsx)|文本文件(*.txt)": the workbook first.
QString typeString();

// "%04d%02d%02d进货记录.xlsx" and the like for a module (ModuleKind); ".xlsx" alone for any other.
QString defaultFileName(int module, const QDate& today);

} // namespace ExportNames
