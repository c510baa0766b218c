/*
 * Reads an .xlsx workbook with minizip and QXmlStreamReader, parsing each XML part while it is
 * unpacked in fixed chunks. open reads the sheet list, the relationship targets, the shared
 * strings and the date styles once. selectSheet then opens one sheet part, and next pulls that
 * part's tokens, calling feed for more bytes as needed and returning one row per call. The zip
 * handle, the open part and the streaming reader are shared state, so the calls go open,
 * selectSheet, then next until it returns false; error() tells an end from a failure.
 */
#include "import/WorkbookReader.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <cmath>
#include <cstdio>
#include <minizip/unzip.h>

namespace
{
// Both readXmlPart and feed unpack this many bytes per call, so the token limit is checked once
// per chunk.
constexpr int ChunkBytes = 1 << 16;

unzFile zipOf(void* handle)
{
    return static_cast<unzFile>(handle);
}

// Column index of a cell reference such as "AB12" (0 for A); -1 when it has no letters.
int columnOf(QStringView reference)
{
    // Uppercase letters are read as a base-26 number with A as 1: "AB12" gives 1*26+2 = 28,
    // returned as 27. The first non-letter ends the letters.
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) {
            break;
        }
        column = column * 26 + (c.unicode() - 'A' + 1);
        if (++letters > 3) {
            return -1;
        }
    }
    // A reference with no letters, such as "12" or a missing attribute, gives -1, and next then
    // uses the column after the previous cell.
    return letters == 0 ? -1 : column - 1;
}

// Whether a number format shows a date or a time: the built-in ones, or a code with date or time letters
// outside its quoted texts and [colour] or [condition] parts.
bool isDateFormat(int id, const QString& code)
{
    // Ids in these ranges count as dates whatever code is given, so no formatCode is needed for
    // them.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) {
        return true;
    }
    QString bare;
    bool quoted = false;
    int bracket = 0;
    // Quoted text and bracketed parts are dropped and the rest is lowercased: "[Red]0.00" leaves
    // "0.00" (no date), while "yyyy-mm-dd" keeps its letters (a date).
    for (const QChar c : code) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('[')) {
            ++bracket;
        } else if (!quoted && c == QLatin1Char(']')) {
            bracket = qMax(0, bracket - 1);
        } else if (!quoted && bracket == 0) {
            bare += c.toLower();
        }
    }
    // 'm' counts as a date letter even though it can also mean minutes, and a code reduced to
    // "general" is a plain number.
    return !code.isEmpty() && bare != QLatin1String("general")
           && (bare.contains(QLatin1Char('y')) || bare.contains(QLatin1Char('d')) || bare.contains(QLatin1Char('h'))
               || bare.contains(QLatin1Char('s')) || bare.contains(QLatin1Char('m')));
}
} // namespace

WorkbookReader::WorkbookReader() = default;

WorkbookReader::~WorkbookReader()
{
    if (m_zip) {
        if (m_partOpen) {
            unzCloseCurrentFile(zipOf(m_zip));
        }
        unzClose(zipOf(m_zip));
    }
}

QString WorkbookReader::tooLarge(const QString& part, qint64 limit)
{
    // limit >> 20 shows the byte limit in whole MB, rounded down: 3,145,728 bytes shows as 3.
    return QStringLiteral("工作簿里的“%1”解开后超过 %2 MB，不像是普通的表格，没有读取。").arg(part).arg(limit >> 20);
}

QString WorkbookReader::unbrokenRun()
{
    return QStringLiteral("工作簿里有一段超过 %1 MB 的内容，不像是普通的表格，没有读取。").arg(MaxTokenBytes >> 20);
}

