/*
 * Qt Test suite for the ledger window's sales chart panel. Each test builds a Shop. Shop pins the
 * clock to 2024-03-15 14:30 and adds a salesperson. It then opens the main window and logs in
 * unless given an empty user name. Tests record sales through the fixture, open the chart module
 * and call refresh, which sets unit and dates, clicks 刷新显示 and returns only the messages that
 * click raised. points turns a chart into "label=value" strings, so bar and curve charts can be
 * compared as lists. The tests cover refusals, control switching, month/day/year bucketing,
 * reversed ranges, hover annotation and value-axis scaling.
 */
#include "LedgerFixture.h"
#include "charts/CChartPanel.h"
#include "charts/CTChart.h"
#include "charts/ChartData.h"
#include "controls/CHoverButton.h"
#include "controls/MessageBox.h"
#include "mainwnd/CLedgerDlg.h"
#include "mainwnd/CRecordListCtrl.h"
#include "state/AppState.h"
#include "state/Clock.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QValueAxis>
#include <cmath>
#include <memory>

namespace
{
// fixture is declared before window, so it is built before the constructor body runs and destroyed
// after the window, since members are destroyed in reverse order.
struct Shop {
    explicit Shop(const QString& user = QStringLiteral("admin"))
    {
        // The fixed time makes the panel's default dates predictable: moduleControls expects
        // 2024-01-01 to 2024-03-15, the start of the clock's year up to its date.
        Clock::setNowForTesting(QDateTime(QDate(2024, 3, 15), QTime(14, 30)));
        // 李四 is a Salesperson; refusals logs in as him to reach the permission refusal.
        fixture.addUser("李四", Role::Salesperson, QString());
        window = std::make_unique<CLedgerDlg>();
        window->resize(1400, 900);
        window->show();
        // An empty user skips login entirely; refusals passes QString() to test the not-logged-in
        // path.
        if (!user.isEmpty()) {
            window->m_userCombo->setCurrentIndex(window->m_userCombo->findText(user));
            QTest::mouseClick(window->m_loginButton, Qt::LeftButton);
        }
    }
    // Records one 米 sale at an exact timestamp, so month and day boundaries can be probed to the
    // second.
    void sale(const QString& date, double money) { fixture.addRecord(false, date, "米", 1, money); }
    // Sets the options and presses 刷新显示; returns the messages shown.
    QList<MessageBox::Shown> refresh(int unit, const QDate& start, const QDate& end)
    {
        CChartPanel* panel = window->m_chartPanel;
        panel->m_unitCombo->setCurrentIndex(unit);
        panel->m_startDate->setDate(start);
        panel->m_endDate->setDate(end);
        // Draining the queue first means the returned list holds only what this click showed; an
        // empty result means the refresh was accepted.
        MessageBox::takeShown();
        QTest::mouseClick(panel->m_refreshButton, Qt::LeftButton);
        return MessageBox::takeShown();
    }
    QStringList points(const CTChart* chart) const
    {
        QStringList texts;
        for (int i = 0; i < chart->PointCount(); ++i) {
            // QString::arg on a double drops trailing zeros, so the entries read like
            // "2023年11月=12.5" or "2023年12月=0".
            texts.append(QStringLiteral("%1=%2").arg(chart->PointLabel(i)).arg(chart->PointY(i)));
        }
        return texts;
    }
    LedgerFixture fixture;
    std::unique_ptr<CLedgerDlg> window;
};
} // namespace

class TestCharts : public QObject
{
    Q_OBJECT
private slots:
    void refusals();
    void moduleControls();
    void monthsAcrossAYearEnd();
    void daysOfALeapFebruary();
    void yearsWithSales();
    void reversedRangeRefused();
    void annotation();
    void valueAxisCoversEveryPoint_data();
    void valueAxisCoversEveryPoint();
};

