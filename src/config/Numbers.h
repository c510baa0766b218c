#pragma once

#include <QByteArrayView>
#include <QString>

// The number reading of the ledger: a leading-number parse where empty or non-numeric text counts as 0.
int leadingInteger(const QString& text);
// The same as a 64-bit number (an 11-digit phone number, an 18-digit identity number).
qint64 leadingInteger64(const QString& text);
// `value` moved by one up or down, stopping at the 64-bit limits instead of wrapping round.
qint64 steppedByOne(qint64 value, bool up);
double leadingDecimal(const QString& text);
double leadingDecimal(QByteArrayView text); // ASCII or UTF-8 bytes

// A value as the lists show it: rounded to two decimals.
double roundedToCents(double value);
QString formatCents(double value); // "%.2f"
// A whole number of cents as formatCents shows the same amount ("-12.05"), exactly at any size.
QString formatWholeCents(qint64 cents);
// A value rounded half away from zero to whole cents, exactly as the statements that sum cents do.
qint64 toWholeCents(double value);

// The largest magnitude a quantity, price or amount may have. Its cents stay exact as a double, and
// sums of them over any realistic book stay exact in 64-bit cents, so every summary is exact.
constexpr double MaxRecordValue = 1e13;
bool withinRecordRange(double value);
