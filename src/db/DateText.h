#pragma once

#include <QDateTime>
#include <QString>

// Dates are stored as text 'YYYY-MM-DD HH:MM:SS' so that text order is time order.
namespace DateText
{
QString toStored(const QDateTime& when);
QDateTime fromStored(const QString& stored);
// The form every list shows: "%d年%d月%d日 %.2d:%.2d:%.2d".
QString display(const QDateTime& when);
// Stored text straight to the shown text; anything unparsable is shown as stored.
QString displayFromStored(const QString& stored);
// "%d年%d月%d日 ..." back to a date-time (the modify dialog reads the list's text); invalid on failure.
QDateTime parseDisplay(const QString& text);

QString dayStart(const QDate& day); // 'YYYY-MM-DD 00:00:00'
// The day of a range text "%d-%d-%d 00:00:00" (or "… 23:59:59") as the query dialogs write it.
QDate parseRangeDay(const QString& text);
QString dayEnd(const QDate& day); // 'YYYY-MM-DD 23:59:59'
} // namespace DateText