// Two refusals: showing the chart while logged out, and as a user without rights; neither may
// switch the module.
void TestCharts::refusals()
{
    {
        // The inner scope destroys this logged-out window before the salesperson's Shop is built.
        Shop shop{QString()};
        MessageBox::takeShown();
        shop.window->ShowChart();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QString("请先登录帐本!"));
        QCOMPARE(shown.first().caption, QString("提示"));
        // The refusal happens before the panel is shown.
        QVERIFY(!shop.window->m_chartPanel->isVisible());
    }
    Shop shop("李四");
    MessageBox::takeShown();
    shop.window->ShowChart();
    QCOMPARE(MessageBox::takeShown().first().text, QString("没有权限，请与管理员联系！"));
    // The permission refusal must leave the current module unchanged.
    QVERIFY(AppState::instance().m_nModule != ModuleChart);
}

// Switching from purchases to the chart hides the record list, add button and summary and disables
// the range combo; switching back restores them.
void TestCharts::moduleControls()
{
    Shop shop;
    shop.window->ShowPurchases();
    shop.window->ShowChart();
    QCOMPARE(AppState::instance().m_nModule, int(ModuleChart));
    QVERIFY(shop.window->m_chartPanel->isVisible());
    QVERIFY(!shop.window->m_recordList->isVisible() && !shop.window->m_addButton->isVisible());
    QVERIFY(!shop.window->m_summaryLabel->isVisible());
    QVERIFY(!shop.window->m_rangeCombo->isEnabled());
    QCOMPARE(shop.window->m_positionLabel->text(), QString("当前位置：销售图表"));
    // Defaults follow the pinned clock.
    QCOMPARE(shop.window->m_chartPanel->m_startDate->date(), QDate(2024, 1, 1));
    QCOMPARE(shop.window->m_chartPanel->m_endDate->date(), QDate(2024, 3, 15));
    // 日 shows the end picker alone as year and month.
    shop.window->m_chartPanel->m_unitCombo->setCurrentIndex(ChartData::Day);
    QVERIFY(!shop.window->m_chartPanel->m_startDate->isVisible());
    QCOMPARE(shop.window->m_chartPanel->m_endDate->displayFormat(), QString("yyyy-MM"));
    // Leaving the chart module must undo every change made on entry.
    shop.window->ShowPurchases();
    QVERIFY(!shop.window->m_chartPanel->isVisible());
    QVERIFY(shop.window->m_recordList->isVisible() && shop.window->m_addButton->isVisible());
    QVERIFY(shop.window->m_rangeCombo->isEnabled());
}

// Start and end dates are inclusive whole days: 2023-11-14 23:59:59 and 2024-02-11 00:00:00 fall
// outside. November sums 10 + 2.5 = 12.5, and December has no sales but still gets a 0 point.
void TestCharts::monthsAcrossAYearEnd()
{
    Shop shop;
    shop.sale("2023-11-14 23:59:59", 1000); // before the range
    shop.sale("2023-11-15 00:00:00", 10);
    shop.sale("2023-11-20 09:00:00", 2.5);
    shop.sale("2024-01-05 09:00:00", 20);
    shop.sale("2024-02-10 23:59:59", 5);
    shop.sale("2024-02-11 00:00:00", 1000); // after it
    shop.window->ShowChart();
    QVERIFY(shop.refresh(ChartData::Month, QDate(2023, 11, 15), QDate(2024, 2, 10)).isEmpty());
    const QStringList expected = {"2023年11月=12.5", "2023年12月=0", "2024年1月=20", "2024年2月=5"};
    // Bar and curve charts are filled from the same data, so both hold identical points.
    QCOMPARE(shop.points(shop.window->m_chartPanel->m_barChart), expected);
    QCOMPARE(shop.points(shop.window->m_chartPanel->m_lineChart), expected);
    QCOMPARE(shop.window->m_chartPanel->m_barChart->Title(), QString("月销售分析（直方图）"));
    QCOMPARE(shop.window->m_chartPanel->m_lineChart->Title(), QString("月销售分析（曲线图）"));
    // One month: one point.
    shop.refresh(ChartData::Month, QDate(2024, 1, 2), QDate(2024, 1, 30));
    QCOMPARE(shop.points(shop.window->m_chartPanel->m_barChart), QStringList({"2024年1月=20"}));
    // The curve shows the same points.
    shop.window->m_chartPanel->m_typeCombo->setCurrentIndex(1);
    shop.refresh(ChartData::Month, QDate(2023, 11, 15), QDate(2024, 2, 10));
    QVERIFY(shop.window->m_chartPanel->m_lineChart->isVisible());
    QVERIFY(!shop.window->m_chartPanel->m_barChart->isVisible());
}

