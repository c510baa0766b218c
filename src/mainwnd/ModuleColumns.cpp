/*
 * Defines the column set of each module's list: title, pixel width, alignment and cell kind, with
 * numeric columns right-aligned. Purchases and sales share one layout and differ only in the date
 * title. One column of the record, stock and profit layouts takes width from the client area,
 * never less than 40 pixels. Contacts uses fixed widths only.
 */
#include "mainwnd/ModuleColumns.h"

namespace
{
constexpr Qt::Alignment L = Qt::AlignLeft;
constexpr Qt::Alignment R = Qt::AlignRight;

ListColumn col(const char* title, int width, Qt::Alignment alignment, CellKind kind = CellKind::Text)
{
    return {QString::fromUtf8(title), width, alignment, kind};
}

// The remark width follows the client width: 1000 gives 1000 - 827 = 173, while 850 gives 23 and
// is raised to 40.
QList<ListColumn> recordColumns(const char* dateTitle, int clientWidth)
{
    return {col("序号", 43, L, CellKind::Integer),
            col(dateTitle, 152, L, CellKind::DateTime),
            col("商品名称", 100, L),
            col("数量", 70, R, CellKind::Decimal),
            col("单价", 70, R, CellKind::Decimal),
            col("总金额(元)", 70, R, CellKind::Decimal),
            col("付否", 50, L),
            col("联系人", 80, L),
            col("备注", qMax(40, clientWidth - 827), L),
            col("记录人", 80, L),
            col("记录编号", 70, L, CellKind::Integer)};
}
} // namespace

namespace ModuleColumns
{
QList<ListColumn> purchases(int clientWidth)
{
    return recordColumns("进货日期", clientWidth);
}

QList<ListColumn> sales(int clientWidth)
{
    return recordColumns("销售日期", clientWidth);
}

QList<ListColumn> stock(int clientWidth)
{
    // The date column takes clientWidth - 726, e.g. 800 gives 74 and 750 falls to the 40 floor.
    return {col("序号", 43, L, CellKind::Integer),
            col("商品名称", 160, L),
            col("进货数量", 120, R, CellKind::Decimal),
            col("销售数量", 120, R, CellKind::Decimal),
            col("库存余量", 120, R, CellKind::Decimal),
            col("库存金额(元)", 120, R, CellKind::Decimal),
            col("日期", qMax(40, clientWidth - 726), L)};
}

QList<ListColumn> profit(int clientWidth)
{
    // The date column takes clientWidth - 660, e.g. 800 gives 140.
    return {col("序号", 43, L, CellKind::Integer),
            col("商品名称", 100, L),
            col("平均成本 (元)", 95, R, CellKind::Decimal),
            col("销售数量", 95, R, CellKind::Decimal),
            col("销售金额 (元)", 95, R, CellKind::Decimal),
            col("成本金额 (元)", 95, R, CellKind::Decimal),
            col("盈利金额 (元)", 95, R, CellKind::Decimal),
            col("日期", qMax(40, clientWidth - 660), L)};
}

QList<ListColumn> contacts()
{
    // The record number column is kept in the set but given a width of 0.
    return {col("序号", 43, L, CellKind::Integer),
            col("分组", 80, L),
            col("姓名", 80, L),
            col("性别", 50, L),
            col("单位", 100, L),
            col("手机", 85, L),
            col("电话", 100, L),
            col("Q Q", 80, L),
            col("邮箱", 120, L),
            col("通信地址", 180, L),
            col("其他", 90, L),
            col("备注", 100, L),
            col("记录编号", 0, L, CellKind::Integer)};
}
} // namespace ModuleColumns
