/*
 * Turns the query dialogs' criteria into one parameterised statement each for records, stock,
 * profit and contacts. StatementBuilder appends text and values in the same call, so the n-th
 * value lands on the n-th "?". Each criterion is written even when it admits everything, which
 * gives the where clauses a fixed shape with an And between every pair of conditions. Number
 * ranges go through rangeEnds, which puts the smaller end first.
 */
#include "db/QueryStatements.h"

#include "db/DateText.h"

#include <QRegularExpression>

namespace QueryCriteria
{
Criterion FormatCriterion(int mode, const QString& value)
{
    // AllEntry becomes like '%%', which matches any non-null value; Exact compares with =, and any
    // other mode wraps the value in % for a substring match.
    if (value == AllEntry) {
        return {QStringLiteral("like ?"), QStringLiteral("%%")};
    }
    if (mode == Exact) {
        return {QStringLiteral("= ?"), value};
    }
    return {QStringLiteral("like ?"), QLatin1Char('%') + value + QLatin1Char('%')};
}

std::optional<double> FormatBound(const QString& text, bool upper)
{
    if (text == Unlimited) {
        return upper ? OpenUpper : OpenLower;
    }
    // Accepts an optional sign and a decimal number, with whitespace around it: " -3.5 " gives
    // -3.5, while "1e3" or "3,5" give nullopt.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!number.match(text).hasMatch()) {
        return std::nullopt;
    }
    return text.trimmed().toDouble();
}
} // namespace QueryCriteria

namespace
{
using QueryCriteria::Criterion;

// Builds a statement and its values side by side, so each value lands on its own "?".
class StatementBuilder
{
public:
    StatementBuilder& text(const QString& sql)
    {
        m_query.sql += sql;
        return *this;
    }
    StatementBuilder& criterion(const QString& column, const Criterion& criterion)
    {
        m_query.sql += column + QLatin1Char(' ') + criterion.condition;
        m_query.values.append(criterion.value);
        return *this;
    }
    StatementBuilder& between(const QString& column, double low, double high)
    {
        m_query.sql += column + QStringLiteral(" between ? and ?");
        // rangeEnds puts the smaller bound first, so low 10 and high 2 bind 2 then 10 and still
        // match.
        m_query.values.append(rangeEnds(low, high));
        return *this;
    }
    // "date" between the start of the first day and the end of the last.
    StatementBuilder& dateRange(const QDate& start, const QDate& end)
    {
        m_query.sql += QStringLiteral("\"date\" between ? and ?");
        // Passed through rangeEnds too, so a start after the end still selects the days between
        // them.
        m_query.values.append(rangeEnds(DateText::dayStart(start), DateText::dayEnd(end)));
        return *this;
    }
    StatementBuilder& value(const QVariant& value)
    {
        m_query.values.append(value);
        return *this;
    }
    ListQuery done() const { return m_query; }

private:
    ListQuery m_query;
};

const QString And = QStringLiteral(" and ");
// The sums of the stock and profit queries group by "+name": their criteria read columns that no index
// covers, and grouping along the (name, number, money) index would then fetch every row in name order,
// all over the file (3 s instead of 0.3 s for a million rows). "+name" leaves the planner the table scan or
// the date index, with a sort of the groups.
//
// A product whose admitted purchases add up to zero or less is divided by 1, never by zero.
const QString CostDivisor = QStringLiteral("(case when Buy.in_number <= 0 then 1 else Buy.in_number end)");
} // namespace

