#include "export/ListPrint.h"

#include "export/ExportWriters.h"

#include <QCache>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>
#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{
constexpr int SampledRows = 2000; // rows measured for the natural column widths
constexpr double PointSize = 9;
const QColor GridColor(190, 190, 190);
const QColor HeaderBackground(230, 230, 240);

// Whether `text` is a whole number written with digits only (序号, 记录编号).
bool isCount(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// Widths every column would like: its title and the widest of the first and the last rows, at most about
// 30 characters. A column of whole numbers has room for as many digits as the list has rows, so that the
// last 序号 of a long list, wherever a sort put it, does not wrap.
std::vector<int> naturalWidths(QPaintDevice* device, const PrintedList& list, int padding)
{
    const QFontMetrics metrics(ListPrint::pageFont(PointSize, false), device);
    const QFontMetrics boldMetrics(ListPrint::pageFont(PointSize, true), device);
    const int cap = metrics.horizontalAdvance(QLatin1Char('0')) * 30;
    const int columns = int(list.list.headers.size());
    std::vector<int> widths(size_t(columns), 0);
    for (int column = 0; column < columns; ++column) {
        widths[size_t(column)] = boldMetrics.horizontalAdvance(list.list.headers.at(column));
    }
    std::vector<bool> counts(size_t(columns), list.list.rowCount > 0);
    const int rowCount = list.list.rowCount;
    const auto measure = [&](int row) {
        for (int column = 0; column < columns; ++column) {
            const QString text = list.list.cell(row, column);
            const int width = std::min(cap, metrics.horizontalAdvance(text));
            widths[size_t(column)] = std::max(widths[size_t(column)], width);
            counts[size_t(column)] = counts[size_t(column)] && isCount(text);
        }
    };
    for (int row = 0; row < std::min(rowCount, SampledRows); ++row) {
        measure(row);
    }
    for (int row = std::max(SampledRows, rowCount - SampledRows); row < rowCount; ++row) {
        measure(row);
    }
    const int countWidth = metrics.horizontalAdvance(QString::number(rowCount));
    for (int column = 0; column < columns; ++column) {
        if (counts[size_t(column)]) {
            widths[size_t(column)] = std::max(widths[size_t(column)], countWidth);
        }
    }
    // Room for the padding and for the rounding of glyph positions on the page.
    const int slack = 2 * padding + 2 * metrics.averageCharWidth();
    for (int& width : widths) {
        width += slack;
    }
    return widths;
}

int paddingOf(QPaintDevice* device)
{
    return std::max(1, device->logicalDpiX() / 50); // about half a millimetre
}

// A single-line text as it is set on the page: its width, and once drawn its glyphs. A list repeats most
// of its texts (names, prices, contacts, 已付), and setting a text (finding its fonts, shaping it) costs
// more than drawing it: each distinct text is set once.
struct SetText {
    int width = 0;
    bool laidOut = false;
    qreal ascent = 0;
    QList<QGlyphRun> glyphs;
};

// While pages are drawn, the heap keeps its large blocks. A PDF page's content grows to a few megabytes
// in one buffer that is freed when the page is written; by default the C library returns such a block
// to the system at once and maps it in again for the next page, which costs about a quarter of the
// processor time of a long list. Afterwards the defaults return and the freed memory goes back.
class HeapKeptWhileDrawing
{
public:
    HeapKeptWhileDrawing()
    {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    }
    ~HeapKeptWhileDrawing()
    {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        malloc_trim(0);
#endif
    }
    HeapKeptWhileDrawing(const HeapKeptWhileDrawing&) = delete;
    HeapKeptWhileDrawing& operator=(const HeapKeptWhileDrawing&) = delete;
};

// A text that stands on every page (the title, the summary, the column titles, the print date): set
// once, in the box and alignment drawText would give it, and drawn from its glyphs on each page.
struct PageText {
    std::unique_ptr<QTextLayout> layout;
    QPointF origin;

    PageText(const QString& text, const QFont& font, QPaintDevice* device, const QRect& box, int flags)
        : layout(std::make_unique<QTextLayout>(text, font, device))
    {
        QTextOption option;
        option.setWrapMode((flags & Qt::TextWrapAnywhere) ? QTextOption::WrapAnywhere
                           : (flags & Qt::TextWordWrap)   ? QTextOption::WordWrap
                                                          : QTextOption::NoWrap);
        layout->setTextOption(option);
        const QFontMetricsF metrics(font, device);
        qreal height = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(box.width());
            line.setLeadingIncluded(false);
            qreal x = 0;
            if (flags & Qt::AlignRight) {
                x = box.width() - line.naturalTextWidth();
            } else if (flags & Qt::AlignHCenter) {
                x = (box.width() - line.naturalTextWidth()) / 2;
            }
            line.setPosition(QPointF(x, height));
            height += metrics.height();
        }
        layout->endLayout();
        const qreal top = (flags & Qt::AlignVCenter) ? (box.height() - height) / 2 : 0;
        origin = QPointF(box.left(), box.top() + top);
    }
    void draw(QPainter& painter) const { layout->draw(&painter, origin); }
};

