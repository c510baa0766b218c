#pragma once

#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

// Reads the rows of a text table one at a time, never the whole file: a .csv (RFC 4180: fields separated
// by commas or semicolons, quoted with double quotes, a quote inside doubled, line breaks allowed inside
// quotes) or a tab-separated .txt such as the program's own export (fields taken as they stand).
// The encoding is found from the file: UTF-8 with or without its byte order mark, else GB18030 (which
// reads GBK too); the separator from the first lines (from the title row on, when it is known).
class DelimitedReader
{
public:
    enum class Encoding {
        Utf8,
        Gb18030,
    };

    // A row longer than this, or a field beyond it, is refused rather than held.
    static constexpr qsizetype MaxFieldChars = 100000;
    static constexpr int MaxFields = 1000;

    // False with the reason in Chinese when the file cannot be read. The separator is looked for from
    // line `separatorLine` on (the title row the user chose; 0 or 1: from the first line).
    bool open(const QString& path, QString* error, qint64 separatorLine = 1);
    // The next row's fields; false at the end of the file, or on a fault (error() then says which row
    // and why, in Chinese).
    bool next(QStringList* fields);
    QString error() const { return m_error; }
    // The line of the file the last row returned started on (1 for the first).
    qint64 rowLine() const { return m_rowLine; }
    Encoding encoding() const { return m_encoding; }
    QChar separator() const { return m_separator; }

private:
    // Makes sure the text buffer holds at least one more character; false at the end of the file.
    bool fill();
    bool fail(const QString& why);

    QFile m_file;
    QStringDecoder m_decoder;
    QString m_text; // decoded, not yet parsed
    qsizetype m_at = 0; // the next character of m_text
    QString m_error;
    Encoding m_encoding = Encoding::Utf8;
    QChar m_separator = QLatin1Char(',');
    bool m_quoting = true; // tab-separated text is read literally
    qint64 m_line = 1; // the line of the next character
    qint64 m_rowLine = 0;
};