bool WorkbookReader::readXmlPart(const QString& part, qint64 limit, const TokenHandler& handle, QString* error)
{
    unzFile zip = zipOf(m_zip);
    // The argument 1 makes the name match case-sensitively. The message for a missing part begins
    // with the text that open tests, which lets sharedStrings.xml and styles.xml be absent.
    if (unzLocateFile(zip, part.toUtf8().constData(), 1) != UNZ_OK) {
        *error = QStringLiteral("工作簿里没有“%1”，可能不是 .xlsx 文件或已经损坏。").arg(part);
        return false;
    }
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
        || unzOpenCurrentFile(zip) != UNZ_OK) {
        *error = QStringLiteral("无法解开工作簿里的“%1”，文件可能已经损坏。").arg(part);
        return false;
    }
    const auto stop = [zip, error](const QString& why) {
        unzCloseCurrentFile(zip);
        *error = why;
        return false;
    };
    // The size the directory claims is checked first, so a large part is refused without being
    // unpacked; the real byte count below still applies.
    if (qint64(info.uncompressed_size) > limit) {
        return stop(tooLarge(part, limit));
    }
    // The part is parsed as it is unpacked. The directory's sizes may lie: what is unpacked counts, and
    // no token (a text, a tag with its attributes) may take more than MaxTokenBytes, which the stream
    // reader would otherwise hold whole.
    QXmlStreamReader xml;
    char chunk[ChunkBytes];
    qint64 unpacked = 0;
    qint64 sinceToken = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // PrematureEndOfDocumentError only means the reader needs more bytes. Any other error
            // leaves the loop, and the part still counts as read.
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
                break; // a part that is not well formed gives what it gave so far
            }
            // A negative count is an unpack failure, and 0 is the end of the part.
            const int read = unzReadCurrentFile(zip, chunk, sizeof chunk);
            if (read < 0) {
                return stop(QStringLiteral("无法解开工作簿里的“%1”，文件可能已经损坏。").arg(part));
            }
            if (read == 0) {
                break;
            }
            unpacked += read;
            sinceToken += read;
            if (unpacked > limit) {
                return stop(tooLarge(part, limit));
            }
            // sinceToken grows with each chunk and returns to 0 whenever a token completes, so it
            // measures the bytes fed without one finished token.
            if (sinceToken > MaxTokenBytes) {
                return stop(unbrokenRun());
            }
            xml.addData(QByteArray(chunk, read));
            continue;
        }
        sinceToken = 0;
        if (token == QXmlStreamReader::EndDocument) {
            break;
        }
        handle(xml, token);
    }
    // Closing is checked as well, since it can report a broken part after all its bytes were read.
    if (unzCloseCurrentFile(zip) != UNZ_OK) {
        *error = QStringLiteral("无法解开工作簿里的“%1”，文件可能已经损坏。").arg(part);
        return false;
    }
    return true;
}

