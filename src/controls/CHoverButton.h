#pragma once

#include <QPen>
#include <QPushButton>

// A push button drawn by itself: a rounded border, a vertical gradient from white to a light tint, and
// edges that light up warm under the mouse or blue while the button has the focus.
class CHoverButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CHoverButton(const QString& text = QString(), QWidget* parent = nullptr);

    bool isHovering() const { return m_bHovering; }
    bool isTracking() const { return m_bTracking; }
    bool isPressed() const { return m_bPressed; }
    bool isFocusDrawn() const { return m_bFocused; }

    // Gradient step i (0 at the top, 63 at the bottom).
    static QColor faceColor(int step, bool hovering);

protected:
    virtual void DrawFace(QPainter& painter, const QRect& face);
    virtual void DrawEdges(QPainter& painter, const QRect& face);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startHover();

    QPen m_borderPen;
    QPen m_hoverLeft, m_hoverRight, m_hoverTop, m_hoverBottom;
    QPen m_focusLeft, m_focusRight, m_focusTop, m_focusBottom;
    bool m_bHovering = false;
    bool m_bTracking = false;
    bool m_bFocused = false;
    bool m_bPressed = false;
};
