/*
 * An About dialog whose constructor builds all the widgets, and which runs the online version
 * check on demand. The update button calls StartUpdateCheck, which shows the status line and
 * starts both a 500 ms timer and the UpdateCheck. onCheckFinished records the outcome in m_bDone
 * or m_bUpdate and shows the matching message. The timer's next tick acts on those flags: it hides
 * the status line, or it accepts the dialog once the updater has been started. Until one of the
 * flags is set, each tick only advances the dots of the status line.
 */
#include "about/CAboutDlg.h"

#include "about/UpdateCheck.h"
#include "controls/CHoverButton.h"
#include "controls/CHyperLink.h"
#include "controls/MessageBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// The 284 × 31 banner under the product name, drawn here instead of shipped as a picture.
QPixmap banner()
{
    QPixmap picture(284, 31);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 284, 0);
    gradient.setColorAt(0, QColor(47, 84, 178));
    gradient.setColorAt(1, QColor(120, 160, 235));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    // The text is inset 10 pixels from each end of the gradient and centred vertically in the
    // 31-pixel height.
    painter.drawText(picture.rect().adjusted(10, 0, -10, 0),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("进货 · 销售 · 库存 · 盈利"));
    return picture;
}
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
    , m_timer(new QTimer(this))
    , m_check(new UpdateCheck(this))
{
    setWindowTitle(QStringLiteral("关于") + MessageBox::applicationTitle());
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    setAutoFillBackground(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/art/icon.svg")).pixmap(48, 48));
    auto* product = new QLabel(QStringLiteral("Korvane店铺帐本 3.0.0 正式版"), this);
    m_link = new CHyperLink(vendorAddress(), this);
    m_link->SetTipText(QStringLiteral("欢迎光临Korvane软件!"));
    m_link->SetURL(vendorAddress());
    m_link->SetUnderline(CHyperLink::UnderlineAlways);
    auto* picture = new QLabel(this);
    picture->setPixmap(banner());
    // The status label gets its first text now, while still hidden, so that its size hint below
    // already reflects a real line of text.
    m_statusLabel = new QLabel(statusText(0), this);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->hide();
    m_okButton = new CHoverButton(QStringLiteral("确定(&O)"), this);
    m_updateButton = new CHoverButton(QStringLiteral("在线升级(&U)"), this);
    m_okButton->setDefault(true);
    // Both buttons get the same fixed 96 × 26 size, so the button column keeps one width.
    for (CHoverButton* button : {m_okButton, m_updateButton}) {
        button->setFixedSize(96, 26);
    }

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(m_link);
    texts->addWidget(picture);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_updateButton);
    buttons->addStretch();
    top->addSpacing(12);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_statusLabel);
    // A hidden widget adds nothing to the layout's size hint, so the status label's height is
    // added by hand. That reserves room for the line, and showing it later needs no resize of the
    // fixed-size dialog.
    setFixedSize(sizeHint().width(), sizeHint().height() + m_statusLabel->sizeHint().height());

    // The default action ends the event loop. It is kept in a member so the Newer branch can
    // capture a copy of it.
    m_quitApplication = [] { QCoreApplication::quit(); };
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &CAboutDlg::OnTimer);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_updateButton, &QPushButton::clicked, this, &CAboutDlg::StartUpdateCheck);
    connect(m_check, &UpdateCheck::finished, this, &CAboutDlg::onCheckFinished);
}

QString CAboutDlg::vendorAddress()
{
    return QStringLiteral("https://www.korvane-ledger.cn");
}

QString CAboutDlg::statusText(int tick)
{
    // The table order makes ticks 0, 1, 2 give three, one and two dots.
    static const char* const dots[] = {" · · ·", " ·", " · ·"};
    // The double modulo keeps the index within 0..2 even for a negative tick. For example, tick −1
    // gives −1 % 3 = −1, then (−1 + 3) % 3 = 2, which is two dots. Tick 4 gives index 1, which is
    // one dot.
    return QStringLiteral("正在连接网络，检测新版本") + QString::fromUtf8(dots[((tick % 3) + 3) % 3]);
}

