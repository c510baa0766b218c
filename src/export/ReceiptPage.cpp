#include "export/ReceiptPage.h"

#include "export/ExportWriters.h"
#include "export/ReceiptLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

namespace
{
constexpr double MarginMm = 3.0;
constexpr double LineSpacing = 1.25; // of the Chinese font's size
constexpr double PointsPerMm = 72.0 / 25.4;

double paperWidthMm(int columns)
{
    return columns == ReceiptLayout::WideColumns ? 80.0 : 58.0;
}

// The width a column takes on the paper: the printable width (48 mm or 72 mm) shared out evenly.
double columnMm(int columns)
{
    return (paperWidthMm(columns) - 2 * MarginMm) / columns;
}

// ASCII from a monospaced font whose advance is one column; the rest, as on the roll, twice as wide:
// Chinese from a font whose characters are one em, sized so that the em is two columns. Adjacent
// characters then touch as they do on the roll, and the text a PDF holds reads back without gaps. The
// Chinese families are those of the printed lists, so that every character reads back as typed.
QFont receiptFont(double pixelSize, const QStringList& families)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::Monospace);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    return font;
}

QFont latinFont(int columns, double dotsPerMm)
{
    // DejaVu Sans Mono advances 0.602 em per character.
    return receiptFont(columnMm(columns) * dotsPerMm / 0.602, {QStringLiteral("DejaVu Sans Mono")});
}

QFont wideFont(int columns, double dotsPerMm)
{
    return receiptFont(2 * columnMm(columns) * dotsPerMm,
                       {QStringLiteral("Droid Sans Fallback"), QStringLiteral("Noto Sans CJK SC")});
}

double lineHeightMm(int columns)
{
    // The Chinese font's size, in millimetres, and some room between the lines.
    return 2 * columnMm(columns) * LineSpacing;
}
} // namespace

namespace ReceiptPage
{
QPageSize pageSize(int columns, int lineCount)
{
    const double height = 2 * MarginMm + std::max(1, lineCount) * lineHeightMm(columns);
    return QPageSize(QSizeF(paperWidthMm(columns), height),
                     QPageSize::Millimeter,
                     QStringLiteral("收据 %1 毫米").arg(paperWidthMm(columns)),
                     QPageSize::ExactMatch);
}

bool draw(QPagedPaintDevice* device, const QStringList& lines, int columns, QString* error)
{
    QPainter painter;
    if (!painter.begin(device)) {
        *error = QStringLiteral("无法开始打印：打印机或文件没有准备好。");
        return false;
    }
    // Millimetres from the paper's corner, whatever margins the device keeps.
    const double dotsPerMm = device->logicalDpiX() / 25.4;
    const QRectF paper = device->pageLayout().fullRectPixels(device->logicalDpiX());
    const QRectF painted = device->pageLayout().paintRectPixels(device->logicalDpiX());
    painter.translate(paper.topLeft() - painted.topLeft());
    const QFont latin = latinFont(columns, dotsPerMm);
    const QFont wide = wideFont(columns, dotsPerMm);
    painter.setPen(Qt::black);
    const QFontMetricsF wideMetrics(wide, device);
    const double cell = columnMm(columns) * dotsPerMm;
    const double step = lineHeightMm(columns) * dotsPerMm;
    double baseline = MarginMm * dotsPerMm + (step - wideMetrics.height()) / 2 + wideMetrics.ascent();
    for (const QString& line : lines) {
        int column = 0;
        QString run; // ASCII drawn in one go: its advance is one column per character
        int runStart = 0;
        const auto flushLatin = [&] {
            if (!run.isEmpty()) {
                painter.setFont(latin);
                painter.drawText(QPointF(MarginMm * dotsPerMm + runStart * cell, baseline), run);
                run.clear();
            }
        };
        for (const QChar c : line) {
            if (c.unicode() < 0x80) {
                if (run.isEmpty()) {
                    runStart = column;
                }
                run += c;
                ++column;
                continue;
            }
            flushLatin();
            // Centred in its two columns, should a character be narrower than the em.
            const QString character(c);
            const double x
                = MarginMm * dotsPerMm + column * cell + (2 * cell - wideMetrics.horizontalAdvance(character)) / 2;
            painter.setFont(wide);
            painter.drawText(QPointF(x, baseline), character);
            column += 2;
        }
        flushLatin();
        baseline += step;
    }
    return painter.end();
}

bool writePdf(const QString& path, const QStringList& lines, int columns, QString* error)
{
    return ExportWriters::writePdfFile(
        path,
        QStringLiteral("receipt"),
        [&](QPdfWriter& writer, QString* reason) {
            writer.setResolution(300);
            writer.setPageSize(pageSize(columns, int(lines.size())));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            return draw(&writer, lines, columns, reason);
        },
        error);
}
} // namespace ReceiptPage
