#pragma once

#include <QDate>
#include <QString>

// Makes a book full of made-up but plausible shop records: products with prices (some with a code in
// the form code--name), contacts in groups, remarks, users of the three roles, and purchases and sales
// spread over the years before `lastDay`. The same seed always gives the same book.
struct SampleBookPlan {
    qint64 purchases = 1000000;
    qint64 sales = 1000000;
    int products = 2000;
    int contacts = 200;
    int years = 10;
    QDate lastDay = QDate(2026, 12, 31);
    quint32 seed = 20261212;
};

namespace SampleBook
{
// Writes a new book to `path` (which must not exist). Returns false and says why on failure.
bool generate(const QString& path, const SampleBookPlan& plan, QString* error);

// The product names the generator gives, in order (without codes).
QString productName(int index);
} // namespace SampleBook
