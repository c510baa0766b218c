/*
 * Shows a clickable link that paints its own text. Entering or moving over it sets the hover state
 * and starts a 100 ms timer that polls the cursor to notice when it leaves. The hover state and
 * the visited flag choose the colour and, in hover mode, the underline. A left release inside
 * opens the address through OpenURL, where a result above 32 means success; failures are shown
 * with errorText.
 */
#include "controls/CHyperLink.h"

#include "controls/MessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>

namespace
{
constexpr int TimerInterval = 100;

// One opener is shared by every link in the process; while it is empty, addresses go to
// QDesktopServices.
std::function<bool(const QString&)>& opener()
{
    static std::function<bool(const QString&)> function;
    return function;
}
} // namespace

CHyperLink::CHyperLink(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(TimerInterval);
    connect(m_timer, &QTimer::timeout, this, &CHyperLink::checkMouseLeft);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // Both fonts are copies of the font at construction. applyFont swaps between them, so a later
    // setFont is replaced on the next hover change.
    m_plainFont = font();
    m_underlineFont = font();
    m_underlineFont.setUnderline(true);
    if (!text.isEmpty()) {
        SetURL(text);
    }
}

void CHyperLink::setOpenerForTesting(std::function<bool(const QString&)> function)
{
    opener() = std::move(function);
}

void CHyperLink::SetURL(const QString& address)
{
    m_strURL = address;
    if (text().isEmpty()) {
        setText(address);
    }
    fitSize();
    // The tooltip is set only here, so SetTipText must come before SetURL for its text to be
    // shown.
    setToolTip(m_strTipText.isEmpty() ? address : m_strTipText);
}

void CHyperLink::SetUnderline(int mode)
{
    if (mode == m_nUnderline) {
        return;
    }
    m_nUnderline = mode;
    applyFont();
}

void CHyperLink::SetVisited(bool visited)
{
    m_bVisited = visited;
    update();
}

void CHyperLink::applyFont()
{
    // In hover mode the underline follows m_bOverControl; the other modes ignore the mouse.
    const bool underlined = m_nUnderline == UnderlineAlways || (m_nUnderline == UnderlineHover && m_bOverControl);
    setFont(underlined ? m_underlineFont : m_plainFont);
    update();
}

QColor CHyperLink::currentColor() const
{
    if (m_bOverControl) {
        return hoverColor();
    }
    // The hover colour wins over the visited colour.
    return m_bVisited ? visitedColor() : linkColor();
}

void CHyperLink::fitSize()
{
    if (!m_bAdjustToFit) {
        return;
    }
    // Only SetURL calls this, so SetAutoSize takes effect on the next SetURL. The size is measured
    // with the plain font. The right edge, horizontal centre or top-left stays put according to
    // the alignment: a right-aligned label at x 0 to 99 with text 40 wide becomes 60 to 99.
    const QSize textSize = QFontMetrics(m_plainFont).size(Qt::TextSingleLine, text());
    QRect r = geometry();
    const QPoint centre = r.center();
    const QPoint topRight = r.topRight();
    r.setSize(textSize);
    if (alignment() & Qt::AlignRight) {
        r.moveTopRight(topRight);
    } else if (alignment() & Qt::AlignHCenter) {
        r.moveCenter(QPoint(centre.x(), r.center().y()));
    }
    if (alignment() & Qt::AlignVCenter) {
        r.moveCenter(QPoint(r.center().x(), centre.y()));
    }
    setGeometry(r);
}

void CHyperLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background of whatever it stands on: white in the about box, the dialog colour elsewhere.
    painter.fillRect(rect(), palette().window());
    painter.setFont(font());
    painter.setPen(currentColor());
    painter.drawText(rect(), int(alignment()) | Qt::TextSingleLine, text());
}

void CHyperLink::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    markMouseOver();
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    markMouseOver();
}

void CHyperLink::markMouseOver()
{
    // The timer notices when the mouse has gone, as no further move reaches the control then.
    if (!m_bOverControl) {
        m_bOverControl = true;
        applyFont();
        m_timer->start();
    }
}

void CHyperLink::checkMouseLeft()
{
    // Runs every 100 ms while hovering. Once the cursor is outside, hovering ends, the timer stops
    // and the font is restored.
    if (rect().contains(mapFromGlobal(QCursor::pos()))) {
        return;
    }
    m_bOverControl = false;
    m_timer->stop();
    applyFont();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A press taken back by releasing the button off the link opens nothing, as with any button.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    // Cleared so the repaint from SetVisited shows the visited colour rather than the hover
    // colour. The timer keeps running, and a later move sets hovering again.
    m_bOverControl = false;
    const int result = OpenURL(m_strURL);
    // 33 or more means the address opened; a failure beeps and shows the reason in a warning box.
    if (result > 32) {
        SetVisited(true);
        return;
    }
    QApplication::beep();
    MessageBox::show(this, errorText(result), QString(), MessageBox::Warning);
}

int CHyperLink::OpenURL(const QString& address)
{
    constexpr int Opened = 33;
    const QUrl url = QUrl::fromUserInput(address);
    // fromUserInput turns a bare host name into a web address and an absolute path into a file
    // URL. An invalid or blank address counts as a missing file.
    if (!url.isValid() || address.trimmed().isEmpty()) {
        return ErrorFileNotFound;
    }
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        // A missing local file gives 2 when its folder exists, and 3 when the folder is missing
        // too.
        return QFileInfo::exists(QFileInfo(url.toLocalFile()).absolutePath()) ? ErrorFileNotFound : ErrorPathNotFound;
    }
    // The opener receives the URL as text; a false answer or a failed open is reported as no
    // association (31).
    const bool opened = opener() ? opener()(url.toString()) : QDesktopServices::openUrl(url);
    return opened ? Opened : ErrorNoAssociation;
}

QString CHyperLink::errorText(int code)
{
    QString reason;
    switch (code) {
    case 0:
        reason = QStringLiteral("The operating system is out\nof memory or resources.");
        break;
    case 2:
        reason = QStringLiteral("The specified file was not found.");
        break;
    case 3:
        reason = QStringLiteral("The specified path was not found.");
        break;
    case 5:
        reason = QStringLiteral("The operating system denied\naccess to the specified file.");
        break;
    case 8:
        reason = QStringLiteral("There was not enough memory to complete the operation.");
        break;
    case 11:
        reason = QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
        break;
    case 26:
        reason = QStringLiteral("A sharing violation occurred. ");
        break;
    case 27:
        reason = QStringLiteral("The filename association is\nincomplete or invalid.");
        break;
    case 28:
        reason = QStringLiteral("The DDE transaction could not\nbe completed because the request timed out.");
        break;
    case 29:
        reason = QStringLiteral("The DDE transaction failed.");
        break;
    case 30:
        reason = QStringLiteral("The DDE transaction could not\nbe completed because other DDE transactions\nwere "
                                "being processed.");
        break;
    case 31:
        reason = QStringLiteral("There is no application associated\nwith the given filename extension.");
        break;
    case 32:
        reason = QStringLiteral("The specified dynamic-link library was not found.");
        break;
    default:
        reason = QStringLiteral("Unknown Error (%1) occurred.").arg(code);
        break;
    }
    // Codes without a text keep their number: 7 gives "Unknown Error (7) occurred." under the
    // heading.
    return QStringLiteral("Unable to open hyperlink:\n\n") + reason;
}
