/*
 * Paints a push button without the style. Mouse events keep hover, tracking and pressed flags and
 * request repaints. paintEvent reads those flags and samples the focus, then draws the rounded
 * border, DrawFace's gradient, DrawEdges' coloured edges (when hovering or focused) and the
 * caption. Both drawing steps are virtual, so a subclass can replace either one.
 */
#include "controls/CHoverButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace
{
QPen edgePen(int width, int r, int g, int b)
{
    QPen pen(QColor(r, g, b), width);
    // Flat caps end each edge line at its end points instead of half a pen width past them.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}
} // namespace

CHoverButton::CHoverButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_borderPen(edgePen(1, 50, 100, 160))
    , m_hoverLeft(edgePen(3, 250, 196, 88))
    , m_hoverRight(edgePen(3, 251, 202, 106))
    , m_hoverTop(edgePen(2, 252, 210, 121))
    , m_hoverBottom(edgePen(2, 229, 151, 0))
    , m_focusLeft(edgePen(3, 153, 198, 252))
    , m_focusRight(edgePen(3, 162, 189, 252))
    , m_focusTop(edgePen(2, 162, 201, 255))
    , m_focusBottom(edgePen(2, 162, 201, 255))
{
    // Mouse tracking lets moves without a pressed button reach mouseMoveEvent, which restores the
    // hover state after a leave.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, true);
}

QColor CHoverButton::faceColor(int step, bool hovering)
{
    // Step 0 is white. Step 63 gives (224, 224, 192) under the mouse and (224, 224, 243)
    // otherwise, because 63 / 2 is 31 and 63 / 5 is 12.
    return QColor(255 - step / 2, 255 - step / 2, hovering ? 255 - step : 255 - step / 5);
}

void CHoverButton::startHover()
{
    if (!m_bTracking) {
        m_bTracking = true;
    }
    // Repaints only on the change into hovering, not on every move.
    if (!m_bHovering) {
        m_bHovering = true;
        update();
    }
}

void CHoverButton::enterEvent(QEnterEvent* event)
{
    startHover();
    QPushButton::enterEvent(event);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bTracking || !m_bHovering) {
        startHover();
    }
    QPushButton::mouseMoveEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event)
{
    m_bHovering = false;
    m_bTracking = false;
    // Leaving also drops the pressed look, so dragging out with the button held shows the
    // unpressed gradient.
    m_bPressed = false;
    update();
    QPushButton::leaveEvent(event);
}

void CHoverButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bPressed = true;
        update();
    }
    QPushButton::mousePressEvent(event);
}

void CHoverButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bPressed = false;
        update();
    }
    QPushButton::mouseReleaseEvent(event);
}

void CHoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(m_borderPen);
    painter.setBrush(Qt::white);
    // Half-pixel insets put the one-pixel antialiased border on pixel centres, so it stays sharp.
    // Antialiasing is then turned off so the gradient and edge lines fall on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    painter.setRenderHint(QPainter::Antialiasing, false);

    m_bFocused = hasFocus();
    const QRect face = rect().adjusted(2, 2, -2, -2);
    DrawFace(painter, face);
    if (m_bHovering || m_bFocused) {
        DrawEdges(painter, face);
    }

    QRect captionRect = face;
    // isDown is the base button's down state and moves only the caption; m_bPressed is what flips
    // the gradient.
    if (isDown()) {
        captionRect.translate(1, 1);
    }
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
    painter.setFont(font());
    if (isEnabled()) {
        painter.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
        painter.drawText(captionRect, flags, text());
    } else {
        // Embossed: a white copy one pixel down and right under the grey caption.
        painter.setPen(Qt::white);
        painter.drawText(captionRect.translated(1, 1), flags, text());
        painter.setPen(QColor(128, 128, 128));
        painter.drawText(captionRect, flags, text());
    }
}

void CHoverButton::DrawFace(QPainter& painter, const QRect& face)
{
    const int height = face.height();
    // Draws height + 1 lines; the height > 0 test keeps a zero-height face from dividing by zero.
    // With a height of 20, row 10 gets step 31. When pressed, the offset is reversed, so the dark
    // end is on top.
    for (int y = 0; y <= height && height > 0; ++y) {
        const int offset = m_bPressed ? height - y : y;
        const int step = qMin(63, offset * 63 / height);
        painter.setPen(faceColor(step, m_bHovering));
        painter.drawLine(face.left(), face.top() + y, face.right(), face.top() + y);
    }
}

void CHoverButton::DrawEdges(QPainter& painter, const QRect& face)
{
    // Hovering wins over focus: the blue edges and the dotted rectangle show only when the button
    // is focused without the mouse over it.
    const bool focusLook = m_bFocused && !m_bHovering;
    const QRect r = face.adjusted(1, 1, -1, -1);
    painter.setPen(focusLook ? m_focusLeft : m_hoverLeft);
    painter.drawLine(r.left() + 1, r.bottom(), r.left() + 1, r.top());
    painter.setPen(focusLook ? m_focusRight : m_hoverRight);
    painter.drawLine(r.right() - 1, r.top(), r.right() - 1, r.bottom());
    painter.setPen(focusLook ? m_focusTop : m_hoverTop);
    painter.drawLine(r.left(), r.top(), r.right(), r.top());
    painter.setPen(focusLook ? m_focusBottom : m_hoverBottom);
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    if (focusLook) {
        QPen dotted(Qt::black, 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(face.adjusted(3, 3, -4, -4));
    }
}
