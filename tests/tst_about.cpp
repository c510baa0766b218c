/*
 * Tests the about box, its online version check and the help window. VersionServer answers on the
 * loopback; each check test points KORVANE_UPDATE_URL at it, clicks the update button through
 * runCheck, unsets the variable, then inspects the messages MessageBox recorded, the version.txt
 * file in the working directory and the dialog's status line. The status line is advanced by
 * calling OnTimer directly rather than by waiting for a timer tick. Each test that builds a dialog
 * creates a LedgerFixture first.
 */
#include "LedgerFixture.h"
#include "about/CAboutDlg.h"
#include "about/CHelpWindow.h"
#include "about/UpdateCheck.h"
#include "controls/CHoverButton.h"
#include "controls/CHyperLink.h"
#include "controls/MessageBox.h"
#include "mainwnd/CLedgerDlg.h"
#include "state/AppState.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace
{
// A one-file web server on the loopback: every request gets `body` with status 200.
class VersionServer : public QTcpServer
{
public:
    // Without `announceLength` the answer ends when the connection closes, as a server may send it.
    explicit VersionServer(const QByteArray& body, bool announceLength = true)
        : m_body(body)
    {
        // Listening with no port picks a free one; url() reads it back through serverPort(), so no
        // fixed port is needed.
        listen(QHostAddress::LocalHost);
        // One newConnection signal may stand for several queued sockets, so the loop drains all of
        // them.
        connect(this, &QTcpServer::newConnection, this, [this, announceLength] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, announceLength] {
                    // readAll consumes what has arrived so far; the answer is written only once a
                    // chunk holds the blank line that ends the request headers.
                    if (!socket->readAll().contains("\r\n\r\n")) {
                        return;
                    }
                    // Without Content-Length the client learns the body's end only from the close
                    // that follows. For tooLargeAnswer's body the header reads Content-Length
                    // 8388613: five bytes of "999\r\n" plus 8 << 20 bytes of filler.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                                  + (announceLength ? "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n"
                                                    : QByteArray())
                                  + "\r\n" + m_body);
                    // disconnectFromHost waits until the written bytes have been sent before
                    // closing the connection.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/Mervalo_update/version.txt").arg(serverPort()); }

private:
    QByteArray m_body;
};

// Runs one check in the about box and waits for its report.
QList<MessageBox::Shown> runCheck(CAboutDlg& dialog)
{
    // Clears earlier messages so the returned list holds only what this one check showed.
    MessageBox::takeShown();
    // Made before the click so a finished signal emitted during the click is still counted.
    QSignalSpy done(dialog.m_check, &UpdateCheck::finished);
    QTest::mouseClick(dialog.m_updateButton, Qt::LeftButton);
    // Runs the event loop for up to 10 s; a timeout only warns, and the caller's comparisons on
    // the returned list then fail.
    if (!done.wait(10000)) {
        qWarning("the check did not finish");
    }
    return MessageBox::takeShown();
}
} // namespace

class TestAbout : public QObject
{
    Q_OBJECT
private slots:
    void aboutBox();
    void animationTexts();
    void versionNotNewer_data();
    void versionNotNewer();
    void newerVersion_data();
    void newerVersion();
    void noServer();
    void tooLargeAnswer_data();
    void tooLargeAnswer();
    void linkOnWhite();
    void helpPages();
};

void TestAbout::aboutBox()
{
    LedgerFixture fixture;
    CAboutDlg dialog;
    QCOMPARE(dialog.windowTitle(), QString("关于Korvane店铺帐本"));
    QCOMPARE(dialog.m_link->text(), CAboutDlg::vendorAddress());
    QCOMPARE(dialog.m_link->GetURL(), CAboutDlg::vendorAddress());
    QCOMPARE(dialog.m_link->underline(), int(CHyperLink::UnderlineAlways));
    QVERIFY(dialog.m_statusLabel->isHidden());
    QCOMPARE(dialog.m_okButton->text(), QString("确定(&O)"));
    QCOMPARE(dialog.m_updateButton->text(), QString("在线升级(&U)"));
    QVERIFY(!dialog.findChildren<QLabel*>().isEmpty());
    bool productShown = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        productShown = productShown || label->text() == "Korvane店铺帐本 3.0.0 正式版";
    }
    QVERIFY(productShown);
}

