/*
 * Paints a clickable, movable horizontal header section by section. Each section gets a button
 * face with a shadow frame and its title indented by a quarter of the height; the column given to
 * SetSortArrow also gets a small embossed triangle. Press and release track the pressed section,
 * so its title shifts while the button is held.
 */
#include "controls/CSortHeaderCtrl.h"

#include <QMouseEvent>
#include <QPainter>

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true); // columns can be dragged into another order
    setHighlightSections(false);
}

void CSortHeaderCtrl::SetSortArrow(int column, bool ascending)
{
    // Only records the column and direction and repaints; sorting the rows is up to the caller.
    m_nSortColumn = column;
    m_bSortAscending = ascending;
    viewport()->update();
}

void CSortHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
    // logicalIndexAt gives -1 off any section, so then no title shifts. Logical indexes still
    // match after columns are moved.
    m_nPressedSection = logicalIndexAt(event->position().toPoint());
    viewport()->update();
    QHeaderView::mousePressEvent(event);
}

void CSortHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    m_nPressedSection = -1;
    viewport()->update();
    QHeaderView::mouseReleaseEvent(event);
}

void CSortHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid()) {
        return;
    }
    painter->save();
    // The clip keeps the text and the arrow inside this section.
    painter->setClipRect(rect);
    painter->fillRect(rect, palette().button());
    // The item frame: a shadow line on the right and bottom edges keeps neighbouring items apart.
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const int o = rect.height() / 4;
    const bool sorted = logicalIndex == m_nSortColumn;
    // o is a quarter of the height. At 20 pixels the title is inset 5 on each side, plus 15 more
    // on the right of the sorted column to leave room for the arrow.
    QRect textRect = rect.adjusted(o, 0, -o - (sorted ? 3 * o : 0), 0);
    if (logicalIndex == m_nPressedSection) {
        textRect.translate(1, 2);
    }
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const QVariant alignData
        = model() ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole) : QVariant();
    // Only the horizontal bits of the model's alignment are used, left by default. Titles are
    // always centred vertically and elided to fit; qMax keeps the width from going negative.
    const Qt::Alignment horizontal
        = alignData.isValid() ? Qt::Alignment(alignData.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(textRect,
                      int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine),
                      fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, textRect.width())));

    if (sorted) {
        const int r = rect.right() + 1;
        const int b = rect.bottom() + 1;
        const int top = rect.top();
        const QPen lit(palette().color(QPalette::Light), 1);
        const QPen shaded(palette().color(QPalette::Dark), 1);
        auto line = [&](const QPen& pen, int x1, int y1, int x2, int y2) {
            painter->setPen(pen);
            painter->drawLine(x1, top + y1, x2, top + y2);
        };
        const int h = b - top;
        // Light lines on one side and dark lines on the other make the triangle look raised. At
        // height 20, the ascending one has its point at r - 10, 5 from the top, and its base 14
        // down from r - 17 to r - 5. The descending one is turned over, with its base on top.
        if (m_bSortAscending) {
            line(lit, r - 2 * o, o, r - o, h - o - 1);
            line(lit, r - o, h - o - 1, r - 3 * o - 2, h - o - 1);
            line(shaded, r - 3 * o - 1, h - o - 1, r - 2 * o, o - 1);
        } else {
            line(lit, r - o - 1, o, r - 2 * o - 1, h - o);
            line(shaded, r - 2 * o - 2, h - o, r - 3 * o - 1, o);
            line(shaded, r - 3 * o - 1, o, r - o - 1, o);
        }
    }
    painter->restore();
}
