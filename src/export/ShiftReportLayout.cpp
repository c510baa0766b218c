/*
 * Turns a ShiftReport into what both the A4 page and the receipt roll show: a title and a list of
 * caption–value pairs, and for the roll, lines laid out with ReceiptLayout. figures() decides
 * which rows appear and in what order; lines() places each pair on one line, or the caption on its
 * own line and the value, wrapped, below. lines() recognises four captions of figures() by their
 * text to draw a rule after them, so a caption renamed in figures() loses its rule.
 */
#include "export/ShiftReportLayout.h"

#include "config/Fen.h"
#include "db/DateText.h"
#include "export/ReceiptLayout.h"
#include "ledger/ShiftOperations.h"

namespace
{
QString money(qint64 fen)
{
    return QStringLiteral("¥ %1").arg(Fen::text(fen));
}

QString when(const QString& stored, const QString& who)
{
    // The shown time, then the person after one blank; the time alone when no one is named.
    const QString shown = DateText::displayFromStored(stored);
    return who.isEmpty() ? shown : QStringLiteral("%1 %2").arg(shown, who);
}
} // namespace

namespace ShiftReportLayout
{
QString title(const ShiftReport& report)
{
    // A positive zNumber marks a Z report; zero or below reads as an X report.
    return report.zNumber > 0 ? QStringLiteral("日结单 第 %1 号").arg(report.zNumber)
                              : QStringLiteral("X 报表（未日结）");
}

QList<QPair<QString, QString>> figures(const ShiftReport& r)
{
    QList<QPair<QString, QString>> out;
    const auto add = [&out](const QString& caption, const QString& value) { out.append({caption, value}); };
    add(QStringLiteral("收银台"), r.till);
    add(QStringLiteral("开班"), when(r.opened, r.openedBy));
    // The same test picks the third caption, so the closing time is labelled as the Z report's or
    // as this X report's time.
    add(r.zNumber > 0 ? QStringLiteral("日结") : QStringLiteral("报表时间"), when(r.closed, r.closedBy));
    add(QStringLiteral("备用金"), money(r.openingFloat));
    add(QStringLiteral("销售笔数"), QString::number(r.receipts));
    add(QStringLiteral("销售额"), money(r.sales));
    add(QStringLiteral("其中优惠"), money(r.discounts));
    add(QStringLiteral("退货笔数"), QString::number(r.refundReceipts));
    add(QStringLiteral("退货金额"), money(r.refunds));
    add(QStringLiteral("净销售额"), money(r.netSales()));
    add(QStringLiteral("现金收款"), money(r.cashSales));
    add(QStringLiteral("现金退款"), money(r.cashRefunds));
    add(QStringLiteral("刷卡"), money(r.card));
    add(QStringLiteral("扫码支付"), money(r.scan));
    // Card and scan refunds are listed only when not zero, while cash refunds always are.
    if (r.cardRefunds != 0) {
        add(QStringLiteral("刷卡退款"), money(r.cardRefunds));
    }
    if (r.scanRefunds != 0) {
        add(QStringLiteral("扫码退款"), money(r.scanRefunds));
    }
    add(QStringLiteral("存入"), money(r.cashIn));
    add(QStringLiteral("取出"), money(r.cashOut));
    add(QStringLiteral("应有现金"), money(r.expectedCash()));
    // The counted cash, the note count and the difference only appear once cash has been counted;
    // an empty note count is left out.
    if (r.counted) {
        add(QStringLiteral("实点现金"), money(r.countedCash));
        if (!r.countedNotes.isEmpty()) {
            add(QStringLiteral("点钞"), r.countedNotes);
        }
        // A positive difference gets an explicit plus; zero gets no sign and a negative one keeps
        // what Fen::text gives it.
        add(QStringLiteral("差额"),
            QStringLiteral("¥ %1%2").arg(r.difference() > 0 ? QStringLiteral("+") : QString(),
                                         Fen::text(r.difference())));
    }
    // One row per cashier, with refunds appended only when that cashier has any.
    for (const CashierTotals& cashier : r.cashiers) {
        add(QStringLiteral("收银员 %1").arg(cashier.cashier),
            QStringLiteral("%1 笔 %2").arg(cashier.receipts).arg(money(cashier.sales))
                + (cashier.refunds != 0 ? QStringLiteral(" 退 %1").arg(money(cashier.refunds)) : QString()));
    }
    return out;
}

QStringList lines(const ShiftReport& report, const QString& shopName, int columns)
{
    const QString rule(columns, QLatin1Char('-'));
    QStringList out;
    if (!shopName.isEmpty()) {
        out.append(ReceiptLayout::centred(shopName, columns));
    }
    out.append(ReceiptLayout::centred(title(report), columns));
    out.append(rule);
    for (const auto& [caption, value] : figures(report)) {
        // Caption, one blank and value must fit: a caption of four Chinese characters (8 columns)
        // and a 30-column value need 39 columns, more than 32, so the value goes below.
        if (ReceiptLayout::columnsOf(caption) + 1 + ReceiptLayout::columnsOf(value) > columns) {
            // Too long for one line (a count of notes, a cashier's totals): the value below, broken after
            // its commas where it is longer than a line.
            out.append(caption);
            // Parts split at the full-width comma are packed greedily: parts of 14, 14 and 14
            // columns on 32 give "a，b" (30 columns) on one line, since adding the third would
            // reach 46, and the third alone on the next.
            QString piece;
            for (const QString& part : value.split(QStringLiteral("，"))) {
                const QString longer = piece.isEmpty() ? part : piece + QStringLiteral("，") + part;
                if (!piece.isEmpty() && ReceiptLayout::columnsOf(longer) > columns) {
                    // With an empty left, spread pushes the piece against the right edge behind at
                    // least one blank.
                    out.append(ReceiptLayout::spread(QString(), piece, columns));
                    piece = part;
                } else {
                    piece = longer;
                }
            }
            out.append(ReceiptLayout::spread(QString(), piece, columns));
        } else {
            out.append(ReceiptLayout::spread(caption, value, columns));
        }
        // Rules after these four captions split the figures into float and sales, payments and
        // cash movements, the cash count, and the cashiers.
        if (caption == QStringLiteral("备用金") || caption == QStringLiteral("净销售额")
            || caption == QStringLiteral("取出") || caption == QStringLiteral("差额")) {
            out.append(rule);
        }
    }
    return out;
}
} // namespace ShiftReportLayout