// In day mode only the end date's month counts; start 2024-01-01 is ignored. The month is laid out
// as 31 slots labelled 1 to 31 even in a 29-day February, with slot index equal to day minus 1. 29
// Feb lands in slot 28; slots 29 and 30 stay 0.
void TestCharts::daysOfALeapFebruary()
{
    Shop shop;
    shop.sale("2024-02-01 08:00:00", 3);
    shop.sale("2024-02-29 21:00:00", 7);
    // A 1 March sale must not fold into February's first slot.
    shop.sale("2024-03-01 08:00:00", 100); // not slot 1 of February
    shop.window->ShowChart();
    QVERIFY(shop.refresh(ChartData::Day, QDate(2024, 1, 1), QDate(2024, 2, 10)).isEmpty());
    const CTChart* chart = shop.window->m_chartPanel->m_barChart;
    QCOMPARE(chart->PointCount(), 31);
    QCOMPARE(chart->PointLabel(0), QString("1"));
    QCOMPARE(chart->PointY(0), 3.0);
    QCOMPARE(chart->PointY(28), 7.0);
    QCOMPARE(chart->PointY(29), 0.0);
    QCOMPARE(chart->PointY(30), 0.0);
    QCOMPARE(chart->PointLabel(30), QString("31"));
    QCOMPARE(chart->Title(), QString("2024年2月 收入分析（直方图）"));
    QCOMPARE(shop.window->m_chartPanel->m_lineChart->Title(), QString("2024年2月 收入分析（曲线图）"));
    // A month without sales: no points, the titles still set.
    shop.refresh(ChartData::Day, QDate(2024, 1, 1), QDate(2024, 1, 20));
    QCOMPARE(chart->PointCount(), 0);
    QCOMPARE(chart->Title(), QString("2024年1月 收入分析（直方图）"));
}

// Only years that have sales get a point, so 2022 is absent, unlike the 0 point December gets in
// month mode. 2023 sums 6 + 1 = 7 across its first and last hours.
void TestCharts::yearsWithSales()
{
    Shop shop;
    shop.sale("2021-05-01 08:00:00", 4);
    shop.sale("2023-12-31 23:00:00", 6);
    shop.sale("2023-01-01 00:00:00", 1);
    shop.window->ShowChart();
    shop.refresh(ChartData::Year, QDate(2021, 1, 1), QDate(2023, 12, 31));
    QCOMPARE(shop.points(shop.window->m_chartPanel->m_barChart), QStringList({"2021年=4", "2023年=7"}));
    QCOMPARE(shop.window->m_chartPanel->m_barChart->Title(), QString("年销售分析（直方图）"));
}

// For each unit, a start after the end is refused with one 注意 message, and the chart keeps the
// points of the earlier accepted refresh.
void TestCharts::reversedRangeRefused()
{
    Shop shop;
    shop.sale("2024-01-05 09:00:00", 20);
    shop.window->ShowChart();
    shop.refresh(ChartData::Month, QDate(2024, 1, 1), QDate(2024, 2, 1));
    const QStringList before = shop.points(shop.window->m_chartPanel->m_barChart);
    for (int unit : {int(ChartData::Month), int(ChartData::Day), int(ChartData::Year)}) {
        const auto shown = shop.refresh(unit, QDate(2024, 3, 1), QDate(2023, 12, 1));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QString("日期范围有误!"));
        QCOMPARE(shown.first().caption, QString("注意"));
        QCOMPARE(shop.points(shop.window->m_chartPanel->m_barChart), before);
    }
}

