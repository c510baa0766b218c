#include "config/Numbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// Only the first characters can belong to a leading number; the rest need not be converted.
QByteArray leadingLatin(const QString& text)
{
    QByteArray bytes;
    const qsizetype n = qMin<qsizetype>(text.size(), 64);
    bytes.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        bytes.append(c < 128 ? char(c) : '\x7f');
    }
    return bytes;
}
} // namespace

int leadingInteger(const QString& text)
{
    const QByteArray bytes = leadingLatin(text);
    const long value = std::strtol(bytes.constData(), nullptr, 10);
    return int(std::clamp<long>(value, INT_MIN, INT_MAX));
}

qint64 leadingInteger64(const QString& text)
{
    const QByteArray bytes = leadingLatin(text);
    return qint64(std::strtoll(bytes.constData(), nullptr, 10)); // saturates at the 64-bit limits
}

qint64 steppedByOne(qint64 value, bool up)
{
    if (up) {
        return value == std::numeric_limits<qint64>::max() ? value : value + 1;
    }
    return value == std::numeric_limits<qint64>::min() ? value : value - 1;
}

double leadingDecimal(const QString& text)
{
    return leadingDecimal(QByteArrayView(leadingLatin(text)));
}

double leadingDecimal(QByteArrayView text)
{
    // As atof reads it (leading blanks, a sign, digits with one point, an exponent), but always with
    // "." as the decimal point whatever the user's locale.
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r'))) {
        ++begin;
    }
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-') {
            return 0.0; // one sign only: "+-3" is no number
        }
    }
    double value = 0;
    if (begin == end || std::from_chars(begin, end, value, std::chars_format::general).ec != std::errc()) {
        return 0.0;
    }
    return std::isfinite(value) ? value : 0.0;
}

double roundedToCents(double value)
{
    if (!std::isfinite(value)) {
        return 0.0;
    }
    return std::round(value * 100.0) / 100.0;
}

QString formatCents(double value)
{
    return QString::number(value, 'f', 2);
}

QString formatWholeCents(qint64 cents)
{
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

qint64 toWholeCents(double value)
{
    // The same arithmetic as the statements that sum cents: add a half away from zero, then truncate.
    if (!std::isfinite(value)) {
        return 0;
    }
    return qint64(value * 100 + (value < 0 ? -0.5 : 0.5));
}

bool withinRecordRange(double value)
{
    return std::fabs(value) < MaxRecordValue;
}
