/*
 * Parses, prints and computes money held as qint64 fen, so every step stays exact. parse reads
 * decimal text digit by digit rather than through a double, and the arithmetic helpers multiply
 * first and divide last, rounding half away from zero. share spreads a total over weighted lines
 * by largest remainders, so the parts add up to the total exactly.
 */
#include "config/Fen.h"

#include "config/Numbers.h"

#include <algorithm>
#include <numeric>

namespace
{
// a / b rounded half away from zero; b > 0.
qint64 roundedDivision(qint64 a, qint64 b)
{
    const qint64 half = b / 2;
    // Integer division truncates toward zero, so the magnitude is rounded and the sign is put
    // back: -250 / 100 gives -(300 / 100) = -3, and 249 / 100 gives 299 / 100 = 2.
    return a >= 0 ? (a + half) / b : -((-a + half) / b);
}
} // namespace

namespace Fen
{
std::optional<qint64> parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    qsizetype at = 0;
    const bool negative = trimmed.at(0) == QLatin1Char('-');
    if (negative || trimmed.at(0) == QLatin1Char('+')) {
        ++at;
    }
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; at < trimmed.size() && trimmed.at(at).isDigit(); ++at) {
        // Thirteen digits keep whole × 100 far below the qint64 limit, so nothing overflows before
        // the range check.
        if (++wholeDigits > 13) {
            return std::nullopt; // beyond the book's range
        }
        whole = whole * 10 + trimmed.at(at).digitValue();
    }
    qint64 fraction = 0; // thousandths, the third decimal only for rounding
    int fractionDigits = 0;
    bool roundUp = false;
    if (at < trimmed.size() && trimmed.at(at) == QLatin1Char('.')) {
        for (++at; at < trimmed.size() && trimmed.at(at).isDigit(); ++at) {
            const int digit = trimmed.at(at).digitValue();
            if (fractionDigits < 2) {
                fraction = fraction * 10 + digit;
            } else if (fractionDigits == 2) {
                // Only the third decimal decides the rounding: "0.1249" gives 12, and the digits
                // after the third are read but ignored.
                roundUp = digit >= 5;
            }
            ++fractionDigits;
        }
    }
    // Trailing text, a lone sign or a lone "." is refused, while "5." and ".5" are accepted.
    if (at != trimmed.size() || (wholeDigits == 0 && fractionDigits == 0)) {
        return std::nullopt;
    }
    // The fraction is padded to hundredths: "1.5" has fraction 5, which becomes 50, so the result
    // is 150 fen.
    for (int i = std::min(fractionDigits, 2); i < 2; ++i) {
        fraction *= 10;
    }
    qint64 fen = whole * 100 + fraction + (roundUp ? 1 : 0);
    // The range is checked on the magnitude, before the sign is applied.
    if (!withinRecordRange(double(fen) / 100.0)) {
        return std::nullopt;
    }
    return negative ? -fen : fen;
}

QString text(qint64 fen)
{
    const qint64 magnitude = fen < 0 ? -fen : fen;
    return QStringLiteral("%1%2.%3")
        .arg(fen < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

double toDouble(qint64 fen)
{
    return double(fen) / 100.0;
}

qint64 fromDouble(double value)
{
    // Adding ±0.5 and letting the cast truncate rounds half away from zero.
    return qint64(roundedToCents(value) * 100.0 + (value < 0 ? -0.5 : 0.5));
}

qint64 lineAmount(qint64 quantityHundredths, qint64 priceFen)
{
    // 1.5 units (150) at 333 fen give 49950 / 100, which rounds to 500 fen.
    return roundedDivision(quantityHundredths * priceFen, 100);
}

qint64 percentOf(qint64 fen, qint64 percentHundredths)
{
    return roundedDivision(fen * percentHundredths, 10000);
}

QList<qint64> share(qint64 total, const QList<qint64>& weights)
{
    QList<qint64> shares(weights.size(), 0);
    const qint64 sum = std::accumulate(weights.begin(), weights.end(), qint64(0));
    if (sum <= 0 || total == 0) {
        return shares;
    }
    const qint64 magnitude = total < 0 ? -total : total;
    QList<std::pair<qint64, qsizetype>> remainders; // remainder, line
    qint64 given = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        // The 128-bit product keeps magnitude × weight from overflowing qint64.
        const __int128 product = __int128(magnitude) * weights.at(i);
        shares[i] = qint64(product / sum);
        remainders.append({qint64(product % sum), i});
        given += shares[i];
    }
    std::stable_sort(
        remainders.begin(), remainders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (qsizetype k = 0; given < magnitude && k < remainders.size(); ++k, ++given) {
        ++shares[remainders.at(k).second];
    }
    // A negative total is shared as its magnitude and then negated, so the rounding mirrors the
    // positive case.
    if (total < 0) {
        for (qint64& part : shares) {
            part = -part;
        }
    }
    return shares;
}
} // namespace Fen
