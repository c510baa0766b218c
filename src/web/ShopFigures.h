#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// What the browser view shows of a book, read through the statements the program's windows run, so that
// every figure equals what a window shows for the same range. Amounts in whole cents (fen).
namespace ShopFigures
{
// The summary line of a record list: count, quantity, money and unpaid money.
struct Sums {
    qint64 count = 0;
    qint64 quantity = 0; // in hundredths
    qint64 money = 0;
    qint64 unpaid = 0;
};

struct Hour {
    int hour = 0;
    qint64 receipts = 0;
    qint64 total = 0;
};

// 今日: the sales of today and of this month (the 销售 list of 当天记录 and 当前月记录), the returns among
// them (negative quantities), their profit (the profit query of the same days), the counter's receipts
// per hour of today, and the last records.
struct Day {
    Sums salesToday;
    Sums salesMonth;
    Sums returnsToday;
    Sums returnsMonth;
    bool withProfit = false; // a salesperson sees no profit
    qint64 profitToday = 0;
    qint64 profitMonth = 0;
    QList<Hour> receiptsPerHour;
    QList<QStringList> lastSales; // date, product, quantity, unit price, money, paid, user (newest first)
    QList<QStringList> lastPurchases; // empty for a salesperson
};
// The engine's error in Chinese, empty on success. `withMoney` false: a salesperson's view.
QString readDay(const QSqlDatabase& db, const QDateTime& now, bool withMoney, Day* day);

// 库存: the stock list (without amounts for a salesperson), the rows under the alarm threshold first.
struct StockRow {
    QString name;
    qint64 bought = 0; // hundredths
    qint64 sold = 0;
    qint64 balance = 0;
    qint64 value = 0; // cents; 0 without amounts
    bool alarm = false;
};
QString readStock(const QSqlDatabase& db, bool withMoney, bool alarmOn, int alarmLevel, QList<StockRow>* rows);

// 记录: one page of the purchase or sale list of a display range, in the list's order, with the summary of
// the whole list. Each row: date, product, quantity, unit price, money, paid, contact, remark, user.
struct RecordPage {
    Sums sums;
    QList<QStringList> rows;
    QList<bool> unpaid;
    int page = 0;
    int pages = 1;
};
QString readRecords(const QSqlDatabase& db,
                    bool purchases,
                    int range,
                    const QDateTime& now,
                    int page,
                    int pageSize,
                    RecordPage* result);
} // namespace ShopFigures
