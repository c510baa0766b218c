#pragma once

#include <QList>
#include <QString>
#include <optional>

// What a customer brings to the counter, counted in whole fen and hundredths of a unit.
struct BasketLine {
    QString entry; // the catalogue entry, code--name or the name
    QString name; // the product, as its records name it
    qint64 quantity = 100; // hundredths: 100 is one unit
    qint64 price = 0; // fen per unit
    qint64 discount = 0; // fen off the line

    qint64 gross() const; // quantity × price, to the fen
    qint64 amount() const { return gross() - discount; }
};

class Basket
{
public:
    QList<BasketLine> lines;
    QString customer; // a contact's name, or empty

    // Adds one unit of `entry`: to its line when the basket has it, otherwise as a new line at `price`.
    // The line's index.
    int addOne(const QString& entry, const QString& name, qint64 price);
    bool isEmpty() const { return lines.isEmpty(); }

    // A discount on the whole sale: a share in hundredths of a per cent (1000 = 10 %), or an amount.
    void setDiscountPercent(qint64 percentHundredths);
    void setDiscountAmount(qint64 fen);
    std::optional<qint64> discountPercent() const { return m_percent; }

    qint64 subtotal() const; // the lines' amounts
    qint64 wholeDiscount() const; // never more than the subtotal
    qint64 total() const { return subtotal() - wholeDiscount(); }
    qint64 lineDiscounts() const;
    // What each line's record stores: its amount less its share of the whole discount (shared in
    // proportion to the amounts, to the fen). They add up to total().
    QList<qint64> recordAmounts() const;

private:
    std::optional<qint64> m_percent;
    qint64 m_amount = 0;
};
