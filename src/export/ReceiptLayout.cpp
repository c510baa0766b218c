/*
 * Lays a ReceiptPrintout out as plain text lines for a receipt printer, measuring width in
 * columns: one for an ASCII character, two for any other. columnsOf measures a string, fitted cuts
 * one to a width, and spread and centred build single lines from those two. lines() stacks the
 * shop header, the receipt's number, time, till and cashier, a pair of lines per product, then the
 * totals and payments, with rules of dashes between the blocks.
 */
#include "export/ReceiptLayout.h"

#include "config/Fen.h"

namespace
{
// In the printer's Chinese mode every character beyond ASCII is printed from the double-width font.
int columnsOfChar(QChar c)
{
    // Compares the UTF-16 unit, so every code unit from 0x80 up, Chinese punctuation included,
    // counts as two columns.
    return c.unicode() < 0x80 ? 1 : 2;
}

// The start of `text` that fits in `columns`.
QString fitted(const QString& text, int columns)
{
    QString result;
    int used = 0;
    for (const QChar c : text) {
        // Stops at the first character that would overflow rather than skipping it, so a wide
        // character at the edge leaves a column unused: "ab中" in 3 columns gives "ab".
        if (used + columnsOfChar(c) > columns) {
            break;
        }
        result += c;
        used += columnsOfChar(c);
    }
    return result;
}

} // namespace

namespace ReceiptLayout
{
int columnsOf(const QString& text)
{
    int columns = 0;
    for (const QChar c : text) {
        columns += columnsOfChar(c);
    }
    return columns;
}

QString spread(const QString& left, const QString& right, int columns)
{
    // Left keeps the line's width less right's and one blank: on 32 columns with a right of 6,
    // left keeps at most 25. std::max stops the width going negative when right alone fills the
    // line.
    const QString start = fitted(left, std::max(0, columns - columnsOf(right) - 1));
    const int gap = columns - columnsOf(start) - columnsOf(right);
    // The gap is never under one blank: a left of 10 and a right of 6 on 32 columns get 16 spaces
    // between them.
    return start + QString(std::max(1, gap), QLatin1Char(' ')) + right;
}

QString centred(const QString& text, int columns)
{
    const QString shown = fitted(text, columns);
    // Only leading spaces are added, and an odd remainder goes to the right: 5 columns of text on
    // 32 get 13 spaces before it.
    return QString((columns - columnsOf(shown)) / 2, QLatin1Char(' ')) + shown;
}

QStringList lines(const ReceiptPrintout& r, int columns)
{
    const QString rule(columns, QLatin1Char('-'));
    QStringList out;
    if (!r.shopName.isEmpty()) {
        out.append(centred(r.shopName, columns));
    }
    if (!r.shopAddress.isEmpty()) {
        out.append(centred(r.shopAddress, columns));
    }
    out.append(rule);
    if (!r.heading.isEmpty()) {
        out.append(centred(r.heading, columns));
    }
    out.append(QStringLiteral("收据号：%1").arg(r.number));
    out.append(QStringLiteral("时间：%1").arg(r.dateTime));
    // Till and cashier share a line, the cashier's caption pinned right and the till's cut first
    // when both do not fit.
    out.append(spread(QStringLiteral("收银台：%1").arg(r.till), QStringLiteral("收银员：%1").arg(r.cashier), columns));
    out.append(rule);
    for (const ReceiptPrintout::Line& line : r.lines) {
        // The product on a line of its own, then quantity × price and the amount.
        out.append(fitted(line.product, columns));
        out.append(spread(QStringLiteral("  %1 × %2").arg(Fen::text(line.quantity), Fen::text(line.price)),
                          Fen::text(line.amount),
                          columns));
    }
    out.append(rule);
    // The discount line appears only when there is one, its value given a leading minus.
    if (r.discount != 0) {
        out.append(spread(QStringLiteral("优惠"), QStringLiteral("-") + Fen::text(r.discount), columns));
    }
    out.append(spread(QStringLiteral("合计"), Fen::text(r.total), columns));
    const struct {
        const char* caption;
        qint64 fen;
    } payments[] = {{"现金", r.cash}, {"刷卡", r.card}, {"扫码支付", r.scan}};
    for (const auto& payment : payments) {
        if (payment.fen != 0) {
            out.append(spread(QString::fromUtf8(payment.caption), Fen::text(payment.fen), columns));
        }
    }
    out.append(spread(QStringLiteral("找零"), Fen::text(r.change), columns));
    if (!r.footer.isEmpty()) {
        out.append(rule);
        out.append(centred(r.footer, columns));
    }
    return out;
}
} // namespace ReceiptLayout
