// The browser view (korvane-web) over real HTTP: its pages, who may see what, and how it stands up to bad
// requests. The server runs in the test program; every request is made from a thread of its own while
// this thread answers the server's reads of the book, as the program's main loop does.
#include "HeadlessBrowser.h"
#include "LedgerFixture.h"
#include "WebClient.h"

#include "db/BookDatabase.h"
#include "mainwnd/CLedgerDlg.h"
#include "state/AppState.h"
#include "state/Clock.h"
#include "web/WebServer.h"
#include "web/WebSessions.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <future>
#include <httplib.h>
#include <thread>

namespace
{
// The text of the element with `id` in a page.
QString byId(const QString& html, const QString& id)
{
    const QRegularExpression element(QStringLiteral("id=\"%1\">([^<]*)<").arg(id));
    return element.match(html).captured(1);
}

// A shop with a day of business on the test's engine and its browser view.
struct Shop {
    Shop()
    {
        Clock::setNowForTesting(QDateTime(QDate(2026, 3, 15), QTime(14, 30)));
        fixture.addUser("clerk", "普通用户", "secret");
        fixture.addUser("seller", "销售员", "sale");
        fixture.addRecord(true, "2026-03-01 09:00:00", "可乐", 100, 150, "已付", "1.5");
        fixture.addRecord(true, "2026-03-02 09:00:00", "米<b>", 2, 10, "未付", "5");
        fixture.addRecord(false, "2026-03-15 10:00:00", "可乐", 10, 30, "已付", "3");
        fixture.addRecord(false, "2026-03-15 11:00:00", "可乐", 5, 15, "未付", "3");
        fixture.addRecord(false, "2026-03-15 12:00:00", "可乐", -2, -6, "已付", "3");
        fixture.addRecord(false, "2026-03-03 12:00:00", "米<b>", 1, 8, "已付", "8");
        fixture.writeSetIni({"0", "admin", "5", "1", "50", "0"}); // the stock alarm below 50
        AppState::instance().m_strBookName = "mervalo";
        if (RegisterBookDataSource("mervalo", true) != DataSourceResult::Registered) {
            qFatal("the book is not there");
        }
        settings.bookName = "mervalo";
        settings.port = 0;
        server = std::make_unique<WebServer>(settings);
        QString error;
        if (!server->start(&error)) {
            qFatal("%s", qPrintable(error));
        }
    }
    ~Shop()
    {
        server.reset();
        UnregisterBookDataSource("mervalo");
    }
    Browser browser() { return Browser(server->port()); }
    Browser loggedIn(const QString& user, const QString& password)
    {
        Browser b = browser();
        const Reply r = b.logIn(user, password);
        if (r.status != 303) {
            qFatal("login of %s: %d", qPrintable(user), r.status);
        }
        return b;
    }

    // Serves the book again with other settings (HTTPS, say).
    void restart(const WebSettings& with)
    {
        server.reset();
        settings = with;
        server = std::make_unique<WebServer>(settings);
        QString error;
        if (!server->start(&error)) {
            qFatal("%s", qPrintable(error));
        }
    }

    LedgerFixture fixture;
    WebSettings settings;
    std::unique_ptr<WebServer> server;
};
} // namespace

class TestWeb : public QObject
{
    Q_OBJECT
private slots:
    void pagesWaitForALogin_data();
    void pagesWaitForALogin();
    void loginCookieAndLogout();
    void failedLoginsPause();
    void sessionsExpire();
    void todayShowsTheBooksFigures();
    void rolesSeeWhatTheProgramShows_data();
    void rolesSeeWhatTheProgramShows();
    void stockAlarmRowsFirst();
    void recordPagesAndOddQueries();
    void hostileRequestsCostNothing_data();
    void hostileRequestsCostNothing();
    void slowClientsAreCut();
    void pagesFollowAnotherTill();
    void aRealBrowserShowsTheDay();
    void httpsWithTheOwnersCertificate();
    void nothingIsWritten();
    void fiftyClientsAtOnce();
};

