#pragma once

#include <QList>
#include <QString>
#include <optional>

// Money in whole fen (1/100 元) and quantities in hundredths, as exact integers: a basket's lines,
// discounts and total add up to the fen, with no binary fractions on the way.
namespace Fen
{
// "3.5" → 350, "-2" → -200, "0.125" → 13 (more than two decimals round half away from zero). Empty,
// not a number, or too large for the book's sums (see withinRecordRange): nothing.
std::optional<qint64> parse(const QString& text);
// 350 → "3.50", -5 → "-0.05".
QString text(qint64 fen);
// As a double with two decimals, the form the book stores.
double toDouble(qint64 fen);
// The stored double (or any decimal) back to whole fen, rounded half away from zero.
qint64 fromDouble(double value);

// A line's amount: quantity (hundredths) × unit price (fen), rounded half away from zero to the fen.
qint64 lineAmount(qint64 quantityHundredths, qint64 priceFen);
// `percentHundredths` (1250 = 12.5 %) of `fen`, rounded half away from zero.
qint64 percentOf(qint64 fen, qint64 percentHundredths);
// Shares `total` among `weights` in proportion (each share rounded down, the fen left over going to the
// largest remainders, earlier lines first): the shares add up to `total` exactly. Weights are not
// negative; all zero weights share nothing.
QList<qint64> share(qint64 total, const QList<qint64>& weights);
} // namespace Fen
