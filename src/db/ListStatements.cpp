/*
 * Builds the SQL text and positional values for the purchase, sale, stock, profit, contact and
 * user lists, plus wrappers that reuse a list statement for totals, returns, pages and single-row
 * checks. DisplayDates fixes the moments the range lists read, and recordList turns a range into a
 * date filter. recordSums, returnsOf, pageOf, listMember, listMembers and listRow nest that
 * statement as a subquery and append their own values after the list's, so each "?" keeps its
 * value. In UserStatements, readSortedNames is the one function that runs its query, through
 * queryTexts; the rest only build statements.
 */
#include "db/ListStatements.h"

#include "db/Dialect.h"

#include "config/GbkText.h"
#include "db/DateText.h"

namespace
{
// Numbers are written with no zero padding, so a month of 3 reads as 3, not 03; without time the
// clock part is a literal midnight.
QString dashText(const QDateTime& when, bool withTime)
{
    const QDate d = when.date();
    if (!withTime) {
        return QStringLiteral("%1-%2-%3 00:00:00").arg(d.year()).arg(d.month()).arg(d.day());
    }
    const QTime t = when.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

QDate firstOfMonth(const QDate& day)
{
    return QDate(day.year(), day.month(), 1);
}

QDate lastOfMonth(const QDate& day)
{
    // daysInMonth gives 28 to 31, depending on the month and leap year.
    return QDate(day.year(), day.month(), day.daysInMonth());
}

// The grouped sums that stock and profit join on the product name. The covering indexes on
// (name, number, money) answer them without reading the tables.
const QString kBuySums
    = QStringLiteral("(select name, sum(money) as in_money, sum(number) as in_number from BUY_IN group by name) Buy");
// Same as kBuySums without the money sum, for lists that must not read purchase money.
const QString kBuyNumbers = QStringLiteral("(select name, sum(number) as in_number from BUY_IN group by name) Buy");
const QString kSaleNumbers
    = QStringLiteral("(select name, sum(number) as out_number from SALE_OUT group by name) Sale");
const QString kSaleSums = QStringLiteral(
    "(select name, sum(money) as out_money, sum(number) as out_number from SALE_OUT group by name) Sale");
// A product whose purchases add up to zero or less is divided by 1, never by zero.
const QString kCostDivisor = QStringLiteral("(case when Buy.in_number <= 0 then 1 else Buy.in_number end)");
} // namespace

DisplayDates DisplayDates::from(const QDateTime& now)
{
    DisplayDates dates;
    // Cut to whole seconds, so nowText and the bound values carry no milliseconds.
    dates.now = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // The day before the first of this month is the last day of the previous month, so its
    // daysInMonth is that month's length: with a previous month of 30 days, monthAgo lands 30 days
    // before now, at midnight.
    const QDate previousMonth = firstOfMonth(now.date()).addDays(-1);
    dates.monthAgo = QDateTime(now.date().addDays(-previousMonth.daysInMonth()), QTime(0, 0));
    // QDate::addMonths keeps the day where it exists and otherwise takes the last day of that month
    // (31 March becomes 28 or 29 February); the statements compare only its year and month.
    dates.lastMonth = QDateTime(now.date().addMonths(-1), dates.now.time());
    return dates;
}

QString DisplayDates::nowText() const
{
    return dashText(now, true);
}

QString DisplayDates::monthAgoText() const
{
    return dashText(monthAgo, false);
}

QString DisplayDates::lastMonthText() const
{
    return dashText(lastMonth, true);
}

namespace ListStatements
{
QString tableName(RecordTable table)
{
    return table == RecordTable::Purchases ? QStringLiteral("BUY_IN") : QStringLiteral("SALE_OUT");
}

// range is a plain int; 0 to 4 pick a date filter or the latest twenty, and RangeAll or any other
// number falls to the default, the whole table. Every branch orders by date, then by id within a
// date.
ListQuery recordList(RecordTable table, int range, const DisplayDates& dates)
{
    const QString from = QStringLiteral("select * from ") + tableName(table);
    const QString between = from + QStringLiteral(" where \"date\" between ? and ? order by \"date\" asc, id asc");
    switch (range) {
    case RangeToday:
        return {between, {DateText::dayStart(dates.now.date()), DateText::dayEnd(dates.now.date())}};
    case RangeLatest20:
        // The inner query takes the twenty highest ids and the outer one reorders them by date;
        // its " limit " text is what makes listMember refuse this statement.
        return {
            QStringLiteral(
                "select * from (select * from %1 order by id desc limit 20) as latest order by \"date\" asc, id asc")
                .arg(tableName(table)),
            {}};
    case RangeWithinMonth:
        // Runs from midnight on monthAgo up to now to the second, not to the end of today.
        return {between, {DateText::toStored(dates.monthAgo), DateText::toStored(dates.now)}};
    case RangeLastMonth:
        return {between,
                {DateText::dayStart(firstOfMonth(dates.lastMonth.date())),
                 DateText::dayEnd(lastOfMonth(dates.lastMonth.date()))}};
    case RangeThisMonth:
        return {between,
                {DateText::dayStart(firstOfMonth(dates.now.date())), DateText::dayEnd(lastOfMonth(dates.now.date()))}};
    default:
        return {from + QStringLiteral(" order by \"date\" asc, id asc"), {}};
    }
}

// The left join starts from the grouped purchases, so a product sold but never bought is absent,
// and one never sold gets an out_number of 0 through coalesce.
ListQuery stockList(bool hideZero, bool withAmounts)
{
    // Without amounts (a salesperson's list) the purchases' money is never read.
    const QString buy = withAmounts ? kBuySums : kBuyNumbers;
    if (hideZero) {
        // The outer select exists so that the balance alias can be filtered, since a where clause
        // cannot name an alias of its own select.
        return {QStringLiteral("select * from (select Buy.name as name, Buy.in_number as in_number, "
                               "coalesce(Sale.out_number, 0) as out_number, "
                               "Buy.in_number - coalesce(Sale.out_number, 0) as balance, "
                               "%1 as average_cost from %2 left join %3 on Buy.name = Sale.name) "
                               "as stat where balance > 0 order by name")
                    .arg(withAmounts ? QStringLiteral("Buy.in_money / ") + kCostDivisor : QStringLiteral("0"),
                         buy,
                         kSaleNumbers),
                {}};
    }
    return {QStringLiteral("select Buy.name, Buy.in_number, coalesce(Sale.out_number, 0) as out_number, "
                           "Buy.in_number - coalesce(Sale.out_number, 0) as balance, "
                           "%1 as average_cost from %2 left join %3 on Buy.name = Sale.name "
                           "order by Buy.name")
                .arg(withAmounts ? QStringLiteral("coalesce(Buy.in_money, 0) / ") + kCostDivisor : QStringLiteral("0"),
                     buy,
                     kSaleNumbers),
            {}};
}

ListQuery profitList()
{
    // An inner join keeps only products present in both tables. Example: bought 10 for 50 gives
    // average_cost 5; sold 4 for 32 gives Cost 20 and profit 12.
    return {QStringLiteral("select name, average_cost, out_number, out_money, average_cost * out_number as Cost, "
                           "out_money - average_cost * out_number as profit from "
                           "(select Buy.name as name, Buy.in_money / %1 as average_cost, "
                           "Sale.out_number as out_number, coalesce(Sale.out_money, 0) as out_money "
                           "from %2 join %3 on Buy.name = Sale.name) as stat order by name")
                .arg(kCostDivisor, kBuySums, kSaleSums),
            {}};
}

ListQuery contactList()
{
    return {QStringLiteral("select * from ADDRESS order by id"), {}};
}

namespace
{
QString centsOf(const QString& column)
{
    // Moves half a cent away from zero and lets the integer cast truncate toward zero: 0.125 gives
    // 12.5 + 0.5 = 13, and -0.125 gives -12.5 - 0.5 = -13.
    return QStringLiteral("cast(%1 * 100 + (case when %1 < 0 then -0.5 else 0.5 end) as integer)").arg(column);
}

} // namespace

QStringList displayRangeNames()
{
    // The order follows DisplayRange, because recordList reads the chosen position as the range.
    return {QStringLiteral("当天记录"),
            QStringLiteral("最近20条记录"),
            QStringLiteral("最近一个月内记录"),
            QStringLiteral("上个月记录"),
            QStringLiteral("当前月记录"),
            QStringLiteral("所有记录")};
}

ListQuery recordSums(const ListQuery& list)
{
    // Each value is rounded half away from zero to whole cents with plain arithmetic (SQLite's round()
    // formats text and costs more than the pass itself); the cent totals are exact integers.
    const QString money = centsOf(QStringLiteral("money"));
    // The list becomes a subquery and its values pass through unchanged, as the wrapper adds no
    // placeholder. coalesce turns the sums of an empty list into 0 instead of NULL.
    return {QStringLiteral("select count(*), coalesce(sum(%1), 0), coalesce(sum(%2), 0), "
                           "coalesce(sum(case when paid = '未付' then %2 else 0 end), 0) from (")
                    .arg(centsOf(QStringLiteral("number")), money)
                + list.sql + QStringLiteral(") as list"),
            list.values};
}

ListQuery returnsOf(const ListQuery& list)
{
    // Keeps the list's filter and values and adds only the negative-quantity condition, so
    // recordSums over it totals the returns of the same range.
    return {QStringLiteral("select * from (") + list.sql + QStringLiteral(") as returned where number < 0"),
            list.values};
}

ListQuery pageOf(const ListQuery& list, qint64 first, int count)
{
    QVariantList values = list.values;
    // count goes before first because limit precedes offset in the text: first 40 and count 20
    // give rows 40 to 59 of the list.
    values << count << first;
    return {QStringLiteral("select * from (") + list.sql + QStringLiteral(") as page limit ? offset ?"), values};
}

ListQuery countAndMoney(RecordTable table, bool withMoney)
{
    // Without money the second column is the literal 0, so the result has two columns either way.
    return {QStringLiteral("select count(*), %1 from ")
                    .arg(withMoney ? QStringLiteral("coalesce(sum(%1), 0)").arg(centsOf(QStringLiteral("money")))
                                   : QStringLiteral("0"))
                + tableName(table),
            {}};
}

ListQuery recordCents(RecordTable table, qint64 id)
{
    return {QStringLiteral("select %1, %2, paid = '未付' from %3 where id = ?")
                .arg(centsOf(QStringLiteral("number")), centsOf(QStringLiteral("money")), tableName(table)),
            {id}};
}

ListQuery listMember(const ListQuery& list, qint64 id)
{
    // Both RangeLatest20 and every pageOf statement contain " limit " (matched case-insensitively,
    // spaces included), so both yield the empty statement.
    if (list.sql.contains(QLatin1String(" limit "), Qt::CaseInsensitive)) {
        return {};
    }
    // The outer condition reaches the statement's own table through its primary key.
    QVariantList values = list.values;
    values.append(id);
    // The list's values come first and the id last, the order of their placeholders in the text.
    return {QStringLiteral("select 1 from (%1) as list where id = ?").arg(list.sql), values};
}

namespace
{
QString placeholders(qsizetype count)
{
    // A count of 3 gives ?,?,? with one marker per id.
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}
} // namespace

ListQuery listMembers(const ListQuery& list, const QList<qint64>& ids)
{
    if (list.sql.contains(QLatin1String(" limit "), Qt::CaseInsensitive)) {
        return {};
    }
    QVariantList values = list.values;
    for (const qint64 id : ids) {
        values.append(id);
    }
    // placeholders(ids.size()) makes one marker for each id appended above, after the list's own
    // values.
    return {QStringLiteral("select id from (%1) as list where id in (%2)").arg(list.sql, placeholders(ids.size())),
            values};
}

ListQuery recordCentsOf(RecordTable table, const QList<qint64>& ids)
{
    QVariantList values;
    for (const qint64 id : ids) {
        values.append(id);
    }
    // With no order by, rows come in the engine's order rather than the order of ids; the id
    // column ties each row to its record.
    return {QStringLiteral("select id, %1, %2, paid = '未付' from %3 where id in (%4)")
                .arg(centsOf(QStringLiteral("number")),
                     centsOf(QStringLiteral("money")),
                     tableName(table),
                     placeholders(ids.size())),
            values};
}

ListQuery listRow(const ListQuery& list, qint64 id)
{
    ListQuery member = listMember(list, id);
    if (!member.sql.isEmpty()) {
        // listMember's text starts with the eight characters "select 1", which are swapped for
        // "select *" of the same length, giving every column of the list's row for that id.
        member.sql.replace(0, 8, QStringLiteral("select *"));
    }
    return member;
}
} // namespace ListStatements

namespace UserStatements
{
ListQuery allUserNames()
{
    return {QStringLiteral("select userName from \"USER\""), {}};
}

QString readSortedNames(const QSqlDatabase& db, QStringList* names)
{
    const QString error = queryTexts(db, allUserNames(), names);
    // Sorting runs even when the query failed, on whatever names were read; the error is still
    // returned.
    GbkText::sortForList(names);
    return error;
}

ListQuery userByName(const QString& userName)
{
    return {QStringLiteral("select userName, power, code from \"USER\" where userName = ? order by id"), {userName}};
}

ListQuery roleOf(const QString& userName)
{
    // With order by id, limit 1 picks the lowest id among users of the same name.
    return {QStringLiteral("select power from \"USER\" where userName = ? order by id limit 1"), {userName}};
}

ListQuery nameOf(qint64 id)
{
    return {QStringLiteral("select userName from \"USER\" where id = ?"), {id}};
}

ListQuery updateCode(const QString& userName, const QString& code)
{
    return {QStringLiteral("update \"USER\" set code = ? where userName = ?"), {code, userName}};
}

ListQuery usersById()
{
    return {QStringLiteral("select id, userName, power from \"USER\" order by id asc"), {}};
}

ListQuery nameTaken(const QString& userName)
{
    return {QStringLiteral("select 1 from \"USER\" where userName = ? limit 1"), {userName}};
}

ListQuery lockUsersForAdding(BookEngine engine)
{
    return Dialect::writerLock(engine, QStringLiteral("korvane: adding users"));
}

ListQuery smallestFreeId()
{
    // 1 when it is free, otherwise one past the first used id whose successor is free.
    return {QStringLiteral("select case when not exists (select 1 from \"USER\" where id = 1) then 1 "
                           "else (select min(u.id) + 1 from \"USER\" u where u.id >= 1 "
                           "and not exists (select 1 from \"USER\" v where v.id = u.id + 1)) end"),
            {}};
}

ListQuery insertUser(qint64 id, const QString& userName, const QString& role, const QString& code)
{
    // The id is chosen by the caller and bound here, not assigned by the engine.
    return {QStringLiteral("insert into \"USER\" (id, userName, power, code) values (?, ?, ?, ?)"),
            {id, userName, role, code}};
}

ListQuery updateUser(qint64 id, const QString& userName, const QString& role)
{
    return {QStringLiteral("update \"USER\" set userName = ?, power = ? where id = ?"), {userName, role, id}};
}

ListQuery updateUserAndCode(qint64 id, const QString& userName, const QString& role, const QString& code)
{
    return {QStringLiteral("update \"USER\" set userName = ?, power = ?, code = ? where id = ?"),
            {userName, role, code, id}};
}

ListQuery deleteUser(qint64 id)
{
    return {QStringLiteral("delete from \"USER\" where id = ?"), {id}};
}
} // namespace UserStatements
