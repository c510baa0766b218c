/*
 * Draws one series of labelled sales points as bars or as a line, against a category date axis and
 * a value axis. It keeps its own copies of the labels and values, so counts, lookups and the axis
 * range never have to read the series back. Every change to the points ends in rescale(), which
 * fits the value axis and gives the category axis at least a blank entry. Mouse moves draw a
 * vertical cursor inside the plot area and report the view's x position through mouseMovedAt; a
 * caller turns that position into an index with XValueAt and writes the text with SetAnnotation.
 */
#include "charts/CTChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <algorithm>

CTChart::CTChart(Kind kind, QWidget* parent)
    : QChartView(new QChart, parent)
    , m_kind(kind)
{
    QChart* c = chart();
    c->legend()->hide();
    // The yellow background running from the bottom up, a grey panel around it.
    QLinearGradient background(0, 1, 0, 0);
    // Object-bounding coordinates run from 0 to 1 over the item, so (0,1)→(0,0) goes from the
    // bottom edge to the top edge whatever the chart's size.
    background.setCoordinateMode(QGradient::ObjectBoundingMode);
    background.setColorAt(0, QColor(255, 255, 128));
    background.setColorAt(1, QColor(221, 185, 15));
    c->setBackgroundBrush(background);
    // The view's own brush fills the area of the view around the chart item, apart from the
    // chart's gradient.
    setBackgroundBrush(QColor(87, 87, 87));
    QFont titleFont = c->titleFont();
    titleFont.setBold(true);
    c->setTitleFont(titleFont);

    m_axisX = new QBarCategoryAxis;
    m_axisX->setTitleText(QStringLiteral("日期"));
    m_axisX->setTitleBrush(Qt::blue);
    m_axisY = new QValueAxis;
    m_axisY->setTitleText(QStringLiteral("销售额(元)"));
    m_axisY->setTitleBrush(Qt::blue);
    m_axisY->setLabelFormat(QStringLiteral("%.0f"));
    c->addAxis(m_axisX, Qt::AlignBottom);
    c->addAxis(m_axisY, Qt::AlignLeft);
    if (kind == Bars) {
        m_bars = new QBarSeries;
        m_barSet = new QBarSet(QString());
        // The gradient runs from each bar's right edge to its left edge, scaled to the bar,
        // however tall the bar is.
        QLinearGradient bar(1, 0, 0, 0);
        bar.setCoordinateMode(QGradient::ObjectBoundingMode);
        bar.setColorAt(0, QColor(128, 255, 0));
        bar.setColorAt(1, QColor(200, 30, 30));
        m_barSet->setBrush(bar);
        m_bars->append(m_barSet);
        m_bars->setBarWidth(0.98);
        // The series joins the chart before attachAxis, because Qt Charts attaches an axis only to
        // a series that is already in the same chart.
        c->addSeries(m_bars);
        m_bars->attachAxis(m_axisX);
        m_bars->attachAxis(m_axisY);
    } else {
        m_line = new QLineSeries;
        QPen pen(QColor(0, 160, 0));
        pen.setWidth(3);
        m_line->setPen(pen);
        c->addSeries(m_line);
        m_line->attachAxis(m_axisX);
        m_line->attachAxis(m_axisY);
    }
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);

    // These items are children of the chart item, so their positions are in chart coordinates, the
    // same coordinates plotArea() uses.
    m_annotationBox = new QGraphicsRectItem(c);
    QLinearGradient box(0, 1, 0, 0);
    box.setCoordinateMode(QGradient::ObjectBoundingMode);
    box.setColorAt(0, Qt::white);
    box.setColorAt(1, QColor(206, 206, 206));
    m_annotationBox->setBrush(box);
    m_annotation = new QGraphicsSimpleTextItem(m_annotationBox);
    m_annotation->setBrush(Qt::blue);
    m_cursor = new QGraphicsLineItem(c);
    m_cursor->setPen(QPen(Qt::blue));
    m_cursor->hide();
    // Sizes the box for a blank annotation, so it is in place before any point is hovered.
    SetAnnotation(QStringLiteral("日期：         销售额：         "));
}

void CTChart::SetTextFamilies(const QStringList& families)
{
    // Each font is taken by value and only its families change, so size and weight stay as they
    // were.
    const auto withFamilies = [&families](QFont font) {
        font.setFamilies(families);
        return font;
    };
    QChart* c = chart();
    c->setTitleFont(withFamilies(c->titleFont()));
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(m_axisX), static_cast<QAbstractAxis*>(m_axisY)}) {
        axis->setTitleFont(withFamilies(axis->titleFont()));
        axis->setLabelsFont(withFamilies(axis->labelsFont()));
    }
    m_annotation->setFont(withFamilies(m_annotation->font()));
}

QStringList CTChart::TextFamilies() const
{
    // Only the title's families are read; SetTextFamilies gives every text the same list.
    return chart()->titleFont().families();
}

void CTChart::SetTitle(const QString& text)
{
    chart()->setTitle(text);
}

QString CTChart::Title() const
{
    return chart()->title();
}

void CTChart::RemoveAllPoints()
{
    m_labels.clear();
    m_values.clear();
    if (m_barSet) {
        m_barSet->remove(0, m_barSet->count());
    }
    if (m_line) {
        m_line->clear();
    }
    m_axisX->clear();
    // rescale() puts back the blank category and the plain 0 to 100 scale.
    rescale();
}

