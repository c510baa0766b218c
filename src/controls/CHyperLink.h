#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <functional>

class QTimer;

// A text that acts as a web link: link, visited and hover colours, an underline under the mouse (or
// always, or never), a hand cursor, a tooltip with the address, and a click that opens the address in
// the user's browser.
class CHyperLink : public QLabel
{
    Q_OBJECT
public:
    explicit CHyperLink(const QString& text = QString(), QWidget* parent = nullptr);

    enum Underline {
        UnderlineHover = -1,
        UnderlineNever = 0,
        UnderlineAlways = 1,
    };

    void SetURL(const QString& address);
    QString GetURL() const { return m_strURL; }
    void SetTipText(const QString& text) { m_strTipText = text; }
    void SetUnderline(int mode);
    int underline() const { return m_nUnderline; }
    void SetAutoSize(bool on) { m_bAdjustToFit = on; }
    void SetVisited(bool visited);
    bool isVisited() const { return m_bVisited; }
    bool isMouseOver() const { return m_bOverControl; }
    QColor currentColor() const;

    // Opens the address; a result above 32 is success, anything else one of the error codes below.
    static int OpenURL(const QString& address);
    // The message of a failed click for an error code.
    static QString errorText(int code);

    // Tests replace the browser with a function that answers whether the address opened.
    static void setOpenerForTesting(std::function<bool(const QString&)> opener);

    static QColor linkColor() { return QColor(0, 0, 238); }
    static QColor visitedColor() { return QColor(85, 26, 139); }
    static QColor hoverColor() { return QColor(255, 0, 0); }

    enum ErrorCode {
        ErrorOutOfResources = 0,
        ErrorFileNotFound = 2,
        ErrorPathNotFound = 3,
        ErrorNoAssociation = 31,
    };

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void markMouseOver();
    void checkMouseLeft();
    void applyFont();
    void fitSize();

    QString m_strURL;
    QString m_strTipText;
    int m_nUnderline = UnderlineHover;
    bool m_bOverControl = false;
    bool m_bVisited = false;
    bool m_bAdjustToFit = true;
    QFont m_plainFont;
    QFont m_underlineFont;
    QTimer* m_timer;
};
