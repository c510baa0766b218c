/*
 * Keeps a sale's lines in fen and hundredths of a unit. It derives the subtotal, a whole-sale
 * discount capped at that subtotal, and each line's stored amount after its share of that
 * discount.
 */
#include "ledger/Basket.h"

#include "config/Fen.h"

#include <algorithm>

qint64 BasketLine::gross() const
{
    return Fen::lineAmount(quantity, price);
}

int Basket::addOne(const QString& entry, const QString& name, qint64 price)
{
    // Lines match by product name, not by entry, so two entries naming one product add to the same
    // line.
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).name == name) {
            lines[i].quantity += 100;
            return i;
        }
    }
    lines.append({entry, name, 100, price, 0});
    return int(lines.size()) - 1;
}

void Basket::setDiscountPercent(qint64 percentHundredths)
{
    // 0 to 10000 hundredths is 0 to 100 %; clearing the amount means only one kind of whole
    // discount applies.
    m_percent = std::clamp<qint64>(percentHundredths, 0, 10000);
    m_amount = 0;
}

void Basket::setDiscountAmount(qint64 fen)
{
    m_percent.reset();
    m_amount = std::max<qint64>(fen, 0);
}

qint64 Basket::subtotal() const
{
    qint64 sum = 0;
    for (const BasketLine& line : lines) {
        sum += line.amount();
    }
    return sum;
}

qint64 Basket::lineDiscounts() const
{
    qint64 sum = 0;
    for (const BasketLine& line : lines) {
        sum += line.discount;
    }
    return sum;
}

qint64 Basket::wholeDiscount() const
{
    // Line discounts can push the subtotal below zero; the base is then 0, so no whole discount is
    // given.
    const qint64 base = std::max<qint64>(subtotal(), 0);
    const qint64 wanted = m_percent ? Fen::percentOf(base, *m_percent) : m_amount;
    return std::min(wanted, base);
}

QList<qint64> Basket::recordAmounts() const
{
    QList<qint64> amounts;
    QList<qint64> weights;
    for (const BasketLine& line : lines) {
        amounts.append(line.amount());
        // A line with a negative amount weighs 0 and takes no share; amounts 300 and 100 split a
        // discount of 40 as 30 and 10.
        weights.append(std::max<qint64>(line.amount(), 0));
    }
    const QList<qint64> shares = Fen::share(wholeDiscount(), weights);
    for (qsizetype i = 0; i < amounts.size(); ++i) {
        amounts[i] -= shares.at(i);
    }
    return amounts;
}
