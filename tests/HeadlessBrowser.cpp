/*
 * Drives a headless Chromium for tests through its DevTools protocol. `start` launches the browser
 * in a process group of its own and reads the DevTools port from its stderr. It then finds the
 * page's WebSocket address in `/json/list` and connects. Incoming messages are split: those with
 * an `id` are replies, stored by id for `call` to pick up, and the rest are events kept for
 * `waitForLoad`. `open` and `evaluateAndWait` clear the events, act, and then wait for
 * `Page.loadEventFired`. No other method may be used until `start` has succeeded, since `m_socket`
 * is null before that.
 */
#include "HeadlessBrowser.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <unistd.h>

namespace
{
// Lets the event loop run until `done` or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        // Each round lets Qt deliver socket and process signals for up to 10 ms. `done` is checked
        // before the deadline, so a result that arrives late still counts.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// GET of a DevTools HTTP endpoint (the page list).
QByteArray httpGet(int port, const QByteArray& path)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(5000)) {
        return {};
    }
    // The page addresses it lists are built from the Host header: it names the port.
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                 + "\r\nConnection: close\r\n\r\n");
    QByteArray bytes;
    // With "Connection: close" the endpoint ends the stream. Reading also stops after 5 s with no
    // data.
    while (socket.waitForReadyRead(5000)) {
        bytes += socket.readAll();
    }
    return bytes.mid(bytes.indexOf("\r\n\r\n") + 4);
}
} // namespace

HeadlessBrowser::~HeadlessBrowser()
{
    if (m_socket) {
        m_socket->close();
    }
    if (m_process.state() != QProcess::NotRunning) {
        // The browser and its helper processes, which share its process group.
        ::kill(-pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
        QThread::msleep(200);
    }
    // Chromium leaves read-only files in its profile: they are made writable so that it can go.
    QDirIterator files(
        m_profile.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Adds write and execute permission for the owner on every entry, directories included, so
        // their contents can be removed.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

bool HeadlessBrowser::start(QString* error)
{
    m_process.setProgram(QStringLiteral("chromium"));
    m_process.setArguments({QStringLiteral("--headless"),
                            QStringLiteral("--no-sandbox"), // the tests may run as root
                            QStringLiteral("--disable-gpu"),
                            QStringLiteral("--no-first-run"),
                            QStringLiteral("--disable-extensions"),
                            QStringLiteral("--remote-debugging-port=0"),
                            QStringLiteral("--remote-allow-origins=*"), // QWebSocket sends an Origin
                            QStringLiteral("--window-size=420,900"), // a phone's width
                            QStringLiteral("--user-data-dir=") + m_profile.path(),
                            QStringLiteral("about:blank")});
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Runs in the child before exec and makes the browser the leader of a new group. The kill in
    // the destructor then reaches its helpers but not the test's own process group.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("chromium does not start: ") + m_process.errorString();
        return false;
    }
    QByteArray output;
    // Port 0 lets Chromium pick a free port, which it only reports on stderr. Output is gathered
    // across rounds because the line can arrive in pieces.
    static const QRegularExpression listening(QStringLiteral("DevTools listening on ws://127.0.0.1:(\\d+)/"));
    QRegularExpressionMatch match;
    if (!waitUntil(
            [&] {
                output += m_process.readAllStandardError();
                match = listening.match(QString::fromUtf8(output));
                return match.hasMatch();
            },
            30000)) {
        *error = QStringLiteral("chromium gives no DevTools address: ") + QString::fromUtf8(output.right(500));
        return false;
    }
    const int port = match.captured(1).toInt();
    QString pageUrl;
    // The page list may still be empty just after startup, so it is fetched again for up to 10 s.
    // If several page targets are listed, the last one wins.
    waitUntil(
        [&] {
            const QJsonArray targets = QJsonDocument::fromJson(httpGet(port, "/json/list")).array();
            for (const QJsonValue& target : targets) {
                if (target.toObject().value(QStringLiteral("type")).toString() == QLatin1String("page")) {
                    pageUrl = target.toObject().value(QStringLiteral("webSocketDebuggerUrl")).toString();
                }
            }
            return !pageUrl.isEmpty();
        },
        10000);
    if (pageUrl.isEmpty()) {
        *error = QStringLiteral("chromium lists no page");
        return false;
    }
    m_socket = std::make_unique<QWebSocket>();
    // 64 << 20 = 67,108,864 bytes per incoming message.
    m_socket->setMaxAllowedIncomingMessageSize(64 << 20);
    QObject::connect(m_socket.get(), &QWebSocket::textMessageReceived, [this](const QString& message) {
        const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
        if (object.contains(QStringLiteral("id"))) {
            m_replies.insert(object.value(QStringLiteral("id")).toInt(), object);
        } else {
            m_events.append(object);
        }
    });
    m_socket->open(QUrl(pageUrl));
    if (!waitUntil([&] { return m_socket->state() == QAbstractSocket::ConnectedState; }, 10000)) {
        *error = QStringLiteral("no DevTools connection to %1: %2").arg(pageUrl, m_socket->errorString());
        return false;
    }
    // Without Page.enable the browser sends no Page.loadEventFired events, and `waitForLoad` would
    // always time out.
    call(QStringLiteral("Page.enable"), {});
    call(QStringLiteral("Runtime.enable"), {});
    return true;
}

QJsonObject HeadlessBrowser::call(const QString& method, const QJsonObject& params, int timeoutMs)
{
    // Each request gets a new id, so a late reply can never be taken as the answer to another
    // call.
    const int id = m_nextId++;
    const QJsonObject request{
        {QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    waitUntil([&] { return m_replies.contains(id); }, timeoutMs);
    // On timeout, `take` gives an empty object, so the caller sees an empty result rather than an
    // error.
    return m_replies.take(id).value(QStringLiteral("result")).toObject();
}

bool HeadlessBrowser::waitForLoad(int timeoutMs)
{
    return waitUntil(
        [&] {
            for (const QJsonObject& event : std::as_const(m_events)) {
                if (event.value(QStringLiteral("method")).toString() == QLatin1String("Page.loadEventFired")) {
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

bool HeadlessBrowser::open(const QString& url, int timeoutMs)
{
    // The events are cleared before navigating. The load event can arrive while `call` is still
    // waiting for its reply, and clearing afterwards could throw it away.
    m_events.clear();
    call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}});
    return waitForLoad(timeoutMs);
}

QVariant HeadlessBrowser::evaluate(const QString& script)
{
    const QJsonObject result = call(QStringLiteral("Runtime.evaluate"),
                                    {{QStringLiteral("expression"), script}, {QStringLiteral("returnByValue"), true}});
    return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toVariant();
}

bool HeadlessBrowser::evaluateAndWait(const QString& script, int timeoutMs)
{
    // Meant for scripts that cause a page load, such as submitting a form. A script that loads
    // nothing makes this return false after `timeoutMs`.
    m_events.clear();
    evaluate(script);
    return waitForLoad(timeoutMs);
}
