/*
 * Converts dates between the stored text, QDateTime and the Chinese list text, and makes the day
 * bounds range queries compare with. Each parser reads the fixed format its writer produces, and
 * anything that does not fit comes back invalid rather than guessed.
 */
#include "db/DateText.h"

#include <QRegularExpression>

namespace DateText
{
QString toStored(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime fromStored(const QString& stored)
{
    QDateTime when = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid()) {
        // Fallback for stored text whose time part does not parse: the first ten characters are
        // read as a date at midnight. If those do not parse either, the result stays invalid.
        when = QDateTime(QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    }
    return when;
}

QString display(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // The date fields are not padded and the time fields are padded to two digits, so 9:05:07
    // shows as 09:05:07.
    return QStringLiteral("%1年%2月%3日 %4:%5:%6")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

QString displayFromStored(const QString& stored)
{
    const QDateTime when = fromStored(stored);
    // An invalid parse returns the stored text unchanged, so odd values still show instead of an
    // empty cell.
    return when.isValid() ? display(when) : stored;
}

QDateTime parseDisplay(const QString& text)
{
    // The match is anchored only at the start, so trailing text is ignored. Without a time part
    // the result is midnight. Out-of-range numbers make an invalid QDate or QTime, and with it an
    // invalid result.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d+)年(\\d+)月(\\d+)日(?:\\s+(\\d+):(\\d+):(\\d+))?"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) {
        return {};
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time = m.captured(4).isEmpty()
                           ? QTime(0, 0)
                           : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    return QDateTime(date, time);
}

QString dayStart(const QDate& day)
{
    // Both bounds are inclusive seconds. Because stored text sorts as time, comparing against
    // dayStart and dayEnd takes in every second of the day.
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString dayEnd(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
}

QDate parseRangeDay(const QString& text)
{
    // Only the text before the first space is read. "yyyy-M-d" accepts one- or two-digit months
    // and days, and any other shape gives an invalid QDate.
    return QDate::fromString(text.section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
}
} // namespace DateText