bool WorkbookReader::open(const QString& path, QString* error)
{
    // The zip handle is kept even when a later step fails, so the destructor still closes it.
    m_zip = unzOpen64(QFile::encodeName(path).constData());
    if (!m_zip) {
        *error = QStringLiteral("无法打开“%1”：它不是 .xlsx 工作簿，或已经损坏。").arg(path);
        return false;
    }
    const QString relationships = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    QHash<QString, QString> sheetIds;
    QStringList order;
    const bool workbook = readXmlPart(
        QStringLiteral("xl/workbook.xml"),
        MaxPartBytes,
        [&](const QXmlStreamReader& xml, QXmlStreamReader::TokenType token) {
            if (token != QXmlStreamReader::StartElement) {
                return;
            }
            if (xml.name() == QLatin1String("sheet")) {
                const auto state = xml.attributes().value(QLatin1String("state"));
                // Each sheet keeps its name and whether it is hidden. Its part is filled in once
                // the relationships are read, and order holds the sheet's relationship id at the
                // same index.
                m_sheets.append({xml.attributes().value(QLatin1String("name")).toString(),
                                 QString(),
                                 state == QLatin1String("hidden") || state == QLatin1String("veryHidden")});
                order.append(xml.attributes().value(relationships, QLatin1String("id")).toString());
            } else if (xml.name() == QLatin1String("workbookPr")) {
                const auto value = xml.attributes().value(QLatin1String("date1904"));
                m_date1904 = value == QLatin1String("1") || value == QLatin1String("true");
            }
        },
        error);
    if (!workbook) {
        return false;
    }
    const bool links = readXmlPart(
        QStringLiteral("xl/_rels/workbook.xml.rels"),
        MaxPartBytes,
        [&](const QXmlStreamReader& xml, QXmlStreamReader::TokenType token) {
            if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")) {
                QString target = xml.attributes().value(QLatin1String("Target")).toString();
                // A target starting with '/' is taken from the archive root and any other is taken
                // relative to xl/: "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                sheetIds.insert(xml.attributes().value(QLatin1String("Id")).toString(), target);
            }
        },
        error);
    if (!links) {
        return false;
    }
    for (int i = 0; i < m_sheets.size(); ++i) {
        // A sheet whose id has no relationship gets an empty part, which startPart refuses when
        // that sheet is selected.
        m_sheets[i].part = sheetIds.value(order.at(i));
    }
    if (m_sheets.isEmpty()) {
        *error = QStringLiteral("工作簿里没有工作表。");
        return false;
    }

    // Shared strings: a string cell names one by its index. A workbook without strings has none. A string
    // beyond the cell limit is not kept: the row that uses it is refused as a long cell of the sheet is.
    QString text;
    bool overlong = false;
    int phonetic = 0; // the reading aid of East Asian text is not part of the string
    QString problem;
    const bool strings = readXmlPart(
        QStringLiteral("xl/sharedStrings.xml"),
        MaxSharedStringBytes,
        [&](const QXmlStreamReader& xml, QXmlStreamReader::TokenType token) {
            switch (token) {
            case QXmlStreamReader::StartElement:
                // Each si element starts a fresh string, and its position in m_sharedStrings is
                // the index a cell names.
                if (xml.name() == QLatin1String("si")) {
                    text.clear();
                    overlong = false;
                } else if (xml.name() == QLatin1String("rPh")) {
                    ++phonetic;
                }
                break;
            case QXmlStreamReader::EndElement:
                if (xml.name() == QLatin1String("si")) {
                    if (overlong) {
                        m_overlongStrings.insert(int(m_sharedStrings.size()));
                    }
                    // An overlong string is stored empty to keep later indices in place, and its
                    // index is remembered so next can refuse a cell that uses it.
                    m_sharedStrings.append(overlong ? QString() : text);
                } else if (xml.name() == QLatin1String("rPh")) {
                    --phonetic;
                }
                break;
            case QXmlStreamReader::Characters:
                // Text inside rPh is skipped at any depth, and once a string is overlong its
                // further text is ignored.
                if (phonetic == 0 && !overlong) {
                    text += xml.text();
                    if (text.size() > MaxFieldChars) {
                        overlong = true;
                        text.clear();
                    }
                }
                break;
            default:
                break;
            }
        },
        &problem);
    // A missing shared strings part is allowed, because its error starts with the missing-part
    // text; any other failure stops open.
    if (!strings && !problem.startsWith(QStringLiteral("工作簿里没有"))) {
        *error = problem;
        return false;
    }
    // Styles: which cell formats show dates.
    QHash<int, QString> codes;
    bool inCellFormats = false;
    const bool styles = readXmlPart(
        QStringLiteral("xl/styles.xml"),
        MaxPartBytes,
        [&](const QXmlStreamReader& xml, QXmlStreamReader::TokenType token) {
            if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("numFmt")) {
                // Format codes are collected as they appear, so an xf finds its code only if the
                // numFmt came earlier in the part.
                codes.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                             xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("cellXfs")) {
                inCellFormats = true;
            } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
                inCellFormats = false;
            } else if (inCellFormats && token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("xf")) {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                // m_dateStyles is indexed by the xf's position inside cellXfs, which is the number
                // a cell's s attribute gives.
                m_dateStyles.append(isDateFormat(id, codes.value(id)));
            }
        },
        &problem);
    if (!styles && !problem.startsWith(QStringLiteral("工作簿里没有"))) {
        *error = problem;
        return false;
    }
    return true;
}

QStringList WorkbookReader::sheetNames() const
{
    QStringList names;
    for (const Sheet& sheet : m_sheets) {
        names.append(sheet.name);
    }
    return names;
}