// Where everything of a page goes, for one device.
class PageGeometry
{
public:
    PageGeometry(QPagedPaintDevice* device, const PrintedList& list)
        : m_list(list)
        , m_font(ListPrint::pageFont(PointSize, false))
        , m_bold(ListPrint::pageFont(PointSize, true))
        , m_titleFont(ListPrint::pageFont(PointSize + 3, true))
        , m_metrics(m_font, device)
        , m_device(device)
        , m_padding(paddingOf(device))
        , m_width(device->width())
        , m_height(device->height())
    {
        prepareFigures();
        m_lineSpacing = QFontMetricsF(m_font, device).height();
        std::vector<int> widths = naturalWidths(device, list, m_padding);
        const qint64 total = std::accumulate(widths.begin(), widths.end(), qint64(0));
        if (total > m_width) {
            // Narrower columns in proportion; their texts wrap.
            for (int& width : widths) {
                width = int(qint64(width) * m_width / total);
            }
        }
        int x = 0;
        for (const int width : widths) {
            m_columnX.push_back(x);
            m_columnWidth.push_back(width);
            x += width;
        }
        const QFontMetrics titleMetrics(m_titleFont, device);
        m_lineHeight = m_metrics.height() + 2 * m_padding;
        m_titleHeight = titleMetrics.height()
                        + m_metrics.boundingRect(QRect(0, 0, m_width, 100000), Qt::TextWordWrap, summaryText()).height()
                        + 2 * m_padding;
        const QFontMetrics boldMetrics(m_bold, device);
        m_headerHeight = 0;
        for (int column = 0; column < columnCount(); ++column) {
            m_headerHeight = std::max(m_headerHeight, textHeight(boldMetrics, list.list.headers.at(column), column));
        }
        m_bodyTop = m_titleHeight + m_headerHeight;
        m_bodyBottom = m_height - m_lineHeight; // the footer's line
        setPageTexts(list);
    }

    int columnCount() const { return int(m_columnX.size()); }
    QString summaryText() const { return m_list.summary; }

    // The height of a row: its tallest cell, wrapped to its column.
    int rowHeight(int row) const
    {
        int height = m_lineHeight;
        for (int column = 0; column < columnCount(); ++column) {
            height = std::max(height, textHeight(m_metrics, m_list.list.cell(row, column), column));
        }
        return std::min(height, m_bodyBottom - m_bodyTop); // a row never needs more than a page
    }

    // The first row of every page (and one past the last row at the end).
    std::vector<int> pageStarts(std::vector<int>* heights) const
    {
        std::vector<int> starts = {0};
        heights->resize(size_t(m_list.list.rowCount));
        int y = m_bodyTop;
        for (int row = 0; row < m_list.list.rowCount; ++row) {
            const int height = rowHeight(row);
            (*heights)[size_t(row)] = height;
            if (y + height > m_bodyBottom && row > starts.back()) {
                starts.push_back(row);
                y = m_bodyTop;
            }
            y += height;
        }
        starts.push_back(m_list.list.rowCount);
        return starts;
    }

    // The glyphs of one font on one row: drawn as one run, so that the PDF gets one text object per font
    // and row instead of one per cell.
    struct RowRun {
        QRawFont font;
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    static void addToRow(std::vector<RowRun>* runs, const QPointF& origin, const QGlyphRun& glyphs)
    {
        const QRawFont font = glyphs.rawFont();
        auto run = std::find_if(runs->begin(), runs->end(), [&font](const RowRun& r) { return r.font == font; });
        if (run == runs->end()) {
            runs->push_back({font, {}, {}});
            run = runs->end() - 1;
        }
        run->indexes += glyphs.glyphIndexes();
        for (const QPointF& position : glyphs.positions()) {
            run->positions.append(position + origin);
        }
    }