QString CAboutDlg::updaterPath()
{
    // A non-empty environment value wins. An empty or unset one falls back to the program's own
    // folder.
    const QByteArray overridden = qgetenv("KORVANE_UPDATER");
    if (!overridden.isEmpty()) {
        return QString::fromLocal8Bit(overridden);
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/korvane-updater");
}

void CAboutDlg::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The whole client area is painted white before the base class draws, matching the white
    // palette set in the constructor.
    painter.fillRect(rect(), Qt::white);
    QDialog::paintEvent(event);
}

void CAboutDlg::StartUpdateCheck()
{
    // One check at a time: the button waits until the running one has reported.
    m_updateButton->setEnabled(false);
    // Clearing the flag stops an earlier check's outcome from hiding the new status line on the
    // first tick.
    m_bDone = false;
    m_statusLabel->setText(statusText(0));
    m_statusLabel->show();
    // repaint draws the line at once, instead of waiting for a later pass of the event loop.
    m_statusLabel->repaint();
    // The tick restarts at 0, so the animation always begins from statusText(0), then cycles
    // through ticks 1, 2, 3 and so on.
    m_nTick = 0;
    m_timer->start();
    m_check->start();
}

void CAboutDlg::OnTimer()
{
    ++m_nTick;
    // m_bUpdate is checked before m_bDone, so once the updater has been started the dialog closes
    // on the next tick.
    if (m_bUpdate) {
        m_timer->stop();
        accept();
        return;
    }
    if (m_bDone) {
        m_statusLabel->hide();
        m_timer->stop();
        m_bDone = false;
        update();
        return;
    }
    m_statusLabel->setText(statusText(m_nTick));
}

void CAboutDlg::onCheckFinished(int result)
{
    // The button is re-enabled for every outcome, including ones the switch does not name.
    m_updateButton->setEnabled(true);
    switch (result) {
    case UpdateCheck::NetworkDown:
        m_bDone = true;
        MessageBox::warning(this, QStringLiteral("网络连接不通"), QString());
        break;
    case UpdateCheck::FileError:
        m_bDone = true;
        MessageBox::warning(
            this,
            QStringLiteral("无法保存或读取版本文件 version.txt，版本检测没有完成。\n请检查程序文件夹的写入权限。"),
            QString());
        break;
    case UpdateCheck::TooLarge:
        m_bDone = true;
        MessageBox::warning(
            this,
            QStringLiteral(
                "升级服务器返回的版本文件太大（超过 %1 字节），不是有效的版本文件，版本检测没有完成。\n请稍后再试。")
                .arg(UpdateCheck::MaxFileBytes),
            QString());
        break;
    case UpdateCheck::Latest:
        m_bDone = true;
        MessageBox::show(this, QStringLiteral("此版本为最新版本"), QString(), MessageBox::Information);
        break;
    case UpdateCheck::Newer: {
        const QString updater = updaterPath();
        // The updater is used only if the file is executable and the detached start succeeds.
        // Otherwise the user is told the downloaded version and the vendor address.
        if (QFileInfo(updater).isExecutable() && QProcess::startDetached(updater, {})) {
            // The updater takes over; the program ends as the updater expects.
            m_bUpdate = true;
            // The lambda holds its own copy of the quit function and uses qApp as its context, so
            // it still runs after the dialog has been accepted and destroyed.
            QTimer::singleShot(500, qApp, [quit = m_quitApplication] { quit(); });
        } else {
            m_bDone = true;
            MessageBox::show(this,
                             QStringLiteral("发现新版本（%1），请到 %2 下载安装。")
                                 .arg(m_check->downloadedVersion())
                                 .arg(vendorAddress()),
                             QString(),
                             MessageBox::Information);
        }
        break;
    }
    // Any other result only ends the animation, and no message is shown.
    default:
        m_bDone = true;
        break;
    }
}
