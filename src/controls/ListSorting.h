#pragma once

#include <QString>
#include <vector>

class RowTable;

// How a column click compares rows, decided from the text of the list's second row.
enum class CompareKind {
    Integer,
    Text,
    Decimal,
    Date,
};

namespace ListSorting
{
// The rules in order: a "." makes decimals, 年 月 日 make dates, empty is text, all digits is
// integers, anything else (a minus sign too) is text.
CompareKind kindOf(const QString& secondRowText);

// Year, month and day of a "…年…月…日" text as one number yyyymmdd (time of day ignored).
qint64 dayKey(const QString& text);

// The order of `viewRows` (row positions as shown, each mapped to a source row of `table` by
// `sourceOf`) after sorting by `column`. Equal rows keep their order. Keys are computed once per
// row; text is compared by its GBK bytes, ranked once per distinct text.
std::vector<int>
sortedOrder(const RowTable& table, const std::vector<int>& sourceOf, int column, CompareKind kind, bool ascending);
} // namespace ListSorting
