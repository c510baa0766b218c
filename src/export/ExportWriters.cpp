#include "export/ExportWriters.h"

#include "config/FileReplace.h"
#include "config/GbkText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <xlsxwriter.h>

namespace
{
QString failure(const QString& path, const QString& detail)
{
    return QStringLiteral("无法保存文件“%1”。\n请检查文件夹是否可以写入、磁盘是否已满，以及文件是否正被其他程序使用。"
                          "\n\n详细信息：%2")
        .arg(path, detail);
}

// A cell text that is a plain number ("12", "-3.50"); anything else stays text.
bool numberOf(const QString& text, double* value)
{
    if (text.isEmpty()) {
        return false;
    }
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value);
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
} // namespace

namespace ExportWriters
{
bool writeWorkbook(const QString& path, const ExportSource& source, const ExportProgress& progress, QString* error)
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
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* twoDecimals = workbook_add_format(workbook);
    format_set_num_format(twoDecimals, "0.00");

    const int columns = int(source.headers.size());
    std::vector<double> widths(size_t(columns), 0.0);
    ProgressCounter counter(qint64(source.rowCount) * columns, progress);
    const QByteArray title = source.title.toUtf8();
    int row = 0;
    int sheetIndex = 0;
    do {
        ++sheetIndex;
        const QByteArray sheetName = QStringLiteral("Sheet%1").arg(sheetIndex).toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.constData());
        worksheet_set_row(sheet, 0, 23, nullptr);
        worksheet_merge_range(sheet, 0, 0, 0, lxw_col_t(qMax(1, source.mergeColumns) - 1), title.constData(), bold);
        worksheet_set_row(sheet, 1, 22, nullptr);
        for (int c = 0; c < columns; ++c) {
            worksheet_write_string(sheet, 1, lxw_col_t(c), source.headers.at(c).toUtf8().constData(), bold);
            widths[size_t(c)] = qMax(widths[size_t(c)], widthOf(source.headers.at(c)));
        }
        const int sheetEnd = qMin(source.rowCount, row + RowsPerSheet);
        for (lxw_row_t sheetRow = 2; row < sheetEnd; ++row, ++sheetRow) {
            for (int c = 0; c < columns; ++c) {
                const QString text = source.cell(row, c);
                double value = 0;
                if (source.numericColumns.contains(c) && numberOf(text, &value)) {
                    worksheet_write_number(sheet, sheetRow, lxw_col_t(c), value, twoDecimals);
                } else if (!text.isEmpty()) {
                    worksheet_write_string(sheet, sheetRow, lxw_col_t(c), text.toUtf8().constData(), nullptr);
                }
                widths[size_t(c)] = qMax(widths[size_t(c)], widthOf(text));
                counter.cellDone();
            }
        }
        // Widths are only known at the end of the sheet; libxlsxwriter writes them when it closes.
        for (int c = 0; c < columns; ++c) {
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qMin(widths[size_t(c)] + 2, 80.0), nullptr);
        }
    } while (row < source.rowCount);

    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        FileReplace::discardPart(part);
        *error = failure(path, QString::fromUtf8(lxw_strerror(result)));
        return false;
    }
    return renameIntoPlace(part, path, error);
}

bool writeText(const QString& path, const ExportSource& source, QString* error)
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
            if (row >= 0 && quoted[size_t(c)]) {
                buffer += '\'';
            }
            encoder.append(row < 0 ? source.headers.at(c) : source.cell(row, c), &buffer);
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
} // namespace ExportWriters