    void
    drawPage(QPainter& painter, int page, int pages, int firstRow, int endRow, const std::vector<int>& heights) const
    {
        // Title: the book and the summary line; the column titles on every page.
        painter.setPen(Qt::black);
        m_pageTexts[0].draw(painter);
        m_pageTexts[1].draw(painter);
        for (int column = 0; column < columnCount(); ++column) {
            const QRect cell(m_columnX[size_t(column)], m_titleHeight, m_columnWidth[size_t(column)], m_headerHeight);
            painter.fillRect(cell, HeaderBackground);
            painter.setPen(GridColor);
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            m_pageTexts[size_t(3 + column)].draw(painter);
        }
        // The rows, in the colours of the list: a row of single lines is set line by line (the common
        // case, and much quicker), a taller one wrapped in its cells.
        painter.setFont(m_font);
        const int ascent = m_metrics.ascent();
        int y = m_bodyTop;
        QRgb penColor = 1; // no pen set yet
        std::vector<RowRun> runs;
        for (int row = firstRow; row < endRow; ++row) {
            const int height = heights[size_t(row)];
            const QRgb color = m_list.rowColor ? m_list.rowColor(row) : 0;
            if (color != penColor) {
                painter.setPen(color ? QColor(color) : QColor(Qt::black));
                penColor = color;
            }
            for (RowRun& run : runs) {
                run.indexes.clear();
                run.positions.clear();
            }
            for (int column = 0; column < columnCount(); ++column) {
                const QString text = m_list.list.cell(row, column);
                const int x = m_columnX[size_t(column)];
                const int width = m_columnWidth[size_t(column)];
                const bool right = m_list.rightAligned.contains(column);
                // A cell of one line (also in a taller row, another cell of which wraps) is set from its glyphs.
                const bool oneLine
                    = height == m_lineHeight
                      || (oneLineWidth(text) <= width - 2 * m_padding && !text.contains(QLatin1Char('\n')));
                if (oneLine) {
                    const SetText& set = laidOut(text);
                    const int indent = right ? width - m_padding - set.width : m_padding;
                    // The glyphs stand on the line's baseline, as drawText would put them.
                    const QPointF origin(x + indent, y + m_padding + ascent - set.ascent);
                    for (const QGlyphRun& glyphs : set.glyphs) {
                        addToRow(&runs, origin, glyphs);
                    }
                } else {
                    wrapped(text, column).layout->draw(&painter, QPointF(x + m_padding, y + m_padding));
                }
            }
            for (const RowRun& run : runs) {
                if (!run.indexes.isEmpty()) {
                    QGlyphRun glyphs;
                    glyphs.setRawFont(run.font);
                    glyphs.setGlyphIndexes(run.indexes);
                    glyphs.setPositions(run.positions);
                    painter.drawGlyphRun(QPointF(0, 0), glyphs);
                }
            }
            y += height;
        }
        // The grid: a line under every row, and the column borders down the page's rows.
        painter.setPen(GridColor);
        const int tableRight = m_columnX.back() + m_columnWidth.back();
        for (int row = firstRow, lineY = m_bodyTop; row < endRow; ++row) {
            lineY += heights[size_t(row)];
            painter.drawLine(0, lineY, tableRight, lineY);
        }
        for (int column = 0; column <= columnCount(); ++column) {
            const int x = column < columnCount() ? m_columnX[size_t(column)] : tableRight;
            painter.drawLine(x, m_titleHeight, x, y);
        }
        // Foot: the print date and the page number.
        painter.setPen(Qt::black);
        const QRect foot(0, m_height - m_lineHeight, m_width, m_lineHeight);
        m_pageTexts[2].draw(painter);
        painter.drawText(
            foot, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pages));
    }

private:
    // Figures (ids, dates, quantities, money) are most of a list's distinct texts, and each would be
    // shaped anew. Their glyphs join without kerning or ligatures, so such a text is set from the glyphs
    // of its characters, set once. False when `text` has another character.
    bool setFromFigures(const QString& text, SetText* set) const
    {
        if (text.isEmpty() || text.size() > 64 || m_figures.empty()) {
            return false;
        }
        QList<quint32> indexes;
        QList<QPointF> positions;
        indexes.reserve(text.size());
        positions.reserve(text.size());
        qreal x = 0;
        for (const QChar c : text) {
            const int at = int(FigureCharacters.indexOf(c));
            if (at < 0) {
                return false;
            }
            const Figure& figure = m_figures[size_t(at)];
            indexes.append(figure.glyph);
            positions.append(QPointF(x, m_figureBaseline));
            x += figure.advance;
        }
        QGlyphRun run;
        run.setRawFont(m_figureFont);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        set->glyphs = {run};
        set->width = qRound(x);
        set->ascent = m_figureAscent;
        set->laidOut = true;
        return true;
    }

