#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QWebSocket>
#include <memory>

// Debian's Chromium without a screen, driven through its DevTools protocol: the tests open pages in a
// real browser, fill and send forms, and read what the page shows.
class HeadlessBrowser
{
public:
    ~HeadlessBrowser();
    // Starts the browser on an empty page; false with the reason.
    bool start(QString* error);
    // Goes to `url` and waits until the page has loaded; false after `timeoutMs`.
    bool open(const QString& url, int timeoutMs = 15000);
    // Runs a script in the page and gives its value (strings, numbers, booleans).
    QVariant evaluate(const QString& script);
    // Runs a script that makes the page go elsewhere (a form sent, a link followed) and waits for the next
    // page to load.
    bool evaluateAndWait(const QString& script, int timeoutMs = 15000);

private:
    QJsonObject call(const QString& method, const QJsonObject& params, int timeoutMs = 15000);
    bool waitForLoad(int timeoutMs);

    QTemporaryDir m_profile;
    QProcess m_process;
    std::unique_ptr<QWebSocket> m_socket;
    int m_nextId = 1;
    QList<QJsonObject> m_events;
    QHash<int, QJsonObject> m_replies;
};