int WorkbookReader::firstVisibleSheet() const
{
    for (int i = 0; i < m_sheets.size(); ++i) {
        if (!m_sheets.at(i).hidden) {
            return i;
        }
    }
    return 0;
}

bool WorkbookReader::startPart(const QString& part, QString* error)
{
    unzFile zip = zipOf(m_zip);
    // A part left open by an earlier sheet is closed before another is located.
    if (m_partOpen) {
        unzCloseCurrentFile(zip);
        m_partOpen = false;
    }
    if (part.isEmpty() || unzLocateFile(zip, part.toUtf8().constData(), 1) != UNZ_OK
        || unzOpenCurrentFile(zip) != UNZ_OK) {
        *error = QStringLiteral("工作簿里找不到这张工作表，文件可能已经损坏。");
        return false;
    }
    // Every per-sheet counter, the XML reader and the error start over, so another sheet can be
    // selected after an earlier one failed.
    m_partOpen = true;
    m_partBytes = 0;
    m_sinceToken = 0;
    m_rowsRead = 0;
    m_xml.clear();
    m_xml.setNamespaceProcessing(false); // names are matched as written: the sheet part has one namespace
    m_error.clear();
    m_rowNumber = 0;
    return true;
}

bool WorkbookReader::selectSheet(int index, QString* error)
{
    if (index < 0 || index >= m_sheets.size()) {
        *error = QStringLiteral("工作簿里没有第 %1 张工作表。").arg(index + 1);
        return false;
    }
    return startPart(m_sheets.at(index).part, error);
}

bool WorkbookReader::feed()
{
    if (!m_partOpen) {
        return false;
    }
    char chunk[ChunkBytes];
    const int read = unzReadCurrentFile(zipOf(m_zip), chunk, sizeof chunk);
    // A read of 0 bytes closes the part quietly. next then runs out of data and, outside a row,
    // ends without an error.
    if (read <= 0) {
        unzCloseCurrentFile(zipOf(m_zip));
        m_partOpen = false;
        if (read < 0) {
            fail(QStringLiteral("工作表解压失败，文件可能已经损坏。"));
        }
        return false;
    }
    m_partBytes += read;
    m_sinceToken += read;
    if (m_partBytes > m_partLimit) {
        fail(QStringLiteral("工作表解开后超过 %1 MB，不像是普通的表格，没有继续读取。").arg(m_partLimit >> 20));
        return false;
    }
    if (m_sinceToken > MaxTokenBytes) {
        fail(unbrokenRun());
        return false;
    }
    m_xml.addData(QByteArray(chunk, read));
    return true;
}

bool WorkbookReader::fail(const QString& why)
{
    // Messages name the sheet row being read, at least 1, so an error before the first row still
    // names a row.
    m_error = QStringLiteral("第 %1 行：%2").arg(qMax<qint64>(m_rowNumber, 1)).arg(why);
    return false;
}

WorkbookReader::CellType WorkbookReader::cellType(QStringView type)
{
    // A missing t attribute or "n" is a number, "s" is an index into the shared strings and "b" is
    // a boolean; any other type keeps its text.
    if (type.isEmpty() || type == QLatin1String("n")) {
        return CellType::Number;
    }
    if (type == QLatin1String("s")) {
        return CellType::Shared;
    }
    return type == QLatin1String("b") ? CellType::Boolean : CellType::Text;
}

QString WorkbookReader::cellText(CellType type, int style, const QString& value) const
{
    if (type == CellType::Shared) {
        bool number = false;
        const int index = value.toInt(&number);
        return number && index >= 0 && index < m_sharedStrings.size() ? m_sharedStrings.at(index) : QString();
    }
    if (type == CellType::Boolean) {
        return value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    if (type == CellType::Text) {
        return value; // str (a formula's text), inlineStr, e (an error value)
    }
    bool number = false;
    const double serial = value.toDouble(&number);
    // A number becomes a date only with a style that shows dates and a serial inside the accepted
    // range; otherwise it is returned as written.
    if (!number || style < 0 || style >= m_dateStyles.size() || !m_dateStyles.at(style) || serial < 0
        || serial > 2958465) {
        return value;
    }
    // Days since the workbook's epoch; the fraction is the time of day, to the second. Counted as plain
    // days and seconds: a sheet's dates belong to no time zone.
    const qint64 seconds = std::llround(serial * 86400.0);
    const QDate day = (m_date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30)).addDays(seconds / 86400);
    const int time = int(seconds % 86400);
    char text[32];
    std::snprintf(text,
                  sizeof text,
                  "%04d-%02d-%02d %02d:%02d:%02d",
                  day.year(),
                  day.month(),
                  day.day(),
                  time / 3600,
                  time / 60 % 60,
                  time % 60);
    return QString::fromLatin1(text);
}

