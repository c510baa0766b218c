#pragma once

#include "web/ShopFigures.h"
#include "web/WebPages.h"
#include "web/WebSessions.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib
{
class Server;
struct Request;
struct Response;
} // namespace httplib
class BookChangeListener;
class QSqlDatabase;
struct BookChange;

// What korvane-web serves and how.
struct WebSettings {
    QString bookName; // a registered book of the working folder
    QString host = QStringLiteral("127.0.0.1");
    int port = 8080; // 0: any free port (tests)
    QString certFile; // with keyFile: HTTPS
    QString keyFile;
    int idleMinutes = 30;
    int maxHours = 12;
};

// The browser view of one book: read-only pages over HTTP (cpp-httplib, its own threads). Every read of
// the book runs on the thread this object lives on (the program's main thread), through the same
// statements the windows run; the server's threads wait for it. On a server book the pages follow the
// book's change announcements (server-sent events).
class WebServer : public QObject
{
    Q_OBJECT
public:
    explicit WebServer(const WebSettings& settings, QObject* parent = nullptr);
    ~WebServer() override;

    // Binds and starts serving; false with the reason in Chinese.
    bool start(QString* error);
    int port() const { return m_port; }
    // Stops serving and waits for the server's threads (this thread keeps answering them meanwhile).
    void stop();
    WebSessions& sessions() { return m_sessions; }

private:
    // What a page's making gets: the book open on this thread, the frame of the page, whether its user
    // sees money (not a salesperson).
    struct Page {
        const QSqlDatabase& db;
        WebPages::Frame frame;
        bool withMoney = true;
    };
    void route();
    // A page of a logged-in user: `render` reads the book and makes the page (*error: why it could not).
    void servePage(const httplib::Request& request,
                   httplib::Response& response,
                   const std::function<QByteArray(const Page& page, QString* error)>& render);
    // Runs `work` on this object's thread and waits for it.
    void onMain(const std::function<void()>& work);
    // The same for a read of the book on behalf of `session`.
    void readAs(const WebSessions::Session& session, const std::function<void()>& work);
    // The session of the request's cookie, or a redirect to the login page (false).
    bool session(const httplib::Request& request, httplib::Response& response, WebSessions::Session* found);
    void login(const httplib::Request& request, httplib::Response& response);
    void events(const httplib::Request& request, httplib::Response& response);
    void bookChanged(const BookChange& change);
    // What the 今日 page shows for one of the two views (with or without money), read again only after the
    // book may have changed.
    ShopFigures::Day today(const QSqlDatabase& db, bool withMoney, QString* error);

    WebSettings m_settings;
    bool m_https = false;
    bool m_live = false;
    bool m_guarded = false;
    WebSessions m_sessions;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    BookChangeListener* m_listener = nullptr;

    std::mutex m_changesMutex;
    std::condition_variable m_changesSignal;
    quint64 m_version = 0; // counts the book's changes
    bool m_stopping = false;
    std::atomic<int> m_streams{0};

    struct CachedDay {
        ShopFigures::Day day;
        QString stamp; // what the book and the clock were when it was read
        qint64 readAt = 0;
        bool valid = false;
    };
    CachedDay m_days[2];
};