namespace QueryStatements
{
ListQuery records(const RecordQuery& q)
{
    StatementBuilder b;
    b.text(QStringLiteral("select * from ") + ListStatements::tableName(q.table) + QStringLiteral(" where "));
    // A dated query opens with the date range; the name, number, money, paid, person, remark and
    // user conditions follow in that order, their values appended alongside.
    if (q.dated) {
        b.dateRange(q.start, q.end).text(And);
    }
    b.criterion(QStringLiteral("name"), q.name)
        .text(And)
        .between(QStringLiteral("number"), q.numberLow, q.numberHigh)
        .text(And)
        .between(QStringLiteral("money"), q.moneyLow, q.moneyHigh)
        .text(And)
        .criterion(QStringLiteral("paid"), q.paid)
        .text(And)
        .criterion(QStringLiteral("person"), q.person)
        .text(And)
        .criterion(QStringLiteral("remark"), q.remark)
        .text(And)
        .criterion(QStringLiteral("\"user\""), q.user)
        .text(QStringLiteral(" order by \"date\" asc, id asc"));
    return b.done();
}

ListQuery stock(const StockQuery& q)
{
    // Purchases are filtered by user, person and remark, sales by person and remark only. With
    // dates, both sides count every row up to the end of q.end and ignore q.start, so the figures
    // are cumulative stock at that day.
    StatementBuilder b;
    b.text(QStringLiteral("select * from (select Buy.name as name, Buy.in_number as in_number, "
                          "coalesce(Sale.out_number, 0) as out_number, "
                          "Buy.in_number - coalesce(Sale.out_number, 0) as balance, ")
           + (q.withAmounts ? QStringLiteral("Buy.in_money / ") + CostDivisor : QStringLiteral("0"))
           + QStringLiteral(" as average_cost from (select name, ")
           + (q.withAmounts ? QStringLiteral("sum(money) as in_money, ") : QString())
           + QStringLiteral("sum(number) as in_number from BUY_IN where "))
        .criterion(QStringLiteral("\"user\""), q.user)
        .text(And)
        .criterion(QStringLiteral("person"), q.buyPerson)
        .text(And)
        .criterion(QStringLiteral("remark"), q.buyRemark);
    if (q.dated) {
        b.text(QStringLiteral(" and \"date\" <= ?")).value(DateText::dayEnd(q.end));
    }
    b.text(QStringLiteral(" group by +name) Buy left join "
                          "(select name, sum(number) as out_number from SALE_OUT where "))
        .criterion(QStringLiteral("person"), q.salePerson)
        .text(And)
        .criterion(QStringLiteral("remark"), q.saleRemark);
    if (q.dated) {
        b.text(QStringLiteral(" and \"date\" <= ?")).value(DateText::dayEnd(q.end));
    }
    // These outer conditions read aliases of the derived table stat, which is why the join sits in
    // a subquery.
    b.text(QStringLiteral(" group by +name) Sale on Buy.name = Sale.name) as stat where "))
        .criterion(QStringLiteral("name"), q.name)
        .text(And)
        .between(QStringLiteral("in_number"), q.inLow, q.inHigh)
        .text(And)
        .between(QStringLiteral("out_number"), q.outLow, q.outHigh)
        .text(And)
        .between(QStringLiteral("balance"), q.balanceLow, q.balanceHigh)
        .text(QStringLiteral(" order by name"));
    return b.done();
}

ListQuery profit(const ProfitQuery& q)
{
    // With dates the join starts from the sales of the range (a product without purchases then has a NULL
    // average cost and drops out of its range); without, from the purchases.
    const QString inMoney = q.dated ? QStringLiteral("coalesce(Buy.in_money, 0)") : QStringLiteral("Buy.in_money");
    const QString averageCost = QStringLiteral("(%1 / %2)").arg(inMoney, CostDivisor);
    StatementBuilder b;
    // The %1 appears three times, and QString::arg replaces each occurrence with the average-cost
    // expression.
    b.text(QStringLiteral("select * from (select Sale.name as name, %1 as average_cost, "
                          "Sale.out_number as out_number, coalesce(Sale.out_money, 0) as out_money, "
                          "%1 * Sale.out_number as Cost, coalesce(Sale.out_money, 0) - %1 * Sale.out_number as profit "
                          "from ")
               .arg(averageCost));
    // Both lambdas append to b by reference, so the order they are called in sets the order of
    // their values as well as of their text.
    auto buySums = [&] {
        b.text(QStringLiteral("(select name, sum(money) as in_money, sum(number) as in_number from BUY_IN where "))
            .criterion(QStringLiteral("person"), q.buyPerson)
            .text(And)
            .criterion(QStringLiteral("remark"), q.buyRemark)
            .text(QStringLiteral(" group by +name) Buy"));
    };
    auto saleSums = [&] {
        b.text(QStringLiteral("(select name, sum(money) as out_money, sum(number) as out_number from SALE_OUT where "));
        if (q.dated) {
            b.dateRange(q.start, q.end).text(And);
        }
        b.criterion(QStringLiteral("person"), q.salePerson)
            .text(And)
            .criterion(QStringLiteral("remark"), q.saleRemark)
            .text(And)
            .criterion(QStringLiteral("\"user\""), q.user)
            .text(QStringLiteral(" group by +name) Sale"));
    };
    if (q.dated) {
        saleSums();
        b.text(QStringLiteral(" left join "));
        buySums();
        b.text(QStringLiteral(" on Sale.name = Buy.name"));
    } else {
        // Undated, the name and counts come from Sale, so a bought product with no matching sales
        // has a NULL out_number and the outer range on out_number leaves it out.
        buySums();
        b.text(QStringLiteral(" left join "));
        saleSums();
        b.text(QStringLiteral(" on Buy.name = Sale.name"));
    }
    b.text(QStringLiteral(") as stat where "))
        .criterion(QStringLiteral("name"), q.name)
        .text(And)
        .between(QStringLiteral("average_cost"), q.costLow, q.costHigh)
        .text(And)
        .between(QStringLiteral("out_number"), q.outLow, q.outHigh)
        .text(And)
        .between(QStringLiteral("out_money"), q.moneyLow, q.moneyHigh)
        .text(And)
        .between(QStringLiteral("Cost"), q.totalCostLow, q.totalCostHigh)
        .text(And)
        .between(QStringLiteral("profit"), q.profitLow, q.profitHigh)
        .text(QStringLiteral(" order by name"));
    return b.done();
}

ListQuery contacts(const ContactQuery& q)
{
    StatementBuilder b;
    // Eight text criteria, each always present, ordered by id.
    b.text(QStringLiteral("select * from ADDRESS where "))
        .criterion(QStringLiteral("items"), q.group)
        .text(And)
        .criterion(QStringLiteral("name"), q.name)
        .text(And)
        .criterion(QStringLiteral("sex"), q.sex)
        .text(And)
        .criterion(QStringLiteral("company"), q.company)
        .text(And)
        .criterion(QStringLiteral("mobilephone"), q.mobile)
        .text(And)
        .criterion(QStringLiteral("telephone"), q.telephone)
        .text(And)
        .criterion(QStringLiteral("QQ"), q.qq)
        .text(And)
        .criterion(QStringLiteral("E_mail"), q.email)
        .text(QStringLiteral(" order by id"));
    return b.done();
}
} // namespace QueryStatements