// Annotate takes a widget x coordinate and sets the same tooltip text on both charts.
void TestCharts::annotation()
{
    Shop shop;
    shop.sale("2024-02-03 08:00:00", 12.5);
    shop.window->ShowChart();
    shop.refresh(ChartData::Day, QDate(2024, 1, 1), QDate(2024, 2, 10));
    CChartPanel* panel = shop.window->m_chartPanel;
    CTChart* chart = panel->m_barChart;
    // Pending layout events are processed first so plotArea reflects the shown size.
    QCoreApplication::processEvents();
    const QRectF plot = chart->chart()->plotArea();
    // Maps a slot index to a widget x: the plot width is split into 31 equal slots and value + 0.5
    // is the slot centre. For example, 2.1 gives 2.6/31 of the width, inside the third slot, which
    // is day 3.
    auto pixelOf = [&](double value) {
        const QPointF scene
            = chart->chart()->mapToScene(QPointF(plot.left() + (value + 0.5) / 31.0 * plot.width(), plot.top()));
        return chart->mapFromScene(scene).x();
    };
    const QString initial = chart->Annotation();
    // -0.9 gives -0.4/31 of the width, left of the plot area, so the annotation must stay as it
    // was.
    panel->Annotate(pixelOf(-0.9)); // left of the first bar
    QCOMPARE(chart->Annotation(), initial);
    panel->Annotate(pixelOf(2.1)); // over the third day
    QCOMPARE(chart->Annotation(), QString("日期：3   销售额：12.50 "));
    QCOMPARE(panel->m_lineChart->Annotation(), QString("日期：3   销售额：12.50 "));
}

// Rows: plain sales, mixed signs, only negatives, empty and all zeros.
void TestCharts::valueAxisCoversEveryPoint_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("sales") << QList<double>{41166.25, 30874.5, 12000};
    QTest::newRow("a month of returns") << QList<double>{500, -230.5, 120};
    QTest::newRow("only returns") << QList<double>{-80, -12};
    QTest::newRow("empty after a full chart") << QList<double>{};
    QTest::newRow("months without sales") << QList<double>{0, 0, 0};
}

// Every point lies on the scale, zero included, and the ticks fall on round numbers; an empty chart shows
// no labels of an earlier one.
void TestCharts::valueAxisCoversEveryPoint()
{
    QFETCH(QList<double>, values);
    // Both chart kinds must scale their axes by the same rules.
    for (CTChart::Kind kind : {CTChart::Bars, CTChart::Line}) {
        CTChart chart(kind);
        chart.resize(800, 400);
        chart.show();
        // The chart is filled and then cleared first, so the empty row can check that old labels
        // do not linger.
        chart.AddPoints({0, 1}, {100, 200}, {"2025年", "2026年"});
        chart.RemoveAllPoints();
        QList<double> xs;
        QStringList labels;
        for (int i = 0; i < values.size(); ++i) {
            xs.append(i);
            // Labels run 2019年, 2020年, … one per value.
            labels.append(QStringLiteral("%1年").arg(2019 + i));
        }
        chart.AddPoints(xs, values, labels);
        auto* axisY = qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Vertical).value(0));
        auto* axisX = qobject_cast<QBarCategoryAxis*>(chart.chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(axisY && axisX);
        // Zero always lies on the axis and the top is above zero, even when every value is
        // negative or zero.
        QVERIFY(axisY->min() <= 0 && axisY->max() > 0);
        for (double value : values) {
            QVERIFY2(axisY->min() <= value && value <= axisY->max(), qPrintable(QString::number(value)));
        }
        // A step of 1, 2, 2.5 or 5 times a power of ten, and both ends on a step.
        const double step = (axisY->max() - axisY->min()) / (axisY->tickCount() - 1);
        // Example: a step of 5000 gives power 10^3 = 1000 and mantissa 5.
        const double power = std::pow(10.0, std::floor(std::log10(step)));
        const double mantissa = step / power;
        QVERIFY2(qFuzzyCompare(mantissa, 1.0) || qFuzzyCompare(mantissa, 2.0) || qFuzzyCompare(mantissa, 2.5)
                     || qFuzzyCompare(mantissa, 5.0),
                 qPrintable(QString::number(step)));
        // The lower end must be a whole multiple of the step; remainder divided by step is near 0.
        QVERIFY(qFuzzyIsNull(std::remainder(axisY->min(), step) / step));
        QVERIFY2(step >= 1, qPrintable(QString::number(step))); // labels are whole yuan, never repeated
        // An empty chart shows a single blank category instead of the earlier labels.
        QCOMPARE(axisX->categories(), values.isEmpty() ? QStringList{" "} : labels);
        // The category axis spans from the first to the last category, so no bar is cut off.
        QCOMPARE(axisX->min(), axisX->categories().first());
        QCOMPARE(axisX->max(), axisX->categories().last());
    }
}

QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