int CTChart::AddPoint(double x, double y, const QString& label)
{
    if (m_labels.isEmpty()) {
        m_axisX->clear(); // the blank category of an empty chart
    }
    m_labels.append(label);
    m_values.append(y);
    if (m_barSet) {
        m_barSet->append(y);
    } else {
        m_line->append(x, y);
    }
    m_axisX->append(label);
    rescale();
    return int(m_values.size()) - 1;
}

void CTChart::AddPoints(const QList<double>& xs, const QList<double>& ys, const QStringList& labels)
{
    if (m_labels.isEmpty()) {
        m_axisX->clear(); // the blank category of an empty chart
    }
    m_labels += labels;
    m_values += ys;
    // The bar set takes all of ys, but the line pairs xs and ys only up to the shorter of the two
    // lists.
    if (m_barSet) {
        QList<qreal> values(ys.begin(), ys.end());
        m_barSet->append(values);
    } else {
        QList<QPointF> points;
        points.reserve(xs.size());
        for (qsizetype i = 0; i < xs.size() && i < ys.size(); ++i) {
            points.append(QPointF(xs.at(i), ys.at(i)));
        }
        m_line->append(points);
    }
    m_axisX->append(labels);
    rescale();
}

void CTChart::rescale()
{
    // The value axis covers every point, returns below zero included, with zero always in view; its ticks
    // fall on round numbers. An empty chart shows a plain scale (0 to 100) and no date labels.
    double bottom = 0;
    double top = 100;
    if (!m_values.isEmpty()) {
        const auto [low, high] = std::minmax_element(m_values.begin(), m_values.end());
        bottom = std::min(0.0, *low);
        top = std::max(0.0, *high);
        // Labels are whole yuan: a scale narrower than 100 could repeat the same label.
        double span = top - bottom;
        if (span < 100) {
            span = 100;
            top = bottom + span;
        }
        // Values 30 and -20 give bottom -20, top 30 and span 50. The span widens to 100, so top
        // becomes 80, and the 10 % margins make the range -30 to 90 before applyNiceNumbers rounds
        // the ends and ticks.
        top += span * 0.1;
        if (bottom < 0) {
            bottom -= span * 0.1;
        }
    }
    m_axisY->setRange(bottom, top);
    m_axisY->applyNiceNumbers();
    if (m_labels.isEmpty()) {
        // One blank category: without any the axis keeps the ends of its last range as labels, and the
        // axis titles have no room and are cut short.
        m_axisX->setCategories({QStringLiteral(" ")});
    }
    m_axisX->setRange(m_axisX->categories().first(), m_axisX->categories().last());
}

int CTChart::PointCount() const
{
    return int(m_values.size());
}

QString CTChart::PointLabel(int index) const
{
    // QList::value returns an empty string here, and 0 in PointY, for an index outside the points.
    return m_labels.value(index);
}

double CTChart::PointY(int index) const
{
    return m_values.value(index);
}

double CTChart::XValueAt(int pixelX) const
{
    // Categories sit at 0, 1, 2, … across the plot area; half a category lies beyond each end.
    const QRectF plot = chart()->plotArea();
    const QPointF scene = mapToScene(QPoint(pixelX, 0));
    const QPointF inChart = chart()->mapFromScene(scene);
    const int count = PointCount();
    if (count == 0 || plot.width() <= 0) {
        return -1;
    }
    // With the plot from 50 to 350 and three points, each category is 100 wide. Chart x 100 gives
    // 50 / 300 × 3 − 0.5 = 0, the centre of the first point, and the left edge gives −0.5.
    return (inChart.x() - plot.left()) / plot.width() * count - 0.5;
}

void CTChart::SetAnnotation(const QString& text)
{
    m_annotation->setText(text);
    const QRectF bounds = m_annotation->boundingRect();
    // The text sits 6 in and 4 down inside a box 12 wider and 8 taller than the text, so the
    // padding is even on all sides. The box stays 12 from the chart's top-left corner.
    m_annotation->setPos(6, 4);
    m_annotationBox->setRect(0, 0, bounds.width() + 12, bounds.height() + 8);
    m_annotationBox->setPos(12, 12);
}

QString CTChart::Annotation() const
{
    return m_annotation->text();
}

void CTChart::mouseMoveEvent(QMouseEvent* event)
{
    const QRectF plot = chart()->plotArea();
    // The view position is mapped to the scene and then to the chart item, the coordinates
    // plotArea() is in.
    const QPointF inChart = chart()->mapFromScene(mapToScene(event->position().toPoint()));
    if (plot.contains(inChart)) {
        m_cursor->setLine(inChart.x(), plot.top(), inChart.x(), plot.bottom());
        m_cursor->show();
    } else {
        m_cursor->hide();
    }
    // The signal is sent for every move, inside the plot area or not; the receiver decides which
    // point, if any, lies under it.
    emit mouseMovedAt(event->position().toPoint().x());
    QChartView::mouseMoveEvent(event);
}

void CTChart::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    // The plot area moves with the new size, so a line drawn for the old one would stand in the
    // wrong place until the mouse moves again.
    m_cursor->hide();
}
