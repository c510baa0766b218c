#pragma once

#include <QByteArrayView>
#include <QString>

// The number reading of the ledger: a leading-number parse where empty or non-numeric text counts as 0.
int leadingInteger(const QString& text);
double leadingDecimal(const QString& text);
double leadingDecimal(QByteArrayView text); // ASCII or UTF-8 bytes

// A value as the lists show it: rounded to two decimals.
double roundedToCents(double value);
QString formatCents(double value); // "%.2f"
