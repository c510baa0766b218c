/*
 * Builds the default export file name for a module and the file types the save dialog offers.
 */
#include "export/ExportNames.h"

#include "state/AppState.h"

namespace ExportNames
{
QString typeString()
{
    return QStringLiteral("Excel文件(*.xlsx)|文本文件(*.txt)");
}

QString defaultFileName(int module, const QDate& today)
{
    QString list;
    switch (module) {
    case ModulePurchases:
        list = QStringLiteral("进货记录");
        break;
    case ModuleSales:
        list = QStringLiteral("销售记录");
        break;
    case ModuleStock:
        list = QStringLiteral("库存统计");
        break;
    case ModuleProfit:
        list = QStringLiteral("盈利分析");
        break;
    case ModuleContacts:
        list = QStringLiteral("供应商信息");
        break;
    default:
        // An unknown module gets no date and no list name.
        return QStringLiteral(".xlsx");
    }
    // The date is zero-padded to eight digits, so month 3 becomes "03".
    return QString::asprintf("%04d%02d%02d", today.year(), today.month(), today.day()) + list + QStringLiteral(".xlsx");
}

} // namespace ExportNames
