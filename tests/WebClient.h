#pragma once

// A client of the browser view for the tests: requests from threads of their own while the test's thread
// answers the server's reads of the book, as the program's main loop does.
#include <QCoreApplication>
#include <QString>
#include <functional>
#include <future>
#include <httplib.h>

struct Reply {
    int status = 0; // 0: no answer (the connection was closed)
    QString body;
    httplib::Headers headers;
    QString header(const char* name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? QString() : QString::fromStdString(found->second);
    }
};

// Waits for `work` on a thread of its own while this thread keeps serving the web server's reads.
template <class T>
T whileServing(std::function<T()> work)
{
    std::future<T> result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return result.get();
}

// A browser's share of the view: one cookie jar.
struct Browser {
    explicit Browser(int port)
        : m_port(port)
    {
    }
    Reply get(const QString& path)
    {
        return whileServing<Reply>([this, path] {
            httplib::Client client("127.0.0.1", m_port);
            return reply(client.Get(path.toStdString(), headers()));
        });
    }
    Reply post(const QString& path, const httplib::Params& form)
    {
        return whileServing<Reply>([this, path, form] {
            httplib::Client client("127.0.0.1", m_port);
            return reply(client.Post(path.toStdString(), headers(), form));
        });
    }
    Reply logIn(const QString& user, const QString& password)
    {
        return post("/login", {{"user", user.toStdString()}, {"password", password.toStdString()}});
    }
    QString cookie;

private:
    httplib::Headers headers() const
    {
        return cookie.isEmpty() ? httplib::Headers() : httplib::Headers{{"Cookie", cookie.toStdString()}};
    }
    Reply reply(const httplib::Result& result)
    {
        Reply r;
        if (!result) {
            return r;
        }
        r.status = result->status;
        r.body = QString::fromStdString(result->body);
        r.headers = result->headers;
        const QString set = r.header("Set-Cookie");
        if (!set.isEmpty()) {
            cookie = set.section(QLatin1Char(';'), 0, 0);
        }
        return r;
    }
    int m_port;
};
