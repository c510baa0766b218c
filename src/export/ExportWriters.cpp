#include "export/ExportWriters.h"

#include "config/FileReplace.h"
#include "config/GbkText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <xlsxwriter.h>

namespace
{
// A cell text becomes a number only when the number reads back as the same text: with two decimals
// ("12.00", "-3.50") in the columns shown so, or as a plain integer in General format. A mobile number with
// its leading 0, "+86…", "1e5" or "12.5" in a two-decimal column stay text.
bool numberOf(const QString& text, bool withCents, double* value)
{
    if (text.isEmpty() || text.size() > 20) {
        return false;
    }
    bool ok = false;
    *value = text.toDouble(&ok);
    if (!ok || !std::isfinite(*value)) {
        return false;
    }
    if (withCents) {
        return QString::number(*value, 'f', 2) == text;
    }
    // General format shows integers of up to 11 digits as they are.
    static const QRegularExpression plainInteger(QStringLiteral("^(0|[1-9][0-9]{0,10})$"));
    return plainInteger.match(text).hasMatch();
}

// What of `text` fits in one cell of a sheet (32,767 characters, a character never cut in half).
QString fitted(const QString& text)
{
    constexpr int MaxCellCharacters = 32767;
    if (text.size() <= MaxCellCharacters) {
        return text;
    }
    const QList<uint> characters = text.left(2 * MaxCellCharacters).toUcs4();
    if (characters.size() <= MaxCellCharacters) {
        return text;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), MaxCellCharacters);
}

// A field of the text file: a tab or line break inside it would split the row when the file is opened,
// so each becomes a space.
QString textField(const QString& text)
{
    const auto breaksRow
        = [](QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    // Most fields have none: they are passed on without a copy (three vectorised searches).
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        return text;
    }
    QString field = text;
    std::replace_if(field.begin(), field.end(), breaksRow, QLatin1Char(' '));
    return field;
}

// A spreadsheet opening the text file reads a field that starts with = + - @ as a formula; such a text
// (not a plain number) gets the apostrophe that marks text. A text that itself starts with an apostrophe
// gets the mark too, so that the import, which takes off one leading apostrophe, gives it back whole.
bool needsTextMark(const QString& text)
{
    if (text.startsWith(QLatin1Char('\''))) {
        return true;
    }
    if (text.isEmpty() || !QStringView(u"=+-@").contains(text.front())) {
        return false;
    }
    bool number = false;
    text.toDouble(&number);
    return !number;
}

// Width in character units as the spreadsheet counts them: wide (CJK) characters take two.
double widthOf(const QString& text)
{
    double width = 0;
    for (const QChar c : text) {
        width += c.unicode() >= 0x2E80 ? 2.0 : 1.0;
    }
    return width;
}

class ProgressCounter
{
public:
    ProgressCounter(qint64 total, const ExportProgress& report)
        : m_total(total)
        , m_report(report)
    {
    }
    void cellDone()
    {
        ++m_done;
        const int percent = m_total > 0 ? int(m_done * 100 / m_total) : 100;
        // 0 and 1 are not reported, as the first report goes out before anything is written.
        if (percent > 1 && percent != m_last && m_report) {
            m_last = percent;
            m_report(percent);
        }
    }

private:
    qint64 m_total;
    qint64 m_done = 0;
    int m_last = -1;
    const ExportProgress& m_report;
};

} // namespace

