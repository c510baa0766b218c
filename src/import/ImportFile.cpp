/*
 * Chooses a reader by the file's first bytes rather than its extension: a zip goes to
 * WorkbookReader with the chosen sheet, anything else to DelimitedReader. next, error and
 * rowNumber then forward to whichever reader open created, so open must come first.
 */
#include "import/ImportFile.h"

#include <QFile>

namespace
{
// A zip file (an .xlsx workbook) starts with the local file header "PK\3\4", whatever its name says.
bool isZip(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("PK\x03\x04");
}
} // namespace

bool ImportFile::open(const QString& path, int sheet, QString* error, qint64 titleRow)
{
    // Both readers are dropped first, so a reopened ImportFile never answers next from the
    // previous file's reader.
    m_workbook.reset();
    m_text.reset();
    m_sheet = 0;
    if (isZip(path)) {
        m_workbook = std::make_unique<WorkbookReader>();
        m_workbook->setPartLimit(m_partLimit);
        if (!m_workbook->open(path, error)) {
            return false;
        }
        m_sheet = sheet < 0 ? m_workbook->firstVisibleSheet() : sheet;
        return m_workbook->selectSheet(m_sheet, error);
    }
    m_text = std::make_unique<DelimitedReader>();
    return m_text->open(path, error, titleRow);
}

QStringList ImportFile::sheetNames() const
{
    return m_workbook ? m_workbook->sheetNames() : QStringList();
}

bool ImportFile::next(QStringList* fields)
{
    if (m_workbook) {
        return m_workbook->next(fields);
    }
    if (!m_text || !m_text->next(fields)) {
        return false;
    }
    // Only a tab-separated table loses its leading apostrophes, so a .csv cell that starts with
    // one keeps it.
    if (m_text->separator() == QLatin1Char('\t')) {
        for (QString& field : *fields) {
            if (field.startsWith(QLatin1Char('\''))) {
                field.remove(0, 1);
            }
        }
    }
    return true;
}

QString ImportFile::error() const
{
    if (m_workbook) {
        return m_workbook->error();
    }
    return m_text ? m_text->error() : QString();
}

qint64 ImportFile::rowNumber() const
{
    if (m_workbook) {
        return m_workbook->rowNumber();
    }
    return m_text ? m_text->rowLine() : 0;
}
