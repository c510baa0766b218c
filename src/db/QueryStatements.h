#pragma once

#include "db/ListQuery.h"
#include "db/ListStatements.h"

#include <QDate>
#include <optional>

// The pieces of the query dialogs' statements and the statements themselves. Every value is bound:
// a criterion holding an apostrophe simply matches, and "%" or "_" typed in fuzzy mode stay wildcards
// as the engine's LIKE treats them.
namespace QueryCriteria
{
// The first item of every criterion list: no restriction. It begins with a blank so that it stays on
// top of sorted lists.
inline const QString AllEntry = QStringLiteral(" 选择全部");
// The placeholder of an open number bound, and the numbers it stands for.
inline const QString Unlimited = QStringLiteral("无限");
constexpr double OpenLower = -99999999;
constexpr double OpenUpper = 99999999;

enum MatchMode {
    Exact = 0,
    Fuzzy = 1,
};

// A condition on one text column: "= ?" (exact) or "like ?" with %value% (fuzzy); the all-entry gives
// "like ?" with "%%" in both modes, which admits every text, the empty one too, but not NULL.
struct Criterion {
    QString condition; // "= ?" or "like ?"
    QString value; // the bound value
};
Criterion FormatCriterion(int mode, const QString& value);

// One end of a "between": "无限" gives the open bound of its side; otherwise the text must be a number
// (an optional sign, digits, at most one decimal point). nullopt for anything else.
std::optional<double> FormatBound(const QString& text, bool upper);
} // namespace QueryCriteria

// The criteria of one purchase or sale query.
struct RecordQuery {
    RecordTable table = RecordTable::Purchases;
    bool dated = false;
    QDate start;
    QDate end;
    QueryCriteria::Criterion name, paid, person, remark, user;
    double numberLow = 0, numberHigh = 0, moneyLow = 0, moneyHigh = 0;
};

// The criteria of one stock query: records up to the end of `end` when dated.
struct StockQuery {
    bool dated = false;
    QDate end;
    QueryCriteria::Criterion user, buyPerson, buyRemark, salePerson, saleRemark, name;
    double inLow = 0, inHigh = 0, outLow = 0, outHigh = 0, balanceLow = 0, balanceHigh = 0;
    bool withAmounts = true; // false: the purchases' money is not read, average_cost is 0 (a salesperson's query)
};

// The criteria of one profit query: sales between the start of `start` and the end of `end` when dated.
struct ProfitQuery {
    bool dated = false;
    QDate start;
    QDate end;
    QueryCriteria::Criterion buyPerson, buyRemark, salePerson, saleRemark, user, name;
    double costLow = 0, costHigh = 0, outLow = 0, outHigh = 0, moneyLow = 0, moneyHigh = 0, totalCostLow = 0,
           totalCostHigh = 0, profitLow = 0, profitHigh = 0;
};

// The criteria of one contact query, in the order of the ADDRESS columns they restrict.
struct ContactQuery {
    QueryCriteria::Criterion group, name, sex, company, mobile, telephone, qq, email;
};

namespace QueryStatements
{
// Every column of the matching records, in date order (as the display ranges list them).
ListQuery records(const RecordQuery& query);
// name, in_number, out_number, balance, average_cost per product with admitted purchases.
ListQuery stock(const StockQuery& query);
// name, average_cost, out_number, out_money, Cost, profit per product.
ListQuery profit(const ProfitQuery& query);
// Every column of the matching contacts.
ListQuery contacts(const ContactQuery& query);
} // namespace QueryStatements