namespace ExportWriters
{
QString failure(const QString& path, const QString& detail)
{
    return QStringLiteral("无法保存文件“%1”。\n请检查文件夹是否可以写入、磁盘是否已满，以及文件是否正被其他程序使用。"
                          "\n\n详细信息：%2")
        .arg(path, detail);
}

bool renameIntoPlace(const QString& part, const QString& path, QString* error)
{
    // The part file was made private; the export gets the permissions any new file of the user gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(part).constData(), 0666 & ~mask);
    // rename() replaces an existing target in one step: the old file stays until the new one is there.
    if (!FileReplace::replace(part, path)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        FileReplace::discardPart(part);
        *error = failure(path, reason);
        return false;
    }
    return true;
}

bool ExportToSpreadsheet(const QString& path,
                         const ExportSource& source,
                         const ExportProgress& progress,
                         QString* error,
                         QList<CutCell>* cut)
{
    const QString part = FileReplace::partFileBeside(path, QStringLiteral("export"));
    if (part.isEmpty()) {
        *error = failure(path, QStringLiteral("不能在该文件夹中创建文件"));
        return false;
    }
    const QByteArray partName = QFile::encodeName(part);
    const QByteArray tempDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tempDir.constData());
    lxw_workbook* workbook = workbook_new_opt(partName.constData(), &options);
    if (!workbook) {
        FileReplace::discardPart(part);
        *error = failure(path, QStringLiteral("不能创建工作簿"));
        return false;
    }
    // The first call of the workbook library that fails ends the export: nothing is left half written.
    lxw_error failed = LXW_NO_ERROR;
    auto check = [&failed](lxw_error result) {
        if (failed == LXW_NO_ERROR) {
            failed = result;
        }
    };
    lxw_format* bold = workbook_add_format(workbook);
    lxw_format* twoDecimals = workbook_add_format(workbook);
    if (!bold || !twoDecimals) {
        failed = LXW_ERROR_MEMORY_MALLOC_FAILED;
    } else {
        format_set_bold(bold);
        format_set_num_format(twoDecimals, "0.00");
    }

    const int columns = int(source.headers.size());
    std::vector<double> widths(size_t(columns), 0.0);
    ProgressCounter counter(qint64(source.rowCount) * columns, progress);
    int row = 0;
    int sheetIndex = 0;
    while (failed == LXW_NO_ERROR) {
        ++sheetIndex;
        const QByteArray sheetName = QStringLiteral("Sheet%1").arg(sheetIndex).toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.constData());
        if (!sheet) {
            failed = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        check(worksheet_set_row(sheet, 0, 23, nullptr));
        check(worksheet_merge_range(sheet,
                                    0,
                                    0,
                                    0,
                                    lxw_col_t(qMax(1, source.mergeColumns) - 1),
                                    fitted(source.title).toUtf8().constData(),
                                    bold));
        check(worksheet_set_row(sheet, 1, 22, nullptr));
        for (int c = 0; c < columns; ++c) {
            check(worksheet_write_string(sheet, 1, lxw_col_t(c), source.headers.at(c).toUtf8().constData(), bold));
            widths[size_t(c)] = qMax(widths[size_t(c)], widthOf(source.headers.at(c)));
        }
        const int sheetEnd = qMin(source.rowCount, row + RowsPerSheet);
        for (lxw_row_t sheetRow = 2; row < sheetEnd && failed == LXW_NO_ERROR; ++row, ++sheetRow) {
            for (int c = 0; c < columns; ++c) {
                const QString text = source.cell(row, c);
                double value = 0;
                if (source.numericColumns.contains(c) && numberOf(text, source.numbersWithCents, &value)) {
                    check(worksheet_write_number(
                        sheet, sheetRow, lxw_col_t(c), value, source.numbersWithCents ? twoDecimals : nullptr));
                } else if (!text.isEmpty()) {
                    // A cell holds at most 32,767 characters: what fits is kept, and the cell is reported.
                    const QString kept = fitted(text);
                    if (kept.size() != text.size() && cut) {
                        cut->append({row, c, int(text.size())});
                    }
                    check(worksheet_write_string(sheet, sheetRow, lxw_col_t(c), kept.toUtf8().constData(), nullptr));
                }
                widths[size_t(c)] = qMax(widths[size_t(c)], widthOf(text));
                counter.cellDone();
            }
        }
        // Widths are only known at the end of the sheet; libxlsxwriter writes them when it closes.
        for (int c = 0; c < columns; ++c) {
            check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qMin(widths[size_t(c)] + 2, 80.0), nullptr));
        }
        if (row >= source.rowCount) {
            break;
        }
    }

    const lxw_error closed = workbook_close(workbook);
    check(closed);
    if (failed != LXW_NO_ERROR) {
        FileReplace::discardPart(part);
        *error = failure(path, QString::fromUtf8(lxw_strerror(failed)));
        return false;
    }
    return renameIntoPlace(part, path, error);
}