void TestAbout::animationTexts()
{
    QCOMPARE(CAboutDlg::statusText(1), QString("正在连接网络，检测新版本 ·"));
    QCOMPARE(CAboutDlg::statusText(2), QString("正在连接网络，检测新版本 · ·"));
    QCOMPARE(CAboutDlg::statusText(3), QString("正在连接网络，检测新版本 · · ·"));
    LedgerFixture fixture;
    CAboutDlg dialog;
    dialog.show();
    dialog.m_statusLabel->show();
    // Tick n must show statusText(n); the fourth tick is checked against statusText(4), whose text
    // the three literal comparisons above do not fix.
    for (int tick = 1; tick <= 4; ++tick) {
        dialog.OnTimer();
        QCOMPARE(dialog.m_statusLabel->text(), CAboutDlg::statusText(tick));
    }
    // Once the check is done the line goes at the next tick.
    dialog.m_bDone = true;
    dialog.OnTimer();
    QVERIFY(dialog.m_statusLabel->isHidden());
    // OnTimer hides the line and clears m_bDone, leaving the dialog ready for another check.
    QVERIFY(!dialog.m_bDone);
}

void TestAbout::versionNotNewer_data()
{
    QTest::addColumn<QByteArray>("body");
    // Covers a version with CRLF, one without any line end, and a body whose first line is no
    // number; each must give the up-to-date message.
    QTest::newRow("300") << QByteArray("300\r\n");
    QTest::newRow("250") << QByteArray("250");
    QTest::newRow("no number: version 0") << QByteArray("latest\n301\n");
}

void TestAbout::versionNotNewer()
{
    QFETCH(QByteArray, body);
    LedgerFixture fixture;
    VersionServer server(body);
    qputenv("KORVANE_UPDATE_URL", server.url().toUtf8());
    CAboutDlg dialog;
    dialog.show();
    const auto shown = runCheck(dialog);
    qunsetenv("KORVANE_UPDATE_URL");
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("此版本为最新版本"));
    QCOMPARE(shown.first().icon, MessageBox::Information);
    // When nothing newer is found the downloaded version file is not kept; newerVersion checks the
    // opposite.
    QVERIFY(!QFile::exists("version.txt"));
    QVERIFY(dialog.m_bDone);
    // The report does not hide the status line; it stays until the next tick, as the two lines
    // below show.
    QVERIFY(dialog.m_statusLabel->isVisible());
    dialog.OnTimer();
    QVERIFY(dialog.m_statusLabel->isHidden());
    QVERIFY(dialog.m_updateButton->isEnabled());
}

void TestAbout::newerVersion_data()
{
    QTest::addColumn<bool>("updaterInstalled");
    QTest::newRow("updater installed") << true;
    QTest::newRow("no updater") << false;
}

void TestAbout::newerVersion()
{
    QFETCH(bool, updaterInstalled);
    LedgerFixture fixture;
    VersionServer server("301\r\n");
    qputenv("KORVANE_UPDATE_URL", server.url().toUtf8());
    const QString updater = fixture.file("korvane-updater");
    const QString started = fixture.file("updater-started");
    // The updater is a shell script that only touches a marker file, so its start can be observed;
    // it needs the owner's execute bit to run.
    if (updaterInstalled) {
        QFile script(updater);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(started).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Set in both rows, so in the "no updater" row the dialog is given a path where no file
    // exists.
    qputenv("KORVANE_UPDATER", updater.toUtf8());
    CAboutDlg dialog;
    bool quit = false;
    // Replaces the real quit so the test process keeps running; the flag records that the dialog
    // asked to quit.
    dialog.m_quitApplication = [&quit] { quit = true; };
    dialog.show();
    const auto shown = runCheck(dialog);
    qunsetenv("KORVANE_UPDATE_URL");
    qunsetenv("KORVANE_UPDATER");
    QVERIFY(QFile::exists("version.txt")); // kept for the updater
    if (updaterInstalled) {
        QVERIFY(shown.isEmpty());
        // QTRY_VERIFY keeps the event loop running and polls, since the script runs in a separate
        // process.
        QTRY_VERIFY(QFile::exists(started));
        QTRY_VERIFY(quit);
        // After asking to quit, the next tick closes the dialog.
        dialog.OnTimer();
        QVERIFY(!dialog.isVisible());
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, "发现新版本（301），请到 " + CAboutDlg::vendorAddress() + " 下载安装。");
        // Gives a delayed quit 600 ms to happen; none may come when no updater is found.
        QTest::qWait(600);
        QVERIFY(!quit);
        QVERIFY(dialog.isVisible());
    }
}

