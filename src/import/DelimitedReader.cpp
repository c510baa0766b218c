#include "import/DelimitedReader.h"

namespace
{
constexpr qint64 ChunkBytes = 1 << 16;

// Whether `bytes` is UTF-8 throughout; an incomplete character at the very end (the sample cut it) does
// not count against it.
bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    qsizetype end = bytes.size();
    // Step back over a character cut at the end of the sample: at most three continuation bytes.
    for (int back = 0; back < 3 && end > 0 && (quint8(bytes.at(end - 1)) & 0xC0) == 0x80; ++back) {
        --end;
    }
    if (end > 0 && quint8(bytes.at(end - 1)) >= 0xC0) {
        --end;
    }
    const QString text = decoder.decode(QByteArrayView(bytes.constData(), end)); // decodes on conversion
    return !decoder.hasError();
}

// How often each candidate separator appears on the lines of a sample, from line `fromLine` on (at most
// LinesLooked lines). With `quoting`, what stands inside double quotes does not count and a quoted line
// break does not end the line.
struct SeparatorCounts {
    int lines = 0; // lines that hold it
    qint64 total = 0;
};
constexpr int LinesLooked = 20;

SeparatorCounts countSeparator(const QString& sample, QChar separator, bool quoting, qint64 fromLine)
{
    SeparatorCounts counts;
    qint64 line = 1;
    int looked = 0;
    int onLine = 0;
    bool quoted = false;
    const auto endLine = [&] {
        if (line >= fromLine) {
            counts.lines += onLine > 0;
            counts.total += onLine;
            ++looked;
        }
        onLine = 0;
        ++line;
    };
    for (qsizetype i = 0; i < sample.size() && looked < LinesLooked; ++i) {
        const QChar c = sample.at(i);
        if (quoting && c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            if (c == QLatin1Char('\r') && i + 1 < sample.size() && sample.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            endLine();
        } else if (!quoted && c == separator) {
            ++onLine;
        }
    }
    if (looked < LinesLooked) {
        endLine(); // the last line, cut by the sample or without a line break
    }
    return counts;
}

// The separator of a text table: of tab, semicolon and comma, the one on the most of the first lines
// from `fromLine` on, then the most frequent. A title line above the table (which has none) or a comma
// inside a number of a semicolon table does not decide it. Tab-separated text is read literally, so its
// quotes are not taken as quoting.
QChar separatorOf(const QString& sample, qint64 fromLine)
{
    const SeparatorCounts tabs = countSeparator(sample, QLatin1Char('\t'), false, fromLine);
    const SeparatorCounts semicolons = countSeparator(sample, QLatin1Char(';'), true, fromLine);
    const SeparatorCounts commas = countSeparator(sample, QLatin1Char(','), true, fromLine);
    const auto before = [](const SeparatorCounts& a, const SeparatorCounts& b) {
        return a.lines != b.lines ? a.lines > b.lines : a.total > b.total;
    };
    if (tabs.lines > 0 && !before(semicolons, tabs) && !before(commas, tabs)) {
        return QLatin1Char('\t');
    }
    return before(semicolons, commas) ? QLatin1Char(';') : QLatin1Char(',');
}
} // namespace

bool DelimitedReader::open(const QString& path, QString* error, qint64 separatorLine)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件“%1”：%2").arg(path, m_file.errorString());
        return false;
    }
    QByteArray sample = m_file.peek(ChunkBytes);
    if (sample.startsWith("\xEF\xBB\xBF")) {
        m_file.skip(3);
        sample.remove(0, 3);
        m_encoding = Encoding::Utf8;
    } else {
        m_encoding = isUtf8(sample) ? Encoding::Utf8 : Encoding::Gb18030;
    }
    m_decoder = m_encoding == Encoding::Utf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder("GB18030");
    if (!m_decoder.isValid()) {
        *error = QStringLiteral("无法读取文件“%1”：本机不认识它的编码。").arg(path);
        return false;
    }
    QStringDecoder sampleDecoder
        = m_encoding == Encoding::Utf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder("GB18030");
    m_separator = separatorOf(sampleDecoder.decode(sample), qMax<qint64>(1, separatorLine));
    m_quoting = m_separator != QLatin1Char('\t');
    return true;
}

bool DelimitedReader::fill()
{
    if (m_at < m_text.size()) {
        return true;
    }
    m_text.clear();
    m_at = 0;
    while (m_text.isEmpty()) {
        const QByteArray bytes = m_file.read(ChunkBytes);
        if (bytes.isEmpty()) {
            return false;
        }
        m_text = m_decoder.decode(bytes);
    }
    return true;
}

bool DelimitedReader::fail(const QString& why)
{
    m_error = QStringLiteral("第 %1 行：%2").arg(m_rowLine).arg(why);
    return false;
}

bool DelimitedReader::next(QStringList* fields)
{
    fields->clear();
    if (!m_error.isEmpty() || !fill()) {
        return false;
    }
    m_rowLine = m_line;
    QString field;
    bool quoted = false; // inside a quoted field
    bool wasQuoted = false; // the field began with a quote
    while (fill()) {
        const QChar c = m_text.at(m_at++);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (fill() && m_text.at(m_at) == QLatin1Char('"')) {
                    ++m_at;
                    field += c;
                } else {
                    quoted = false;
                }
                continue;
            }
            m_line += c == QLatin1Char('\n');
            field += c;
        } else if (c == m_separator) {
            fields->append(field);
            field.clear();
            wasQuoted = false;
            if (fields->size() >= MaxFields) {
                return fail(QStringLiteral("一行超过 %1 列，不像是表格。").arg(MaxFields));
            }
            continue;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && fill() && m_text.at(m_at) == QLatin1Char('\n')) {
                ++m_at;
            }
            ++m_line;
            fields->append(field);
            return true;
        } else if (c == QLatin1Char('"') && m_quoting && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
            continue;
        } else {
            field += c;
        }
        if (field.size() > MaxFieldChars) {
            return fail(QStringLiteral("一个单元格超过 %1 个字符，没有读取。").arg(MaxFieldChars));
        }
    }
    if (quoted) {
        return fail(QStringLiteral("引号没有结束（缺少右边的 \"）。"));
    }
    fields->append(field);
    return true;
}
