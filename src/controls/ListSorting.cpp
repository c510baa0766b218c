/*
 * Sorts a list's view rows by one column without reading cells during comparisons. sortedOrder
 * picks a key builder by CompareKind, each builder reads every row once into a vector of keys, and
 * orderByKeys sorts key-and-position pairs and maps them back to source rows. A typed RowTable
 * cell is read directly when its kind matches the comparison; otherwise the shown text is parsed.
 * kindOf chooses the kind from one sample text, and dayKey turns dates into comparable numbers.
 */
#include "controls/ListSorting.h"

#include "config/GbkText.h"
#include "config/Numbers.h"
#include "controls/RecordListModel.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace ListSorting
{
CompareKind kindOf(const QString& text)
{
    // The dot test comes first, so a text holding both a '.' and the date characters is taken as a
    // decimal.
    if (text.contains(QLatin1Char('.'))) {
        return CompareKind::Decimal;
    }
    if (text.contains(QStringLiteral("年")) && text.contains(QStringLiteral("月"))
        && text.contains(QStringLiteral("日"))) {
        return CompareKind::Date;
    }
    // This must precede the digit loop, which would otherwise accept an empty text as an integer.
    if (text.isEmpty()) {
        return CompareKind::Text;
    }
    for (const QChar c : text) {
        // Each QChar is checked, so a leading '-' or a full-width digit makes the column text.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return CompareKind::Text;
        }
    }
    return CompareKind::Integer;
}

qint64 dayKey(const QString& text)
{
    const qsizetype yearAt = text.indexOf(QStringLiteral("年"));
    const qsizetype monthAt = text.indexOf(QStringLiteral("月"));
    const qsizetype dayAt = text.indexOf(QStringLiteral("日"));
    // "2023年4月5日 10:00" gives 2023, 4 and 5, so the key is 20230405. A 月 or 日 that is missing or
    // out of order leaves its part 0.
    const int year = leadingInteger(text.left(qMax<qsizetype>(yearAt, 0)));
    const int month = yearAt >= 0 && monthAt > yearAt ? leadingInteger(text.mid(yearAt + 1, monthAt - yearAt - 1)) : 0;
    const int day = monthAt >= 0 && dayAt > monthAt ? leadingInteger(text.mid(monthAt + 1, dayAt - monthAt - 1)) : 0;
    return qint64(year) * 10000 + qint64(month) * 100 + day;
}

