#include "config/GbkText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace GbkText
{
QByteArray encode(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

QList<QByteArray> splitLines(const QByteArray& content)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0) {
            lines.append(content.mid(start));
            break;
        }
        qsizetype lineEnd = end;
        if (lineEnd > start && content.at(lineEnd - 1) == '\r') {
            --lineEnd;
        }
        lines.append(content.mid(start, lineEnd - start));
        start = end + 1;
    }
    return lines;
}

QByteArray joinLines(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

bool readLineFile(const QString& path, QList<QByteArray>* lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    *lines = splitLines(file.readAll());
    return true;
}

bool writeLineFile(const QString& path, const QList<QByteArray>& lines)
{
    // Written to a temporary file and renamed over the old one, so a crash mid-write never leaves
    // a half-written options file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(joinLines(lines));
    return file.commit();
}
} // namespace GbkText