void TestWeb::pagesWaitForALogin_data()
{
    QTest::addColumn<QString>("path");
    for (const char* path : {"/today", "/stock", "/records?kind=sales", "/charts", "/events", "/"}) {
        QTest::newRow(path) << path;
    }
}

void TestWeb::pagesWaitForALogin()
{
    QFETCH(QString, path);
    Shop shop;
    Browser browser = shop.browser();
    const Reply reply = browser.get(path);
    QCOMPARE(reply.status, 303);
    QVERIFY(reply.header("Location") == "/login" || reply.header("Location") == "/today");
    QCOMPARE(reply.header("X-Frame-Options"), QString("DENY"));
    QVERIFY(reply.header("Content-Security-Policy").contains("default-src 'self'"));
}

// A good login gives a cookie scripts cannot read nor other sites send; after 退出 the same cookie, even
// kept by someone else, opens nothing.
void TestWeb::loginCookieAndLogout()
{
    Shop shop;
    Browser browser = shop.browser();
    Reply reply = browser.logIn("clerk", "wrong");
    QCOMPARE(reply.status, 401);
    QVERIFY(reply.body.contains("用户名或密码错误!"));
    QVERIFY(browser.cookie.isEmpty());
    reply = browser.logIn("clerk", "secret");
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("Location"), QString("/today"));
    const QString set = reply.header("Set-Cookie");
    QVERIFY2(set.contains("HttpOnly") && set.contains("SameSite=Strict") && set.contains("Max-Age="), qPrintable(set));
    QVERIFY(!set.contains("secret"));
    reply = browser.get("/today");
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.body.contains("clerk（普通用户）"));
    Browser thief = shop.browser();
    thief.cookie = browser.cookie;
    QCOMPARE(thief.get("/stock").status, 200);
    reply = browser.post("/logout", {});
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("Location"), QString("/login"));
    thief.cookie = thief.cookie; // the stolen copy of the old cookie
    QCOMPARE(thief.get("/stock").status, 303);
    QCOMPARE(browser.get("/today").status, 303);
}

// The third failure in a row makes the next try wait, the right password too; the wait passes.
void TestWeb::failedLoginsPause()
{
    Shop shop;
    Browser browser = shop.browser();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(browser.logIn("admin", "guess").status, 401);
    }
    Reply reply = browser.logIn("admin", "");
    QCOMPARE(reply.status, 429);
    QVERIFY(reply.header("Retry-After").toInt() >= 1);
    QVERIFY(reply.body.contains("登录失败次数太多"));
    shop.server->sessions().setNowForTesting(QDateTime::currentDateTimeUtc().addSecs(10));
    QCOMPARE(browser.logIn("admin", "").status, 303);
}

void TestWeb::sessionsExpire()
{
    WebSessions sessions(30, 12);
    const QDateTime start(QDate(2026, 3, 15), QTime(8, 0), Qt::UTC);
    sessions.setNowForTesting(start);
    const QString token = sessions.open("admin", "管理员");
    QCOMPARE(token.size(), 43);
    QVERIFY(token != sessions.open("admin", "管理员"));
    WebSessions::Session session;
    for (int minutes = 29; minutes <= 29 * 24; minutes += 29) {
        sessions.setNowForTesting(start.addSecs(minutes * 60));
        QVERIFY(sessions.find(token, &session) == (minutes <= 12 * 60)); // in use: up to 12 hours in all
    }
    const QString idle = sessions.open("admin", "管理员");
    sessions.setNowForTesting(start.addSecs(29 * 24 * 60 + 31 * 60));
    QVERIFY(!sessions.find(idle, &session)); // 31 minutes untouched
    QVERIFY(!sessions.find("", &session));
    QVERIFY(!sessions.find(token.left(42), &session));
}

