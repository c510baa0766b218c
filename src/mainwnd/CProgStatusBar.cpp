/*
 * Lays out a status bar of five fixed-width label panes, the first three framed, and a progress
 * bar that stays hidden until SetProgress gets a non-zero position. Each pane keeps its original
 * text in a dynamic property. PaneText returns that text with its tabs, while the label shows them
 * as spaces. The progress bar is moved onto the last pane's geometry when it appears and on every
 * resize.
 */
#include "mainwnd/CProgStatusBar.h"

#include <QLabel>
#include <QProgressBar>

namespace
{
// Minimum pixel width of each pane by index; SetPaneText may widen a pane but never below this.
constexpr int kPaneWidths[CProgStatusBar::PaneCount] = {120, 120, 150, 100, 200};
constexpr bool kPaneBordered[CProgStatusBar::PaneCount] = {true, true, true, false, false};
} // namespace

CProgStatusBar::CProgStatusBar(QWidget* parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < PaneCount; ++i) {
        m_panes[i] = new QLabel(this);
        m_panes[i]->setFixedWidth(kPaneWidths[i]);
        m_panes[i]->setFrameShape(kPaneBordered[i] ? QFrame::Panel : QFrame::NoFrame);
        m_panes[i]->setFrameShadow(QFrame::Sunken);
        m_panes[i]->setTextFormat(Qt::PlainText);
        addWidget(m_panes[i]);
    }
    // Removes the frame QStatusBar draws around each item, so only panes with a Panel frame show a
    // border.
    setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    // The progress bar is a plain child, not added with addWidget, so it floats over the panes and
    // must be positioned by placeProgress.
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->hide();
}

void CProgStatusBar::SetPaneText(int pane, const QString& text)
{
    if (pane >= 0 && pane < PaneCount) {
        // Tabs in a pane text (the export state) push the text to the right, as the panes have no tab stops.
        QString shown = text;
        shown.replace(QLatin1Char('\t'), QStringLiteral("  "));
        m_panes[pane]->setText(shown);
        m_panes[pane]->setProperty("paneText", text);
        // A pane grows to show its whole text (进货记录 1000000 条), never narrower than its own width.
        const int needed = m_panes[pane]->fontMetrics().horizontalAdvance(shown) + 2 * m_panes[pane]->frameWidth() + 8;
        m_panes[pane]->setFixedWidth(qMax(kPaneWidths[pane], needed));
    }
}

QString CProgStatusBar::PaneText(int pane) const
{
    return (pane >= 0 && pane < PaneCount) ? m_panes[pane]->property("paneText").toString() : QString();
}

QRect CProgStatusBar::PaneRect(int pane) const
{
    return (pane >= 0 && pane < PaneCount) ? m_panes[pane]->geometry() : QRect();
}

void CProgStatusBar::SetProgress(unsigned position)
{
    if (position > 0) {
        // Placing it only when it was hidden avoids moving it on every update; resizeEvent keeps
        // it in place afterwards.
        if (m_progress->isHidden()) {
            placeProgress();
            m_progress->show();
        }
        // Positions above 100 are clamped to the top of the 0..100 range.
        m_progress->setValue(int(qMin(position, 100u)));
    } else {
        m_progress->setValue(0);
        m_progress->hide();
    }
}

void CProgStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    placeProgress();
}

void CProgStatusBar::placeProgress()
{
    m_progress->setGeometry(PaneRect(PaneCount - 1));
}