QString describeCutCells(const QList<CutCell>& cut, const QStringList& headers)
{
    if (cut.isEmpty()) {
        return QString();
    }
    constexpr int Listed = 10;
    QStringList lines;
    for (qsizetype i = 0; i < cut.size() && i < Listed; ++i) {
        const CutCell& cell = cut.at(i);
        lines.append(QStringLiteral("列表第 %1 行，“%2”列（共 %3 个字符）")
                         .arg(cell.row + 1)
                         .arg(headers.value(cell.column).trimmed(), QString::number(cell.length)));
    }
    if (cut.size() > Listed) {
        lines.append(QStringLiteral("……另有 %1 个单元格").arg(cut.size() - Listed));
    }
    return QStringLiteral(
               "注意：有 %1 个单元格的文字超过了电子表格每格最多 32767 个字符，只保存了前 32767 个字符：\n%2\n"
               "导出为文本文件(.txt)可以完整保存这些文字。")
        .arg(cut.size())
        .arg(lines.join(QLatin1Char('\n')));
}

bool ExportToText(const QString& path, const ExportSource& source, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = failure(path, file.errorString());
        return false;
    }
    const int columns = int(source.headers.size());
    std::vector<bool> quoted(static_cast<size_t>(columns), false);
    for (int c = 0; c < columns; ++c) {
        quoted[size_t(c)] = source.quotedColumns.contains(c);
    }
    GbkText::Encoder encoder;
    QByteArray buffer;
    bool written = true;
    for (int row = -1; row < source.rowCount && written; ++row) {
        for (int c = 0; c < columns; ++c) {
            const QString text = row < 0 ? source.headers.at(c) : textField(source.cell(row, c));
            if (row >= 0 && (quoted[size_t(c)] || needsTextMark(text))) {
                buffer += '\'';
            }
            encoder.append(text, &buffer);
            buffer += '\t';
        }
        buffer += "\r\n";
        if (buffer.size() > (1 << 20)) {
            written = file.write(buffer) == buffer.size();
            buffer.clear();
        }
    }
    written = written && file.write(buffer) == buffer.size() && file.flush();
    if (!written) {
        file.cancelWriting();
        *error = failure(path, file.errorString());
        return false;
    }
    if (!file.commit()) {
        *error = failure(path, file.errorString());
        return false;
    }
    return true;
}
bool writePdfFile(const QString& path,
                  const QString& stem,
                  const std::function<bool(QPdfWriter& writer, QString* reason)>& draw,
                  QString* error)
{
    const QString part = FileReplace::partFileBeside(path, stem);
    if (part.isEmpty()) {
        *error = failure(path, QStringLiteral("不能在该文件夹中创建文件"));
        return false;
    }
    bool drawn = false;
    QString reason;
    {
        QFile file(part);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QPdfWriter writer(&file);
            writer.setCreator(QStringLiteral("Korvane店铺帐本"));
            drawn = draw(writer, &reason);
        }
        if (file.error() != QFileDevice::NoError || (drawn && !file.flush())) {
            drawn = false;
            reason = file.errorString();
        }
    }
    if (!drawn) {
        FileReplace::discardPart(part);
        *error = reason.isEmpty() ? QString() : failure(path, reason);
        return false;
    }
    return renameIntoPlace(part, path, error);
}
} // namespace ExportWriters
