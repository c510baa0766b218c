#pragma once

#include <QStatusBar>

class QLabel;
class QProgressBar;

// The status bar under the main window: record counts, total profit, export state and a progress bar
// that lies exactly over the last pane while an export runs.
class CProgStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    static constexpr int PaneCount = 5;

    explicit CProgStatusBar(QWidget* parent = nullptr);

    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    QRect PaneRect(int pane) const;
    // Shows the progress bar at `position`; 0 hides it.
    void SetProgress(unsigned position);
    QProgressBar* progressBar() const { return m_progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeProgress();

    QLabel* m_panes[PaneCount];
    QProgressBar* m_progress;
};