// 今日 as the windows count it: today's sales list (a return among them), this month's, and the profit
// query of the same days.
void TestWeb::todayShowsTheBooksFigures()
{
    Shop shop;
    Browser browser = shop.loggedIn("admin", "");
    const Reply reply = browser.get("/today");
    QCOMPARE(reply.status, 200);
    QCOMPARE(byId(reply.body, "sales-today"), QString("39.00")); // 30 + 15 - 6
    QCOMPARE(byId(reply.body, "count-today"), QString("3"));
    QCOMPARE(byId(reply.body, "returns-today"), QString("-6.00"));
    QCOMPARE(byId(reply.body, "unpaid-today"), QString("15.00"));
    QCOMPARE(byId(reply.body, "sales-month"), QString("47.00"));
    QCOMPARE(byId(reply.body, "count-month"), QString("4"));
    // Profit: 13 可乐 sold today at an average cost of 1.50, 39.00 - 19.50; this month 米 too (8 - 5).
    QCOMPARE(byId(reply.body, "profit-today"), QString("19.50"));
    QCOMPARE(byId(reply.body, "profit-month"), QString("22.50"));
    QVERIFY(reply.body.contains("米&lt;b&gt;"));
    QVERIFY(!reply.body.contains("米<b>"));
    // A sale the program saves meanwhile shows on the next load (on a server book once it is announced).
    shop.fixture.addRecord(false, "2026-03-15 14:00:00", "可乐", 1, 3);
    QTRY_COMPARE(byId(browser.get("/today").body, "sales-today"), QString("42.00"));
}

void TestWeb::rolesSeeWhatTheProgramShows_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("money");
    QTest::newRow("管理员") << "admin"
                            << "" << true;
    QTest::newRow("普通用户") << "clerk"
                              << "secret" << true;
    QTest::newRow("销售员") << "seller"
                            << "sale" << false;
}

// A salesperson sees no purchases, no purchase money and no profit, as in the program.
void TestWeb::rolesSeeWhatTheProgramShows()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, money);
    Shop shop;
    Browser browser = shop.loggedIn(user, password);
    const Reply today = browser.get("/today");
    QCOMPARE(byId(today.body, "sales-today"), QString("39.00"));
    QCOMPARE(today.body.contains("profit-today"), money);
    QCOMPARE(today.body.contains("最近的进货记录"), money);
    const Reply stock = browser.get("/stock");
    QCOMPARE(stock.body.contains("库存金额"), money);
    QCOMPARE(stock.body.contains("<td>130.50</td>"), money); // 可乐's value: 100 - 13 at 1.50
    const Reply records = browser.get("/records?kind=purchases&range=5");
    QCOMPARE(records.body.contains("进货总量"), money);
    QCOMPARE(records.body.contains("销售总量"), !money);
    QCOMPARE(browser.get("/charts").status, 200);
}

// The alarm's rows (below 50) come first, red.
void TestWeb::stockAlarmRowsFirst()
{
    Shop shop;
    Browser browser = shop.loggedIn("admin", "");
    const Reply reply = browser.get("/stock");
    const qsizetype rice = reply.body.indexOf("<tr class=\"red\"><td>米&lt;b&gt;</td>");
    const qsizetype cola = reply.body.indexOf("<tr><td>可乐</td>");
    QVERIFY2(rice > 0 && cola > rice, qPrintable(reply.body));
    QVERIFY(reply.body.contains("1 种商品低于报警数量"));
}

void TestWeb::recordPagesAndOddQueries()
{
    Shop shop;
    for (int i = 0; i < 120; ++i) {
        shop.fixture.addRecord(
            false,
            QString("2026-03-10 %1:%2:00").arg(8 + i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')),
            "可乐",
            0.5,
            1.5);
    }
    Browser browser = shop.loggedIn("admin", "");
    Reply reply = browser.get("/records?kind=sales&range=5");
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.body.contains("第 3 / 3 页")); // the newest page first
    QVERIFY(reply.body.contains("共124条记录"));
    reply = browser.get("/records?kind=sales&range=5&page=0");
    QVERIFY(reply.body.contains("第 1 / 3 页"));
    QCOMPARE(reply.body.count("<tr>") + reply.body.count("<tr class=\"red\">"), 51); // 50 rows and the titles
    for (const char* odd : {"/records?kind=%3Cscript%3E&range=99&page=-5",
                            "/records?range=&page=99999999999",
                            "/records?kind=sales&kind=purchases&range=2&range=3",
                            "/today?%ff%fe=1"}) {
        reply = browser.get(odd);
        QCOMPARE(reply.status, 200);
        QVERIFY(!reply.body.contains("<script>"));
    }
}