    // The glyph and advance of every figure character, from the font a laid-out line of them uses.
    void prepareFigures()
    {
        QTextLayout layout(FigureCharacters, m_font, m_device);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e9);
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1 || runs.first().glyphIndexes().size() != FigureCharacters.size()) {
            return; // not all from one font: every text is shaped
        }
        const QGlyphRun& run = runs.first();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        m_figureFont = run.rawFont();
        const QList<QPointF> advances = m_figureFont.advancesForGlyphIndexes(glyphs);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            m_figures.push_back({glyphs.at(i), advances.at(i).x()});
        }
        m_figureBaseline = positions.first().y();
        m_figureAscent = line.ascent();
    }

    // The text as set in the body's font: measured at once, its glyphs made when it is first drawn.
    SetText& setText(const QString& text) const
    {
        if (SetText* known = m_setTexts.object(text)) {
            return *known;
        }
        auto* set = new SetText;
        set->width = m_metrics.horizontalAdvance(text);
        m_setTexts.insert(text, set);
        return *set;
    }
    const SetText& laidOut(const QString& text) const
    {
        if (setFromFigures(text, &m_figureText)) {
            return m_figureText;
        }
        SetText& set = setText(text);
        if (!set.laidOut) {
            QTextLayout layout(text, m_font, m_device);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(1e9);
            layout.endLayout();
            set.ascent = line.ascent();
            set.glyphs = layout.glyphRuns();
            set.laidOut = true;
        }
        return set;
    }

    // The width of the text set on one line in the body's font.
    int oneLineWidth(const QString& text) const
    {
        return setFromFigures(text, &m_figureText) ? m_figureText.width : setText(text).width;
    }

    int textHeight(const QFontMetrics& metrics, const QString& text, int column) const
    {
        const int inner = std::max(1, m_columnWidth[size_t(column)] - 2 * m_padding);
        int width = 0;
        if (&metrics != &m_metrics) {
            width = metrics.horizontalAdvance(text);
        } else if (setFromFigures(text, &m_figureText)) {
            width = m_figureText.width;
        } else {
            width = setText(text).width;
        }
        if (width <= inner && !text.contains(QLatin1Char('\n'))) {
            return m_lineHeight;
        }
        if (&metrics == &m_metrics) {
            return qCeil(wrapped(text, column).layout->lineCount() * m_lineSpacing) + 2 * m_padding;
        }
        return metrics.boundingRect(QRect(0, 0, inner, 1000000), Qt::TextWrapAnywhere, text).height() + 2 * m_padding;
    }

    // A text wrapped in its cell, set once: a long name repeated on many rows is measured for the pages and
    // drawn from the same layout.
    const PageText& wrapped(const QString& text, int column) const
    {
        const QString key = QString::number(column) + QChar(0x1f) + text;
        if (const PageText* known = m_wrappedTexts.object(key)) {
            return *known;
        }
        const int flags = (m_list.rightAligned.contains(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop
                          | Qt::TextWrapAnywhere;
        auto* set = new PageText(
            text, m_font, m_device, QRect(0, 0, std::max(1, m_columnWidth[size_t(column)] - 2 * m_padding), 0), flags);
        m_wrappedTexts.insert(key, set);
        return *set;
    }

    // The texts every page repeats: [0] the title, [1] the summary, [2] the print date, [3…] the column
    // titles.
    void setPageTexts(const PrintedList& list)
    {
        const QFontMetrics titleMetrics(m_titleFont, m_device);
        m_pageTexts.emplace_back(QStringLiteral("帐本：%1").arg(list.bookName),
                                 m_titleFont,
                                 m_device,
                                 QRect(0, 0, m_width, titleMetrics.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter);
        m_pageTexts.emplace_back(summaryText(),
                                 m_font,
                                 m_device,
                                 QRect(0, titleMetrics.height(), m_width, m_titleHeight - titleMetrics.height()),
                                 Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop);
        m_pageTexts.emplace_back(QStringLiteral("打印日期：%1年%2月%3日")
                                     .arg(list.printDate.year())
                                     .arg(list.printDate.month())
                                     .arg(list.printDate.day()),
                                 m_font,
                                 m_device,
                                 QRect(0, m_height - m_lineHeight, m_width, m_lineHeight),
                                 Qt::AlignLeft | Qt::AlignVCenter);
        for (int column = 0; column < columnCount(); ++column) {
            const QRect cell(m_columnX[size_t(column)], m_titleHeight, m_columnWidth[size_t(column)], m_headerHeight);
            m_pageTexts.emplace_back(list.list.headers.at(column),
                                     m_bold,
                                     m_device,
                                     cell.adjusted(m_padding, m_padding, -m_padding, -m_padding),
                                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere);
        }
    }

    const PrintedList& m_list;
    QFont m_font;
    QFont m_bold;
    QFont m_titleFont;
    QFontMetrics m_metrics;
    QPaintDevice* m_device;
    // The most recently used distinct texts (a list's unique texts, dates and numbers, come and go).
    mutable QCache<QString, SetText> m_setTexts{20000};
    mutable QCache<QString, PageText> m_wrappedTexts{5000};
    qreal m_lineSpacing = 0; // of a wrapped text's lines
    struct Figure {
        quint32 glyph;
        qreal advance;
    };
    static inline const QString FigureCharacters = QStringLiteral("0123456789.-:/ ");
    std::vector<Figure> m_figures; // by their place in FigureCharacters; empty when not prepared
    QRawFont m_figureFont;
    qreal m_figureBaseline = 0;
    qreal m_figureAscent = 0;
    mutable SetText m_figureText; // the last figures set, drawn at once
    int m_padding;
    int m_width;
    int m_height;
    int m_lineHeight = 0;
    int m_titleHeight = 0;
    int m_headerHeight = 0;
    int m_bodyTop = 0;
    int m_bodyBottom = 0;
    std::vector<int> m_columnX;
    std::vector<int> m_columnWidth;
    std::vector<PageText> m_pageTexts;
};
} // namespace

namespace ListPrint
{
QStringList pageFontFamilies()
{
    // Every glyph drawn must map back to the character typed, or a PDF's copied or searched text does not
    // match. Latin letters, digits and accents come from DejaVu Sans: Droid Sans Fallback substitutes the
    // digits that follow Latin letters with glyphs of no character of their own ("X200" read back as "X").
    // Chinese from Droid Sans Fallback: Noto Sans CJK shares its ideographs' glyphs with the Kangxi
    // radicals, and the text layer then reads 日 as ⽇. Noto only for what neither has.
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Droid Sans Fallback"), QStringLiteral("Noto Sans CJK SC")};
}

QFont pageFont(double pointSize, bool bold)
{
    QFont font;
    font.setFamilies(pageFontFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    // Unhinted, so that what is measured is what a printer or a PDF draws.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

bool needsLandscape(QPagedPaintDevice* device, const PrintedList& list)
{
    QPageLayout portrait = device->pageLayout();
    portrait.setOrientation(QPageLayout::Portrait);
    const int width = portrait.paintRectPixels(device->logicalDpiX()).width();
    const std::vector<int> widths = naturalWidths(device, list, paddingOf(device));
    return std::accumulate(widths.begin(), widths.end(), qint64(0)) > width;
}

bool print(QPagedPaintDevice* device,
           const PrintedList& list,
           const PrintProgress& progress,
           int* pages,
           QString* error)
{
    error->clear();
    const HeapKeptWhileDrawing heapKept;
    QPainter painter;
    if (!painter.begin(device)) {
        *error = QStringLiteral("无法开始打印：打印机或文件没有准备好。");
        return false;
    }
    const PageGeometry geometry(device, list);
    std::vector<int> heights;
    const std::vector<int> starts = geometry.pageStarts(&heights);
    *pages = int(starts.size()) - 1;
    int lastPercent = -1;
    for (int page = 0; page < *pages; ++page) {
        if (page > 0 && !device->newPage()) {
            *error = QStringLiteral("打印到第 %1 页时出错。").arg(page + 1);
            painter.end();
            return false;
        }
        geometry.drawPage(painter, page + 1, *pages, starts[size_t(page)], starts[size_t(page) + 1], heights);
        const int percent
            = list.list.rowCount > 0 ? int(qint64(starts[size_t(page) + 1]) * 100 / list.list.rowCount) : 100;
        if (percent != lastPercent && progress) {
            lastPercent = percent;
            if (!progress(percent)) {
                painter.end();
                return false;
            }
        }
    }
    return painter.end();
}

bool writePdf(const QString& path, const PrintedList& list, const PrintProgress& progress, QString* error)
{
    return ExportWriters::writePdfFile(
        path,
        QStringLiteral("pdf"),
        [&](QPdfWriter& writer, QString* reason) {
            writer.setResolution(300);
            writer.setTitle(QStringLiteral("%1 %2").arg(list.bookName, list.summary));
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
            writer.setPageOrientation(needsLandscape(&writer, list) ? QPageLayout::Landscape : QPageLayout::Portrait);
            int pages = 0;
            return print(&writer, list, progress, &pages, reason);
        },
        error);
}
} // namespace ListPrint
