/*
 * Holds two charts, bars and a line, that always get the same points; only the one chosen in the
 * type combo is shown, checked at each Refresh. Controls are placed by fixed pixel geometry in
 * resizeEvent, which ApplyUnitDisplay also calls when the day unit hides the start picker. The
 * refresh button only emits refreshRequested; the owner must then call Refresh with a database,
 * which builds the series through ChartData and loads both charts. Mouse moves over either chart
 * reach Annotate, which writes the same text on both.
 */
#include "charts/CChartPanel.h"

#include "charts/CTChart.h"
#include "charts/ChartData.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>

CChartPanel::CChartPanel(const QDateTime& created, QWidget* parent)
    : QWidget(parent)
    , m_barChart(new CTChart(CTChart::Bars, this))
    , m_lineChart(new CTChart(CTChart::Line, this))
{
    m_barChart->SetTitle(QStringLiteral("销售分析（直方图）"));
    m_lineChart->SetTitle(QStringLiteral("销售分析（曲线图）"));
    m_lineChart->hide();
    m_modeBox = new QGroupBox(QStringLiteral("显示方式"), this);
    m_rangeBox = new QGroupBox(QStringLiteral("日期范围"), this);
    m_typeLabel = new QLabel(QStringLiteral("图形："), this);
    m_typeCombo = new QComboBox(this);
    m_typeCombo->addItems({QStringLiteral("直方图"), QStringLiteral("曲线图")});
    m_unitLabel = new QLabel(QStringLiteral("单位："), this);
    m_unitCombo = new QComboBox(this);
    m_unitCombo->addItems({QStringLiteral("月"), QStringLiteral("日"), QStringLiteral("年")});
    // The start defaults to January 1 of the creation year, and the end to the creation time
    // itself.
    m_startDate = new QDateTimeEdit(QDateTime(QDate(created.date().year(), 1, 1), QTime(0, 0)), this);
    m_toLabel = new QLabel(QStringLiteral("至"), this);
    m_endDate = new QDateTimeEdit(created, this);
    m_refreshButton = new CHoverButton(QStringLiteral("刷新显示(&R)"), this);
    connect(m_unitCombo, &QComboBox::currentIndexChanged, this, &CChartPanel::ApplyUnitDisplay);
    connect(m_refreshButton, &QPushButton::clicked, this, &CChartPanel::refreshRequested);
    for (CTChart* chart : {m_barChart, m_lineChart}) {
        connect(chart, &CTChart::mouseMovedAt, this, &CChartPanel::Annotate);
    }
    // Sets the formats and layout for the first unit, 月.
    ApplyUnitDisplay();
}

void CChartPanel::ApplyUnitDisplay()
{
    // The unit combo's order (月, 日, 年) must match ChartData's unit values, since the index is
    // compared and cast to them.
    const bool daily = m_unitCombo->currentIndex() == ChartData::Day;
    m_startDate->setVisible(!daily);
    m_toLabel->setVisible(!daily);
    m_startDate->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    // For 日, only the end picker shows, and it shows a month.
    m_endDate->setDisplayFormat(daily ? QStringLiteral("yyyy-MM") : QStringLiteral("yyyy-MM-dd"));
    // A null event lays the panel out again without calling the base handler.
    resizeEvent(nullptr);
}

void CChartPanel::resizeEvent(QResizeEvent* event)
{
    if (event) {
        QWidget::resizeEvent(event);
    }
    const int w = width();
    const int h = height();
    // The charts above, the option row in two group boxes 66 high along the bottom.
    m_barChart->setGeometry(0, 0, w, h - 94);
    m_lineChart->setGeometry(0, 0, w, h - 94);
    // For a height of 600, the charts are 506 high, and the boxes run from 514 to 580 with an
    // 8-pixel gap above them.
    const int y = h - 86;
    m_modeBox->setGeometry(0, y, 330, 66);
    m_typeLabel->setGeometry(14, y + 28, 44, 24);
    m_typeCombo->setGeometry(58, y + 28, 100, 24);
    m_unitLabel->setGeometry(172, y + 28, 44, 24);
    m_unitCombo->setGeometry(216, y + 28, 90, 24);
    m_rangeBox->setGeometry(346, y, 470, 66);
    const bool daily = m_unitCombo->currentIndex() == ChartData::Day;
    m_startDate->setGeometry(362, y + 28, 150, 24);
    m_toLabel->setGeometry(520, y + 28, 20, 24);
    // With the start picker hidden, the end picker takes its place.
    m_endDate->setGeometry(daily ? 362 : 545, y + 28, 150, 24);
    m_refreshButton->setGeometry(832, y + 24, 110, 32);
}

void CChartPanel::Refresh(const QSqlDatabase& db)
{
    const bool bars = m_typeCombo->currentIndex() == 0;
    m_barChart->setVisible(bars);
    m_lineChart->setVisible(!bars);
    // Checked for every unit, also for 日 where the start picker is hidden.
    if (m_endDate->dateTime() < m_startDate->dateTime()) {
        MessageBox::warning(this, QStringLiteral("日期范围有误!"));
        return;
    }
    ChartData::Series series;
    QString error;
    if (!ChartData::build(db,
                          ChartData::Unit(m_unitCombo->currentIndex()),
                          m_startDate->date(),
                          m_endDate->date(),
                          &series,
                          &error)) {
        reportDatabaseError(this, error);
        return;
    }
    // The titles come from the built series.
    m_barChart->SetTitle(series.barTitle);
    m_lineChart->SetTitle(series.lineTitle);
    QList<double> xs;
    QList<double> ys;
    QStringList labels;
    for (const ChartData::Point& point : std::as_const(series.points)) {
        xs.append(point.x);
        ys.append(point.y);
        labels.append(point.label);
    }
    for (CTChart* chart : {m_barChart, m_lineChart}) {
        chart->RemoveAllPoints();
        chart->AddPoints(xs, ys, labels);
    }
}

void CChartPanel::Annotate(int pixelX)
{
    // Both charts hold the same points on the same rectangle: the one on screen finds the point.
    const CTChart* shown = m_lineChart->isVisible() ? m_lineChart : m_barChart;
    const double x = shown->XValueAt(pixelX);
    // Rounds to the nearest point index, so 2.6 gives 3; positions before -0.5 or past the last
    // point show nothing.
    if (x + 0.5 < 0 || int(x + 0.5) >= shown->PointCount()) {
        return;
    }
    const int index = int(x + 0.5);
    const QString text
        = QStringLiteral("日期：%1   销售额：%2 ").arg(shown->PointLabel(index)).arg(shown->PointY(index), 0, 'f', 2);
    m_barChart->SetAnnotation(text);
    m_lineChart->SetAnnotation(text);
}

void CChartPanel::StepDates(int delta)
{
    for (QDateTimeEdit* picker : {m_startDate, m_endDate}) {
        // Steps the current section of each picker as an Up or Down key press would: up for a
        // positive delta, down otherwise.
        QKeyEvent key(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(picker, &key);
    }
}
