#pragma once

#include <QChartView>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QValueAxis;

// One sales chart: a bar chart or a line chart of labelled points (series 0), its title, an annotation
// box that names the point under the mouse, and a cursor line following the mouse.
class CTChart : public QChartView
{
    Q_OBJECT
public:
    enum Kind {
        Bars,
        Line,
    };

    explicit CTChart(Kind kind, QWidget* parent = nullptr);

    void SetTitle(const QString& text);
    QString Title() const;
    void RemoveAllPoints();
    // Adds a point; returns its index.
    int AddPoint(double x, double y, const QString& label);
    // Adds many points at once, with one layout of the chart instead of one per point.
    void AddPoints(const QList<double>& xs, const QList<double>& ys, const QStringList& labels);
    int PointCount() const;
    QString PointLabel(int index) const;
    double PointY(int index) const;
    // The x value under a horizontal position in the view's pixels.
    double XValueAt(int pixelX) const;
    void SetAnnotation(const QString& text);
    // The font families of every text of the chart (title, axes, annotation); their sizes stay.
    void SetTextFamilies(const QStringList& families);
    QStringList TextFamilies() const;
    QString Annotation() const;

signals:
    // The mouse moved over the chart to this horizontal position (view pixels).
    void mouseMovedAt(int pixelX);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rescale();

    Kind m_kind;
    QBarSeries* m_bars = nullptr;
    QBarSet* m_barSet = nullptr;
    QLineSeries* m_line = nullptr;
    QBarCategoryAxis* m_axisX = nullptr;
    QValueAxis* m_axisY = nullptr;
    QStringList m_labels;
    QList<double> m_values;
    QGraphicsRectItem* m_annotationBox = nullptr;
    QGraphicsSimpleTextItem* m_annotation = nullptr;
    QGraphicsLineItem* m_cursor = nullptr;
};
