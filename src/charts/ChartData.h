#pragma once

#include "db/ListQuery.h"

#include <QDate>
#include <QList>
#include <QString>

class QSqlDatabase;

// The sales money over time that the charts draw: per day of one month, per month of a range, per year
// of a range. Sums come from statements that group the stored date text, so the date index serves the
// range.
namespace ChartData
{
enum Unit {
    Month = 0, // the unit list reads 月, 日, 年
    Day = 1,
    Year = 2,
};

struct Point {
    double x = 0;
    QString label;
    double y = 0;
};

struct Series {
    QList<Point> points;
    QString barTitle;
    QString lineTitle;
};

ListQuery monthlySums(const QDate& start, const QDate& end); // "YYYY-MM", total
ListQuery dailySums(int year, int month); // "DD", total
ListQuery yearlySums(const QDate& start, const QDate& end); // "YYYY", total

// The points and titles of one refresh; false with the engine's error when a statement fails.
bool build(const QSqlDatabase& db, Unit unit, const QDate& start, const QDate& end, Series* series, QString* error);
} // namespace ChartData
