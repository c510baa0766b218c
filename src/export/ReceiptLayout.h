#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A receipt as the counter prints it, in whole fen.
struct ReceiptPrintout {
    struct Line {
        QString product;
        qint64 quantity = 0; // hundredths
        qint64 price = 0;
        qint64 amount = 0; // after the line's discount
    };
    QString shopName;
    QString shopAddress;
    QString heading; // under the shop: "退货" with the receipt returned against, or "重印"
    qint64 number = 0;
    QString dateTime; // as shown: 2026-12-13 10:00:00
    QString till;
    QString cashier;
    QList<Line> lines;
    qint64 discount = 0; // the lines' and the whole sale's
    qint64 total = 0;
    qint64 cash = 0;
    qint64 card = 0;
    qint64 scan = 0;
    qint64 change = 0;
    QString footer;
};

namespace ReceiptLayout
{
// Columns of the two paper widths: 58 mm and 80 mm.
constexpr int NarrowColumns = 32;
constexpr int WideColumns = 48;

// The width of `text` on a receipt printer in Chinese mode: any character beyond ASCII takes two columns.
int columnsOf(const QString& text);
// `left` and `right` on one line of `columns`, `right` against the right edge (`left` cut to fit).
QString spread(const QString& left, const QString& right, int columns);
// `text` centred on a line of `columns`.
QString centred(const QString& text, int columns);
// The receipt as lines of at most `columns` columns.
QStringList lines(const ReceiptPrintout& receipt, int columns);
} // namespace ReceiptLayout
