/*
 * Serves a read-only browser view of one book over HTTP, or HTTPS when a certificate is set, using
 * cpp-httplib on its own thread pool. Request threads check the session cookie, then run every
 * book read on the Qt main thread through onMain's blocking queued call and render the result with
 * ShopFigures and WebPages. Book changes raise m_version under m_changesMutex and wake the /events
 * streams, which tell open pages to reload. start must succeed before anything is served. stop,
 * also run by the destructor, wakes the streams, stops the server and joins its thread while
 * keeping the main event loop turning.
 */
#include "web/WebServer.h"

#include "config/Numbers.h"
#include "config/OptionsFile.h"
#include "db/BookChanges.h"
#include "db/BookDatabase.h"
#include "db/BookPaths.h"
#include "db/ServerBook.h"
#include "state/AppState.h"
#include "state/Clock.h"
#include "users/PasswordCheck.h"
#include "web/WebPages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <httplib.h>
#include <sys/socket.h>

namespace
{
const char* const SessionCookie = "kv_session";
const char* const Html = "text/html; charset=utf-8";
constexpr int RecordsPerPage = 50;
constexpr int MaxStreams = 64; // open pages that follow the book; more are told to reload by hand
constexpr size_t MaxBody = 16 * 1024; // a login form is small

QString text(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The cookie's value in the request's Cookie header, or empty.
QString cookieOf(const httplib::Request& request, const char* name)
{
    // Pairs are split on ';' and trimmed, and the first pair with a matching name wins. For
    // example, "a=1; kv_session=xyz" gives xyz. equals > 0 skips pairs that have no name.
    const QString header = text(request.get_header_value("Cookie"));
    for (const QString& part : header.split(QLatin1Char(';'))) {
        const QString pair = part.trimmed();
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals > 0 && pair.left(equals) == QLatin1String(name)) {
            return pair.mid(equals + 1);
        }
    }
    return QString();
}

void redirect(httplib::Response& response, const char* to)
{
    // 303 makes the browser follow with a GET, so after a login or logout POST a reload does not
    // send the form again.
    response.status = 303;
    response.set_header("Location", to);
}

int intParameter(const httplib::Request& request, const char* name, int fallback, int low, int high)
{
    if (!request.has_param(name)) {
        return fallback;
    }
    bool ok = false;
    const int value = text(request.get_param_value(name)).toInt(&ok);
    // A missing, non-numeric or out-of-range value gives the fallback. For example, page=abc gives
    // -1.
    return ok && value >= low && value <= high ? value : fallback;
}
} // namespace

