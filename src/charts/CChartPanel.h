#pragma once

#include <QDateTime>
#include <QWidget>

class CHoverButton;
class CTChart;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QSqlDatabase;

// The chart module of the main window: the bar and the line chart on one rectangle (one of them shown,
// as 图形 says), and the option row along the bottom: 图形, 单位, the date range and 刷新显示(&R).
class CChartPanel : public QWidget
{
    Q_OBJECT
public:
    CChartPanel(const QDateTime& created, QWidget* parent = nullptr);

    CTChart* m_barChart = nullptr;
    CTChart* m_lineChart = nullptr;
    QComboBox* m_typeCombo = nullptr;
    QComboBox* m_unitCombo = nullptr;
    QDateTimeEdit* m_startDate = nullptr;
    QLabel* m_toLabel = nullptr;
    QDateTimeEdit* m_endDate = nullptr;
    CHoverButton* m_refreshButton = nullptr;

    // Shows the chart of the chosen type and rebuilds both from `db`. A reversed range is refused.
    void Refresh(const QSqlDatabase& db);
    // "日期：%s   销售额：%.2f " of the point under `pixelX` in both charts; nothing outside the points.
    void Annotate(int pixelX);
    // The unit's picker display: 日 shows the end picker alone as "yyyy-MM".
    void ApplyUnitDisplay();
    // Sends a wheel turn to both date pickers as an Up or Down key.
    void StepDates(int delta);

signals:
    void refreshRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QGroupBox* m_modeBox = nullptr;
    QGroupBox* m_rangeBox = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_unitLabel = nullptr;
};
