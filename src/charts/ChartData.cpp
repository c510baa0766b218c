/*
 * Builds the chart points for one refresh from SALE_OUT. A statement sums money grouped by a slice
 * of the date text, readSums collects each row's period text and sum, and build turns those rows
 * into x positions, labels and titles for the chosen unit. Days fill 31 slots of one month, months
 * fill every month of the range with 0 where nothing was sold, and years show only the years that
 * have rows.
 */
#include "charts/ChartData.h"

#include "db/DateText.h"
#include "db/EngineError.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace
{
// Groups of a prefix of the stored date text ('YYYY-MM-DD HH:MM:SS'): 4 the year, 7 the month, the day
// is characters 9 and 10.
ListQuery sumsBy(const QString& key, const QDate& first, const QDate& last)
{
    // The key expression is spliced into the SQL text; only the two range ends are bound as
    // parameters. coalesce turns a null sum into 0.0.
    return {
        QStringLiteral("select %1 as period, coalesce(sum(money), 0.0) from SALE_OUT where \"date\" between ? and ? "
                       "group by period order by period")
            .arg(key),
        rangeEnds(DateText::dayStart(first), DateText::dayEnd(last))};
}

bool readSums(const QSqlDatabase& db, const ListQuery& statement, QList<QPair<QString, double>>* rows, QString* error)
{
    QSqlQuery query;
    // On failure the engine's message goes to *error, and `rows` keeps what it already had.
    if (!runQuery(db, statement, &query)) {
        *error = EngineError::describe(query.lastError());
        return false;
    }
    while (query.next()) {
        rows->append({query.value(0).toString(), query.value(1).toDouble()});
    }
    return true;
}
} // namespace

namespace ChartData
{
ListQuery monthlySums(const QDate& start, const QDate& end)
{
    return sumsBy(QStringLiteral("substr(\"date\", 1, 7)"), start, end);
}

ListQuery dailySums(int year, int month)
{
    const QDate first(year, month, 1);
    return sumsBy(QStringLiteral("substr(\"date\", 9, 2)"), first, QDate(year, month, first.daysInMonth()));
}

ListQuery yearlySums(const QDate& start, const QDate& end)
{
    return sumsBy(QStringLiteral("substr(\"date\", 1, 4)"), start, end);
}

bool build(const QSqlDatabase& db, Unit unit, const QDate& start, const QDate& end, Series* series, QString* error)
{
    // The points are cleared first, so a failed read leaves none from an earlier refresh; the
    // titles are set before the read.
    series->points.clear();
    QList<QPair<QString, double>> rows;
    switch (unit) {
    case Day: {
        // Only the year and month of `end` choose the month here; `start` plays no part.
        const QString month = QStringLiteral("%1年%2月").arg(end.year()).arg(end.month());
        series->barTitle = month + QStringLiteral(" 收入分析（直方图）");
        series->lineTitle = month + QStringLiteral(" 收入分析（曲线图）");
        if (!readSums(db, dailySums(end.year(), end.month()), &rows, error)) {
            return false;
        }
        // A month without sales shows no points at all.
        if (rows.isEmpty()) {
            return true;
        }
        QList<double> days(31, 0.0);
        for (const auto& [day, money] : rows) {
            // The day text "05" gives index 4; a key outside 1 to 31 is dropped.
            const int index = day.toInt() - 1;
            if (index >= 0 && index < 31) {
                days[index] = money;
            }
        }
        for (int i = 0; i < 31; ++i) {
            // All 31 slots become points, with x 0 to 30 and labels 1 to 31.
            series->points.append({double(i), QString::number(i + 1), days.at(i)});
        }
        return true;
    }
    case Month: {
        series->barTitle = QStringLiteral("月销售分析（直方图）");
        series->lineTitle = QStringLiteral("月销售分析（曲线图）");
        if (!readSums(db, monthlySums(start, end), &rows, error)) {
            return false;
        }
        QHash<QString, double> sums;
        for (const auto& [period, money] : rows) {
            sums.insert(period, money);
        }
        // Every month of the range, with 0 where nothing was sold.
        int x = 0;
        // The loop steps from the first day of one month to the next, so a range from November to
        // February of the next year gives four points, x 0 to 3.
        for (QDate month(start.year(), start.month(), 1); month <= QDate(end.year(), end.month(), 1);
             month = month.addMonths(1)) {
            // The key has the same form as substr("date", 1, 7), so the lookup finds the
            // statement's period.
            const QString key = QString::asprintf("%04d-%02d", month.year(), month.month());
            series->points.append(
                {double(x++), QStringLiteral("%1年%2月").arg(month.year()).arg(month.month()), sums.value(key, 0.0)});
        }
        return true;
    }
    case Year: {
        series->barTitle = QStringLiteral("年销售分析（直方图）");
        series->lineTitle = QStringLiteral("年销售分析（曲线图）");
        if (!readSums(db, yearlySums(start, end), &rows, error)) {
            return false;
        }
        int x = 0;
        // Only years with rows appear, numbered in the order the statement returned them.
        for (const auto& [year, money] : rows) {
            series->points.append({double(x++), QString::number(year.toInt()) + QStringLiteral("年"), money});
        }
        return true;
    }
    }
    // This is reached only by a value outside the three units: it gives no points and no titles,
    // and still returns success.
    return true;
}
} // namespace ChartData