void TestAbout::noServer()
{
    LedgerFixture fixture;
    // Binding and then closing a server yields a loopback port with nothing listening, so the
    // connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close(); // nobody listens there any more
    qputenv("KORVANE_UPDATE_URL", QStringLiteral("http://127.0.0.1:%1/Mervalo_update/version.txt").arg(port).toUtf8());
    CAboutDlg dialog;
    dialog.show();
    const auto shown = runCheck(dialog);
    qunsetenv("KORVANE_UPDATE_URL");
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("网络连接不通"));
    QCOMPARE(shown.first().icon, MessageBox::Warning);
    dialog.OnTimer();
    QVERIFY(dialog.m_statusLabel->isHidden());
    QVERIFY(!QFile::exists("version.txt"));
}

void TestAbout::tooLargeAnswer_data()
{
    QTest::addColumn<bool>("announceLength");
    QTest::newRow("length announced") << true;
    QTest::newRow("length not announced") << false;
}

// An answer longer than a version file can be is no version: nothing is written, the user is told.
void TestAbout::tooLargeAnswer()
{
    QFETCH(bool, announceLength);
    LedgerFixture fixture;
    // 8 << 20 bytes of filler follow a valid-looking version line, far past the 4096-byte limit
    // named in the expected message.
    VersionServer server("999\r\n" + QByteArray(8 << 20, 'x'), announceLength);
    qputenv("KORVANE_UPDATE_URL", server.url().toUtf8());
    CAboutDlg dialog;
    dialog.show();
    const auto shown = runCheck(dialog);
    qunsetenv("KORVANE_UPDATE_URL");
    QCOMPARE(shown.size(), 1);
    QCOMPARE(
        shown.first().text,
        QString(
            "升级服务器返回的版本文件太大（超过 4096 字节），不是有效的版本文件，版本检测没有完成。\n请稍后再试。"));
    QCOMPARE(shown.first().icon, MessageBox::Warning);
    QVERIFY(!QFile::exists("version.txt"));
    // The refused answer leaves the button enabled, and the same dialog is checked again below.
    QVERIFY(dialog.m_updateButton->isEnabled());
    // A file of the largest size a version file may have is still read.
    VersionServer fits("250" + QByteArray(UpdateCheck::MaxFileBytes - 3, ' '), announceLength);
    qputenv("KORVANE_UPDATE_URL", fits.url().toUtf8());
    const auto again = runCheck(dialog);
    qunsetenv("KORVANE_UPDATE_URL");
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.first().text, QString("此版本为最新版本"));
}

// The link stands on the about box's white like every text there.
void TestAbout::linkOnWhite()
{
    LedgerFixture fixture;
    CAboutDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // grab() renders the link widget alone; the pixel at (1, 1) lies in its background and must be
    // white.
    const QImage image = dialog.m_link->grab().toImage();
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::white));
}

void TestAbout::helpPages()
{
    LedgerFixture fixture;
    CHelpWindow help;
    // One contents entry per page name, in a list the loop below walks in full.
    QCOMPARE(help.m_contents->count(), CHelpWindow::pageNames().size());
    for (const QString& name : CHelpWindow::pageNames()) {
        // Each page must exist as a compiled-in resource and show non-empty text once opened.
        QFile page(":/help/" + name + ".html");
        QVERIFY2(page.exists(), qPrintable(name));
        help.ShowPage(name);
        QCOMPARE(help.currentPage(), name);
        QVERIFY(!help.m_browser->toPlainText().trimmed().isEmpty());
    }
    QCOMPARE(CHelpWindow::pageForModule(ModuleStock), QString("stock"));
    // Without a module on screen the help opens at the login page.
    QCOMPARE(CHelpWindow::pageForModule(ModuleNone), QString("login"));
    // F1 in the main window opens the page of the module on screen; the menu bar ends with the address.
    CLedgerDlg window;
    window.show();
    // F1 reaches the window only once it is active, hence the wait before the key click.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The page chosen by F1 follows the module stored in AppState, so it is set before the key
    // press.
    AppState::instance().m_nModule = ModuleSales;
    QTest::keyClick(&window, Qt::Key_F1);
    QVERIFY(window.m_helpWindow && window.m_helpWindow->isVisible());
    QCOMPARE(window.m_helpWindow->currentPage(), QString("sales"));
    const QList<QAction*> items = window.menuBar()->actions();
    QCOMPARE(items.last()->text(), CAboutDlg::vendorAddress());
    // The last menu bar entry only shows text: it is disabled.
    QVERIFY(!items.last()->isEnabled());
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