void TestWeb::hostileRequestsCostNothing_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status"); // 0: closed without an answer; -1: that or a 4xx
    QTest::newRow("path traversal") << QByteArray("GET /../../../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
    QTest::newRow("encoded traversal") << QByteArray("GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n")
                                       << 404;
    QTest::newRow("a header of 10 MB") << "GET /login HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(10 << 20, 'a')
                                              + "\r\n\r\n"
                                       << 400;
    QTest::newRow("a body beyond the login form's size")
        << "POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
               + QByteArray::number(1 << 20) + "\r\n\r\n" + QByteArray(1 << 20, 'u')
        << 413;
    QTest::newRow("no HTTP at all") << QByteArray("\x16\x03\x01\x02\x00garbage\r\n\r\n") << -1;
    QTest::newRow("an unknown method") << QByteArray("BREW /today HTTP/1.1\r\nHost: x\r\n\r\n") << 400;
}

// Each request gets its status (or the connection is closed), reveals nothing and leaves the server
// answering the next.
void TestWeb::hostileRequestsCostNothing()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    Shop shop;
    const int port = shop.server->port();
    const QByteArray answer = whileServing<QByteArray>([port, request] {
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", quint16(port));
        if (!socket.waitForConnected(3000)) {
            return QByteArray("no connection");
        }
        socket.write(request);
        socket.waitForBytesWritten(10000);
        QByteArray bytes;
        while (socket.waitForReadyRead(3000)) {
            bytes += socket.readAll();
        }
        return bytes;
    });
    if (status < 0) {
        QVERIFY2(answer.isEmpty() || answer.startsWith("HTTP/1.1 4"), answer.left(200).constData());
    } else if (status == 0) {
        QVERIFY(answer.isEmpty());
    } else {
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status)), answer.left(200).constData());
    }
    QVERIFY(!answer.contains("root:"));
    Browser browser = shop.browser();
    QCOMPARE(browser.get("/login").status, 200);
}