namespace
{
// Numeric key per view row, taken from the typed cell where its shown text would parse to the
// same value, and from the shown text otherwise.
std::vector<double> numericKeys(const RowTable& table, const std::vector<int>& sourceOf, int column, CompareKind kind)
{
    const CellKind cellKind = table.columns().at(column).kind;
    std::vector<double> keys(sourceOf.size());
    for (size_t i = 0; i < sourceOf.size(); ++i) {
        const int row = sourceOf[i];
        if (kind == CompareKind::Decimal && cellKind == CellKind::Decimal) {
            const double value = table.decimal(row, column);
            // NaN is the only value that is not equal to itself.
            keys[i] = value == value ? value : 0.0; // an empty cell reads as 0
        } else if (kind == CompareKind::Date && cellKind == CellKind::DateTime) {
            // Integer division by 1000000 discards the low six digits, so values that differ only
            // there tie.
            keys[i] = double(table.integer(row, column) / 1000000);
        } else {
            const QString text = table.text(row, column);
            // Falls back to text: a decimal uses the text's leading number, and a date uses
            // dayKey.
            keys[i] = kind == CompareKind::Decimal ? leadingDecimal(text) : double(dayKey(text));
        }
    }
    return keys;
}

// Integer keys stay 64-bit: a double would tie numbers of more than 15 digits.
std::vector<qint64> integerKeys(const RowTable& table, const std::vector<int>& sourceOf, int column)
{
    const bool typed = table.columns().at(column).kind == CellKind::Integer;
    std::vector<qint64> keys(sourceOf.size());
    for (size_t i = 0; i < sourceOf.size(); ++i) {
        const int row = sourceOf[i];
        // Typed cells give their stored integer; other cells give the leading integer of their
        // text.
        keys[i] = typed ? table.integer(row, column) : leadingInteger64(table.text(row, column));
    }
    return keys;
}

// The rank of each distinct text by its GBK bytes.
std::vector<double> ranksOf(const QList<QString>& texts)
{
    std::vector<QByteArray> bytes(size_t(texts.size()));
    for (qsizetype t = 0; t < texts.size(); ++t) {
        bytes[size_t(t)] = GbkText::encode(texts.at(t));
    }
    std::vector<int> byBytes(bytes.size());
    std::iota(byBytes.begin(), byBytes.end(), 0);
    // QByteArray's operator< compares bytes lexicographically, so the GBK encoding sets the order
    // and a prefix sorts before its longer texts.
    std::sort(byBytes.begin(), byBytes.end(), [&](int a, int b) { return bytes[size_t(a)] < bytes[size_t(b)]; });
    std::vector<double> rankOfId(bytes.size());
    for (size_t r = 0; r < byBytes.size(); ++r) {
        // This inverts the sort, so each id maps to its position and one double per row is all a
        // comparison needs.
        rankOfId[size_t(byBytes[r])] = double(r);
    }
    return rankOfId;
}

// Ranks of the GBK bytes of each view row's text: equal texts share a rank.
std::vector<double> textRanks(const RowTable& table, const std::vector<int>& sourceOf, int column)
{
    std::vector<double> keys(sourceOf.size());
    if (table.columns().at(column).kind == CellKind::Text) {
        // Pooled texts: rank the pool once, then every row's key is a lookup by its text id.
        QList<QString> pool;
        // The whole pool is ranked, including texts no view row shows, so the cost follows the
        // pool's size, not the row count.
        pool.reserve(table.poolSize());
        for (int id = 0; id < table.poolSize(); ++id) {
            pool.append(table.pooledText(quint32(id)));
        }
        const std::vector<double> rankOfId = ranksOf(pool);
        for (size_t i = 0; i < sourceOf.size(); ++i) {
            keys[i] = rankOfId[table.textId(sourceOf[i], column)];
        }
        return keys;
    }
    // For other column kinds, texts are deduplicated through the hash, so each distinct text is
    // encoded and ranked once.
    QHash<QString, int> distinct;
    std::vector<int> ids(sourceOf.size());
    QList<QString> texts;
    for (size_t i = 0; i < sourceOf.size(); ++i) {
        const QString text = table.text(sourceOf[i], column);
        auto it = distinct.constFind(text);
        if (it == distinct.constEnd()) {
            it = distinct.insert(text, int(texts.size()));
            texts.append(text);
        }
        ids[i] = it.value();
    }
    const std::vector<double> rankOfId = ranksOf(texts);
    for (size_t i = 0; i < ids.size(); ++i) {
        keys[i] = rankOfId[size_t(ids[i])];
    }
    return keys;
}
} // namespace

namespace
{
template <typename Key>
std::vector<int> orderByKeys(const std::vector<Key>& keys, const std::vector<int>& sourceOf, bool ascending)
{
    // Key and position side by side sort fast; the position breaks ties, which keeps equal rows in order.
    std::vector<std::pair<Key, int>> order(sourceOf.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // Positions are unique, so no two pairs compare equal and the result is deterministic even
        // though std::sort is not stable.
        order[i] = {keys[i], int(i)};
    }
    if (ascending) {
        std::sort(order.begin(), order.end());
    } else {
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            // Only the key is reversed; ties still go by ascending position, so equal rows keep
            // their shown order in both directions.
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        });
    }
    std::vector<int> sorted(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted[i] = sourceOf[size_t(order[i].second)];
    }
    return sorted;
}
} // namespace

std::vector<int>
sortedOrder(const RowTable& table, const std::vector<int>& sourceOf, int column, CompareKind kind, bool ascending)
{
    switch (kind) {
    case CompareKind::Integer:
        // Integers keep 64-bit keys, while text ranks and the other kinds use double keys.
        return orderByKeys(integerKeys(table, sourceOf, column), sourceOf, ascending);
    case CompareKind::Text:
        return orderByKeys(textRanks(table, sourceOf, column), sourceOf, ascending);
    // Decimal and Date both go here; numericKeys tells them apart by `kind`.
    default:
        return orderByKeys(numericKeys(table, sourceOf, column, kind), sourceOf, ascending);
    }
}
} // namespace ListSorting