bool WorkbookReader::next(QStringList* fields)
{
    fields->clear();
    if (!m_error.isEmpty()) {
        return false;
    }
    bool inRow = false;
    bool inValue = false;
    CellType type = CellType::Number;
    QString value;
    int style = -1;
    int column = -1;
    int nextColumn = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // When the reader runs out of bytes, feed adds a chunk and parsing resumes at the same
            // token.
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed()) {
                continue;
            }
            if (!m_error.isEmpty()) {
                return false;
            }
            // Running out of data between rows is the normal end of the sheet. Inside a row, or
            // with any other XML error, it is a failure.
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !inRow) {
                return false; // the part ended
            }
            return fail(QStringLiteral("工作表的内容不完整或有错（%1）。").arg(m_xml.errorString()));
        }
        m_sinceToken = 0;
        if (token == QXmlStreamReader::EndDocument) {
            return false;
        }
        const QStringView name = m_xml.name();
        if (token == QXmlStreamReader::StartElement) {
            if (name == QLatin1String("row")) {
                inRow = true;
                const qint64 number = m_xml.attributes().value(QLatin1String("r")).toLongLong();
                m_rowNumber = number > 0 ? number : m_rowNumber + 1;
                // Both the count of rows read and the row number are bounded, so a sheet cannot
                // jump to a huge row number either.
                if (++m_rowsRead > MaxSheetRows || m_rowNumber > MaxSheetRows) {
                    return fail(QStringLiteral("工作表超过 %1 行，不像是普通的表格，没有继续读取。").arg(MaxSheetRows));
                }
            } else if (inRow && name == QLatin1String("c")) {
                const auto attributes = m_xml.attributes();
                type = cellType(attributes.value(QLatin1String("t")));
                style = attributes.hasAttribute(QLatin1String("s")) ? attributes.value(QLatin1String("s")).toInt() : -1;
                // A cell without a readable reference follows the previous one, and a column at or
                // beyond MaxColumns fails the row.
                column = columnOf(attributes.value(QLatin1String("r")));
                if (column < 0) {
                    column = nextColumn;
                }
                if (column >= MaxColumns) {
                    return fail(QStringLiteral("一行超过 %1 列，不像是表格。").arg(MaxColumns));
                }
                value.clear();
            } else if (inRow && (name == QLatin1String("v") || name == QLatin1String("t"))) {
                inValue = true;
            }
        } else if (token == QXmlStreamReader::Characters && inValue) {
            value += m_xml.text();
            // The limit applies as text arrives, so a long cell fails before it is held whole.
            if (value.size() > MaxFieldChars) {
                return fail(QStringLiteral("一个单元格超过 %1 个字符，没有读取。").arg(MaxFieldChars));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (name == QLatin1String("v") || name == QLatin1String("t")) {
                inValue = false;
            } else if (inRow && name == QLatin1String("c")) {
                // A shared string dropped as overlong in open is refused here, when a cell
                // actually uses it.
                if (type == CellType::Shared && m_overlongStrings.contains(value.toInt())) {
                    return fail(QStringLiteral("一个单元格超过 %1 个字符，没有读取。").arg(MaxFieldChars));
                }
                // Skipped columns are filled with empty cells: cells in A and C give three fields,
                // the middle one empty.
                while (fields->size() < column) {
                    fields->append(QString());
                }
                fields->append(cellText(type, style, value));
                nextColumn = column + 1;
            } else if (name == QLatin1String("row")) {
                return true;
            }
        }
    }
}