// A request that never ends (its headers begun, then nothing) is answered 400 and closed after a few
// seconds; meanwhile,
// and after, others are answered.
void TestWeb::slowClientsAreCut()
{
    Shop shop;
    const int port = shop.server->port();
    QElapsedTimer timer;
    timer.start();
    std::future<bool> slow = std::async(std::launch::async, [port] {
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", quint16(port));
        socket.waitForConnected(3000);
        socket.write("GET /login HTTP/1.1\r\nHost: x\r\nX-Slow: aaa");
        socket.waitForBytesWritten(3000);
        // Told 400 after the read timeout, then closed.
        QByteArray answer;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(20000)) {
            answer += socket.readAll();
        }
        answer += socket.readAll();
        return socket.state() != QAbstractSocket::ConnectedState && answer.startsWith("HTTP/1.1 400");
    });
    Browser browser = shop.browser();
    QCOMPARE(browser.get("/login").status, 200);
    while (slow.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QVERIFY(slow.get());
    QVERIFY2(timer.elapsed() < 12000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(browser.get("/login").status, 200);
}

// On a server book an open page hears of another till's sale at once (server-sent events); on a book
// file there is nothing to follow.
void TestWeb::pagesFollowAnotherTill()
{
    Shop shop;
    Browser browser = shop.loggedIn("admin", "");
    QCOMPARE(browser.get("/today").body.contains("data-live"), LedgerFixture::onServer());
    if (!LedgerFixture::onServer()) {
        QCOMPARE(browser.get("/events").status, 204);
        return;
    }
    std::atomic<bool> heard{false};
    std::atomic<bool> stop{false};
    const int port = shop.server->port();
    const std::string cookie = browser.cookie.toStdString();
    std::thread listener([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(20, 0);
        std::string stream;
        client.Get("/events", {{"Cookie", cookie}}, [&](const char* data, size_t length) {
            stream.append(data, length);
            heard = stream.find("event: change") != std::string::npos;
            return !heard && !stop;
        });
    });
    QTest::qWait(500); // the stream is open
    // Another till (a connection of its own, not this program's) sells.
    shop.fixture.exec("insert into SALE_OUT (\"date\", name, number, money, paid, person, remark, \"user\", standby) "
                      "values ('2026-03-15 13:00:00', '可乐', 1, 3, '已付', '', '', 'admin', '3')");
    QTRY_VERIFY_WITH_TIMEOUT(heard, 10000);
    stop = true;
    listener.join();
    QTRY_COMPARE(byId(browser.get("/today").body, "sales-today"), QString("42.00"));
}

// The pages in Chromium at a phone's width: the login form sent, 今日's figures equal to the main window's
// summary of today's sales, the cookie out of the page's reach, the stock alarm's rows, the monthly chart
// drawn, 退出.
void TestWeb::aRealBrowserShowsTheDay()
{
    Shop shop;
    HeadlessBrowser browser;
    QString error;
    QVERIFY2(browser.start(&error), qPrintable(error));
    const QString site = QString("http://127.0.0.1:%1").arg(shop.server->port());
    QVERIFY(browser.open(site + "/today"));
    QCOMPARE(browser.evaluate("location.pathname").toString(), QString("/login"));
    QVERIFY(browser.evaluateAndWait("document.querySelector('input[name=user]').value = 'clerk';"
                                    "document.querySelector('input[name=password]').value = 'secret';"
                                    "document.querySelector('form').submit()"));
    QCOMPARE(browser.evaluate("location.pathname").toString(), QString("/today"));
    QCOMPARE(browser.evaluate("document.cookie").toString(), QString()); // HttpOnly
    const QString salesToday = browser.evaluate("document.getElementById('sales-today').textContent").toString();
    const QString profitToday = browser.evaluate("document.getElementById('profit-today').textContent").toString();
    QCOMPARE(profitToday, QString("19.50"));
    // No wider than the phone: nothing scrolls sideways but the tables.
    QVERIFY(browser.evaluate("document.documentElement.scrollWidth <= window.innerWidth").toBool());

    QVERIFY(browser.open(site + "/stock"));
    QCOMPARE(browser.evaluate("document.querySelectorAll('tr.red').length").toInt(), 1);
    QCOMPARE(browser.evaluate("document.querySelector('tbody tr td').textContent").toString(), QString("米<b>"));
    QCOMPARE(browser.evaluate("getComputedStyle(document.querySelector('tr.red td')).color").toString(),
             QString("rgb(221, 0, 0)"));

    QVERIFY(browser.open(site + "/charts"));
    QCOMPARE(browser.evaluate("document.querySelectorAll('svg.chart')[0].querySelectorAll('rect.bar').length").toInt(),
             12);
    QCOMPARE(browser.evaluate("document.querySelector('rect.bar[data-label=\"3月\"]').dataset.value").toString(),
             QString("47.00"));
    QVERIFY(browser.evaluate("document.querySelector('rect.bar[data-label=\"3月\"]').getBBox().height > 0").toBool());

    QVERIFY(browser.evaluateAndWait("document.querySelector('header form button').click()"));
    QCOMPARE(browser.evaluate("location.pathname").toString(), QString("/login"));
    QVERIFY(browser.open(site + "/stock"));
    QCOMPARE(browser.evaluate("location.pathname").toString(), QString("/login"));

    // The main window's 销售 list of 当天记录 and its summary line show the same money.
    shop.fixture.writeSetIni({"0", "admin", "0", "1", "50", "0"});
    CLedgerDlg window;
    window.show();
    QVERIFY(logIn(window, "admin", ""));
    window.ShowSales();
    QVERIFY2(window.m_strSummary.contains("销售总额:" + salesToday), qPrintable(window.m_strSummary));
}

// With the owner's certificate the view speaks only HTTPS, verified against the certificate, and its cookie
// travels only over HTTPS.
void TestWeb::httpsWithTheOwnersCertificate()
{
    Shop shop;
    const QString cert = shop.fixture.file("shop.crt");
    const QString key = shop.fixture.file("shop.key");
    QProcess openssl;
    openssl.start("openssl",
                  {"req",
                   "-x509",
                   "-newkey",
                   "ec",
                   "-pkeyopt",
                   "ec_paramgen_curve:prime256v1",
                   "-nodes",
                   "-days",
                   "2",
                   "-subj",
                   "/CN=127.0.0.1",
                   "-addext",
                   "subjectAltName=IP:127.0.0.1",
                   "-keyout",
                   key,
                   "-out",
                   cert});
    QVERIFY(openssl.waitForFinished(30000));
    QCOMPARE(openssl.exitCode(), 0);
    WebSettings settings = shop.settings;
    settings.certFile = cert;
    settings.keyFile = key;
    shop.restart(settings);
    const int port = shop.server->port();
    const auto [status, setCookie] = whileServing<std::pair<int, std::string>>([port, cert] {
        httplib::SSLClient client("127.0.0.1", port);
        client.set_ca_cert_path(cert.toStdString());
        client.enable_server_certificate_verification(true);
        const httplib::Result result = client.Post("/login", httplib::Params{{"user", "admin"}, {"password", ""}});
        return result ? std::make_pair(result->status, result->get_header_value("Set-Cookie"))
                      : std::make_pair(0, std::string());
    });
    QCOMPARE(status, 303);
    QVERIFY2(QString::fromStdString(setCookie).contains("; Secure"), setCookie.c_str());
    // Plain HTTP gets no page.
    Browser plain = shop.browser();
    QCOMPARE(plain.get("/login").status, 0);
}

// A visit to every page, by every role, leaves the book as it was (a book file to the byte).
void TestWeb::nothingIsWritten()
{
    Shop shop;
    const QString before = shop.fixture.bookContents();
    QFile file(shop.fixture.file("data/mervalo.sto"));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    for (const auto& [user, password] :
         {std::pair{"admin", ""}, std::pair{"clerk", "secret"}, std::pair{"seller", "sale"}}) {
        Browser browser = shop.loggedIn(user, password);
        for (const char* path :
             {"/today", "/stock", "/records?kind=purchases&range=5", "/records?kind=sales&range=0", "/charts"}) {
            QCOMPARE(browser.get(path).status, 200);
        }
        QCOMPARE(browser.post("/logout", {}).status, 303);
    }
    QCOMPARE(shop.fixture.bookContents(), before);
    if (!LedgerFixture::onServer()) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == bytes);
    }
}

// Fifty clients reload 今日 at once, each several times: every answer is the page.
void TestWeb::fiftyClientsAtOnce()
{
    Shop shop;
    const Browser admin = shop.loggedIn("admin", "");
    const int port = shop.server->port();
    const std::string cookie = admin.cookie.toStdString();
    const int answered = whileServing<int>([port, cookie] {
        std::vector<std::future<int>> clients;
        for (int c = 0; c < 50; ++c) {
            clients.push_back(std::async(std::launch::async, [port, cookie] {
                httplib::Client client("127.0.0.1", port);
                int good = 0;
                for (int i = 0; i < 5; ++i) {
                    const httplib::Result result = client.Get("/today", {{"Cookie", cookie}});
                    good += result && result->status == 200 && result->body.find("sales-today") != std::string::npos;
                }
                return good;
            }));
        }
        int good = 0;
        for (std::future<int>& client : clients) {
            good += client.get();
        }
        return good;
    });
    QCOMPARE(answered, 250);
}

QTEST_MAIN(TestWeb)
#include "tst_web.moc"