WebServer::WebServer(const WebSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{
}

WebServer::~WebServer()
{
    // stop does nothing when the server thread was never started.
    stop();
}

bool WebServer::start(QString* error)
{
    // A non-empty certificate file selects HTTPS, and its key is read from keyFile.
    m_https = !m_settings.certFile.isEmpty();
    if (m_https) {
        m_server = std::make_unique<httplib::SSLServer>(m_settings.certFile.toLocal8Bit().constData(),
                                                        m_settings.keyFile.toLocal8Bit().constData());
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    // is_valid is false when the SSL server could not set itself up with the given certificate and
    // key.
    if (!m_server->is_valid()) {
        *error = QStringLiteral("无法使用证书“%1”和私钥“%2”。").arg(m_settings.certFile, m_settings.keyFile);
        return false;
    }
    // Pages that follow the book hold a thread each while they are open.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(MaxStreams + 16); };
    // Five-second read and write timeouts keep a stalled client from holding a pool thread
    // indefinitely.
    m_server->set_read_timeout(5, 0);
    m_server->set_write_timeout(5, 0);
    m_server->set_keep_alive_timeout(2);
    m_server->set_payload_max_length(MaxBody);
    // Routes are installed before binding, so no request can arrive at a server without handlers.
    route();
    // The library listens with a queue of five waiting connections: fifty phones reloading at once would
    // overflow it, and each connection dropped waits a second or more for its retry. The socket it binds
    // is noted here and given the system's full queue once bound.
    int listening = -1;
    // listening is captured by reference and is used only during the bind calls below, while this
    // frame is alive.
    m_server->set_socket_options([&listening](socket_t socket) {
        httplib::default_socket_options(socket);
        listening = socket;
    });
    const std::string host = m_settings.host.toStdString();
    if (m_settings.port == 0) {
        // Port 0 lets the system choose a free port. bind_to_any_port returns the chosen port, or
        // a negative value on failure.
        m_port = m_server->bind_to_any_port(host);
    } else {
        m_port = m_server->bind_to_port(host, m_settings.port) ? m_settings.port : -1;
    }
    if (m_port > 0 && listening >= 0) {
        ::listen(listening, SOMAXCONN);
    }
    if (m_port <= 0) {
        *error = QStringLiteral("无法在 %1:%2 上监听（地址不对，或端口已被占用）。")
                     .arg(m_settings.host)
                     .arg(m_settings.port);
        return false;
    }
    // m_live and m_guarded are read once here and hold for the server's lifetime.
    m_live = ServerBook::exists(m_settings.bookName);
    m_guarded = ServerBook::usesUserLogins(m_settings.bookName);
    if (m_live) {
        // The listener has this object as its parent, so it is deleted along with the server.
        m_listener = new BookChangeListener(m_settings.bookName, this);
        connect(m_listener, &BookChangeListener::changed, this, &WebServer::bookChanged);
    }
    // The socket is already bound, so the thread only runs the accept loop.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return true;
}

void WebServer::stop()
{
    // The thread is not joinable when start failed or stop already ran, so a second stop from the
    // destructor returns here.
    if (!m_thread.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(m_changesMutex);
        // m_stopping is set under the mutex, so a stream's wait predicate cannot miss it between
        // checking and sleeping.
        m_stopping = true;
    }
    m_changesSignal.notify_all();
    // The server's threads may be waiting for this thread: it keeps answering them until they are done.
    std::atomic<bool> done{false};
    // Request threads may be blocked in onMain waiting for this thread. Stopping and joining on a
    // helper thread while this thread keeps processing events lets them finish. Joining here
    // directly could wait on them indefinitely.
    std::thread stopper([this, &done] {
        m_server->stop();
        m_thread.join();
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stopper.join();
}

void WebServer::onMain(const std::function<void()>& work)
{
    // BlockingQueuedConnection runs work on this object's thread and waits for it to finish, so it
    // must be called from a request thread only. Called on the main thread itself it would
    // deadlock.
    QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void WebServer::readAs(const WebSessions::Session& session, const std::function<void()>& work)
{
    // Capturing work and session by reference is fine here, because the call blocks until the
    // lambda has run.
    onMain([&] {
        // On a guarded book each user reads through his own login: the server gives him what it gives
        // him in the program.
        if (m_guarded && ServerBook::loggedInUser(m_settings.bookName) != session.user) {
            LogInToServerBook(m_settings.bookName, session.user, session.secret);
        }
        work();
    });
}

void WebServer::bookChanged(const BookChange&)
{
    {
        const std::lock_guard<std::mutex> lock(m_changesMutex);
        // Each change bumps the counter once. A stream compares it with the last value it sent.
        ++m_version;
    }
    m_changesSignal.notify_all();
}

bool WebServer::session(const httplib::Request& request, httplib::Response& response, WebSessions::Session* found)
{
    // A missing or unknown cookie sends the browser to the login page.
    if (m_sessions.find(cookieOf(request, SessionCookie), found)) {
        return true;
    }
    redirect(response, "/login");
    return false;
}

void WebServer::servePage(const httplib::Request& request,
                          httplib::Response& response,
                          const std::function<QByteArray(const Page& page, QString* error)>& render)
{
    WebSessions::Session session;
    // this-> is needed because the local session hides the member function.
    if (!this->session(request, response, &session)) {
        return;
    }
    QByteArray html;
    readAs(session, [&] {
        BookConnection db;
        // Each page opens its own connection, and a failure to open is shown as a page of its own.
        QString error = db.open(m_settings.bookName) ? QString() : db.lastError();
        if (error.isEmpty()) {
            const Page page{db.database(),
                            {m_settings.bookName, session.user, session.role, m_live},
                            session.role != Role::Salesperson};
            html = render(page, &error);
        }
        // An open error or a render error replaces the whole page with a message page, so partly
        // rendered output is discarded.
        if (!error.isEmpty()) {
            html = WebPages::message(QStringLiteral("无法读取帐本"), error);
        }
    });
    response.set_content(html.toStdString(), Html);
}

ShopFigures::Day WebServer::today(const QSqlDatabase& db, bool withMoney, QString* error)
{
    // The figures are read again when the book may have changed: another till's change announced (a server
    // book), the book file written (its time and size), a new minute (today's date and the page's clock),
    // or a minute since the last read (an announcement may have been missed).
    CachedDay& cached = m_days[withMoney ? 1 : 0];
    QString stamp;
    {
        const std::lock_guard<std::mutex> lock(m_changesMutex);
        stamp = QString::number(m_version);
    }
    const QDateTime now = Clock::now();
    if (!m_live) {
        const QFileInfo file(BookPaths::absoluteBookFile(m_settings.bookName));
        // For a file book, the file's modification time and size stand in for change
        // announcements.
        stamp += QStringLiteral("|%1|%2").arg(file.lastModified().toMSecsSinceEpoch()).arg(file.size());
    }
    // The minute in the stamp makes the cache expire at each new minute. For example, 10:05 and
    // 10:06 give different stamps.
    stamp += now.toString(QStringLiteral("|yyyyMMddHHmm"));
    const qint64 read = QDateTime::currentMSecsSinceEpoch();
    // A hit needs the same stamp and a read less than 60 s old. The second test catches a missed
    // announcement.
    if (cached.valid && cached.stamp == stamp && read - cached.readAt < 60000) {
        return cached.day;
    }
    ShopFigures::Day day;
    *error = ShopFigures::readDay(db, now, withMoney, &day);
    // A failed read is not cached, so the next request tries again. The partial day is still
    // returned alongside the error.
    if (error->isEmpty()) {
        cached = {day, stamp, read, true};
    }
    return day;
}

void WebServer::login(const httplib::Request& request, httplib::Response& response)
{
    const QString client = text(request.remote_addr);
    // The user name is trimmed and capped at 100 characters, and the password at 1000, before any
    // check.
    const QString user = text(request.get_param_value("user")).trimmed().left(100);
    const QString password = text(request.get_param_value("password")).left(1000);
    // A positive wait refuses the attempt without checking the password and tells the browser how
    // many seconds to wait.
    const int wait = m_sessions.waitBeforeLogin(client, user);
    if (wait > 0) {
        response.status = 429;
        response.set_header("Retry-After", std::to_string(wait));
        response.set_content(
            WebPages::login(m_settings.bookName, QStringLiteral("登录失败次数太多，请 %1 秒后再试。").arg(wait))
                .toStdString(),
            Html);
        return;
    }
    PasswordCheck::Result result = PasswordCheck::Result::Wrong;
    QString role;
    QString error;
    // The password check touches the book, so it runs on the main thread like every other read.
    onMain([&] { result = PasswordCheck::check(m_settings.bookName, user, password, &role, &error); });
    if (result == PasswordCheck::Result::Failed) {
        response.status = 503;
        response.set_content(WebPages::login(m_settings.bookName, error).toStdString(), Html);
        return;
    }
    // An empty user name counts as a failure even if the check said Right.
    if (result == PasswordCheck::Result::Wrong || user.isEmpty()) {
        m_sessions.loginFailed(client, user);
        response.status = 401;
        response.set_content(WebPages::login(m_settings.bookName, QStringLiteral("用户名或密码错误!")).toStdString(),
                             Html);
        return;
    }
    m_sessions.loginSucceeded(client, user);
    // The password is kept in the session only for a guarded book, where readAs logs in with it
    // again.
    const QString token = m_sessions.open(user, role, m_guarded ? password : QString());
    std::string cookie = std::string(SessionCookie) + "=" + token.toStdString()
                         + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" + std::to_string(m_settings.maxHours * 3600);
    if (m_https) {
        cookie += "; Secure";
    }
    response.set_header("Set-Cookie", cookie);
    redirect(response, "/today");
}

void WebServer::events(const httplib::Request&, httplib::Response& response)
{
    // A 204 answer makes the browser's EventSource give up rather than reconnect, so the page
    // simply stops following.
    if (!m_live || m_streams >= MaxStreams) {
        response.status = 204; // nothing to follow: the page stays as it is
        return;
    }
    ++m_streams;
    quint64 seen = 0;
    {
        const std::lock_guard<std::mutex> lock(m_changesMutex);
        // Starting from the current version means only changes made after the page opened trigger
        // a reload.
        seen = m_version;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, seen](size_t, httplib::DataSink& sink) mutable {
            std::unique_lock<std::mutex> lock(m_changesMutex);
            // The predicate covers spurious wakeups. After 15 s with no change, a keep-alive
            // comment is sent instead.
            m_changesSignal.wait_for(lock, std::chrono::seconds(15), [&] { return m_stopping || m_version != seen; });
            if (m_stopping) {
                // Returning false ends the stream, which lets stop's join complete.
                return false;
            }
            std::string message;
            if (m_version != seen) {
                seen = m_version;
                message = "event: change\ndata: " + std::to_string(seen) + "\n\n";
            } else {
                message = ": keep-alive\n\n";
            }
            // The mutex is released before writing, so a slow client cannot block bookChanged or
            // the other streams.
            lock.unlock();
            return sink.write(message.data(), message.size());
        },
        [this](bool) { --m_streams; });
}

void WebServer::route()
{
    httplib::Server& server = *m_server;
    // Every response gets these headers. The Content-Security-Policy allows only the program's own
    // files, which is why the style and script are served at their own paths.
    server.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("X-Frame-Options", "DENY");
        response.set_header("Referrer-Policy", "no-referrer");
        response.set_header("Content-Security-Policy",
                            "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'; "
                            "form-action 'self'; frame-ancestors 'none'");
        // A handler that set its own Cache-Control keeps it.
        if (!response.has_header("Cache-Control")) {
            response.set_header("Cache-Control", "no-store");
        }
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // Responses that already carry a body, such as the refused logins with 401, 429 or 503,
        // keep their own page.
        if (!response.body.empty()) {
            return; // a page of its own (a refused login)
        }
        // The title is the bare status number, e.g. 404.
        const QString title = QStringLiteral("%1").arg(response.status);
        const QString what = response.status == 404 ? QStringLiteral("没有这个页面。")
                                                    : QStringLiteral("请求无法处理（%1）。").arg(response.status);
        response.set_content(WebPages::message(title, what).toStdString(), Html);
    });
    server.Get("/style.css", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(WebPages::styleSheet().toStdString(), "text/css; charset=utf-8");
    });
    server.Get("/app.js", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(WebPages::script().toStdString(), "text/javascript; charset=utf-8");
    });
    server.Get("/", [](const httplib::Request&, httplib::Response& response) { redirect(response, "/today"); });
    server.Get("/login", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(WebPages::login(m_settings.bookName, QString()).toStdString(), Html);
    });
    server.Post("/login",
                [this](const httplib::Request& request, httplib::Response& response) { login(request, response); });
    server.Post("/logout", [this](const httplib::Request& request, httplib::Response& response) {
        // The session is closed on the server, and the cookie is expired with Max-Age=0.
        m_sessions.close(cookieOf(request, SessionCookie));
        response.set_header("Set-Cookie",
                            std::string(SessionCookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
        redirect(response, "/login");
    });
    server.Get("/today", [this](const httplib::Request& request, httplib::Response& response) {
        servePage(request, response, [this](const Page& page, QString* error) {
            const ShopFigures::Day day = today(page.db, page.withMoney, error);
            return WebPages::day(page.frame, day, Clock::now());
        });
    });
    server.Get("/stock", [this](const httplib::Request& request, httplib::Response& response) {
        servePage(request, response, [](const Page& page, QString* error) {
            const Options options = OptionsFile::read();
            QList<ShopFigures::StockRow> rows;
            *error = ShopFigures::readStock(
                page.db, page.withMoney, options.stockAlarm, leadingInteger(options.alarmLevel), &rows);
            return WebPages::stock(page.frame, rows, page.withMoney, options.stockAlarm);
        });
    });
    server.Get("/records", [this](const httplib::Request& request, httplib::Response& response) {
        // Any kind other than sales asks for purchases. The page still shows sales to a
        // salesperson.
        const bool wantsSales = request.get_param_value("kind") == "sales";
        // The range is accepted only from RangeToday to RangeAll, and anything else falls back to
        // today.
        const int range = intParameter(request, "range", RangeToday, RangeToday, RangeAll);
        // The default of -1 lets readRecords show the last page.
        const int number = intParameter(request, "page", -1, 0, 1 << 30);
        // [=] copies the parsed parameters into the renderer, which runs later on the main thread.
        servePage(request, response, [=](const Page& page, QString* error) {
            // A salesperson's records are the sales.
            const bool purchases = page.withMoney && !wantsSales;
            ShopFigures::RecordPage records;
            *error
                = ShopFigures::readRecords(page.db, purchases, range, Clock::now(), number, RecordsPerPage, &records);
            return WebPages::records(page.frame, purchases, page.withMoney, range, records);
        });
    });
    server.Get("/charts", [this](const httplib::Request& request, httplib::Response& response) {
        servePage(request, response, [](const Page& page, QString* error) {
            const QDate today = Clock::now().date();
            // This is the first day of the month 11 months back, so the chart covers 12 months
            // including the current one. A day in March starts the chart at April 1 of the year
            // before.
            const QDate yearAgo = QDate(today.year(), today.month(), 1).addMonths(-11);
            ChartData::Series months;
            ChartData::Series days;
            if (ChartData::build(page.db, ChartData::Month, yearAgo, today, &months, error)) {
                // The day series is built only when the months succeeded, so error holds the first
                // failure.
                ChartData::build(page.db, ChartData::Day, today, today, &days, error);
            }
            return WebPages::charts(page.frame, months, days);
        });
    });
    server.Get("/events", [this](const httplib::Request& request, httplib::Response& response) {
        WebSessions::Session session;
        // The event stream needs a valid session too, and without one it gets the redirect to
        // login.
        if (!this->session(request, response, &session)) {
            return;
        }
        events(request, response);
    });
}
