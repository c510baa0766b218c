#pragma once

#include "charts/ChartData.h"
#include "web/ShopFigures.h"

#include <QByteArray>
#include <QString>

// The pages of the browser view: Chinese, one layout for phone and desktop, the style sheet and the one
// script served by the program itself (nothing from elsewhere). Every text from the book is escaped.
namespace WebPages
{
struct Frame {
    QString bookName;
    QString user;
    QString role;
    bool live = false; // the page follows other tills' changes (a server book)
};

QByteArray login(const QString& bookName, const QString& message);
QByteArray day(const Frame& frame, const ShopFigures::Day& day, const QDateTime& now);
QByteArray stock(const Frame& frame, const QList<ShopFigures::StockRow>& rows, bool withMoney, bool alarmOn);
QByteArray
records(const Frame& frame, bool purchases, bool mayPurchases, int range, const ShopFigures::RecordPage& page);
QByteArray charts(const Frame& frame, const ChartData::Series& months, const ChartData::Series& days);
// A page that says something went wrong (status pages, the book's error).
QByteArray message(const QString& title, const QString& text);

// A bar chart of the series as SVG, its labels under the bars.
QString barChart(const ChartData::Series& series);

QByteArray styleSheet();
QByteArray script();
} // namespace WebPages
