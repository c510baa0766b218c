/*
 * Keeps login sessions and failed-login counts in three hashes guarded by one mutex, so the
 * server's threads can call any public method at once. `open` stores a session under a fresh
 * random token, and `find` checks both time limits, drops the session if either has passed, and
 * otherwise stamps it as seen. Login throttling keeps separate failure counts per client and per
 * user. The caller first asks `waitBeforeLogin`, then reports the result with `loginFailed` or
 * `loginSucceeded`.
 */
#include "web/WebSessions.h"

#include <sodium.h>

namespace
{
constexpr int FreeTries = 3;
constexpr int MaxWaitSeconds = 300;
} // namespace

WebSessions::WebSessions(int idleMinutes, int maxHours)
    : m_idleSeconds(idleMinutes * 60)
    , m_maxSeconds(maxHours * 3600)
{
}

QDateTime WebSessions::now() const
{
    // An invalid `m_now` means no test time has been set.
    return m_now.isValid() ? m_now : QDateTime::currentDateTimeUtc();
}

QString WebSessions::open(const QString& user, const QString& role, const QString& secret)
{
    // 32 bytes encode to 43 base64url characters once the trailing '=' is dropped.
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    const QString token
        = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random)
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    sodium_memzero(random, sizeof random);
    const std::lock_guard<std::mutex> lock(m_mutex);
    const QDateTime time = now();
    m_sessions.insert(token, {user, role, secret, time, time});
    return token;
}

bool WebSessions::find(const QString& token, Session* session)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end()) {
        return false;
    }
    const QDateTime time = now();
    // Either limit can end a session. A session exactly at the limit still counts as live, because
    // the test is '>' and not '>='.
    if (found->lastSeen.secsTo(time) > m_idleSeconds || found->started.secsTo(time) > m_maxSeconds) {
        m_sessions.erase(found);
        return false;
    }
    found->lastSeen = time;
    *session = *found;
    return true;
}

void WebSessions::close(const QString& token)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.remove(token);
}

void WebSessions::closeAllOf(const QString& user)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.removeIf([&user](const auto& session) { return session.value().user == user; });
}

int WebSessions::waitBeforeLogin(const QString& client, const QString& user)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const QDateTime time = now();
    qint64 wait = 0;
    // `value()` of an unknown key gives a Failures whose `until` is invalid, so it adds no wait.
    for (const Failures& failures : {m_byClient.value(client), m_byUser.value(user)}) {
        if (failures.until.isValid()) {
            wait = qMax(wait, time.secsTo(failures.until));
        }
    }
    // A time in the past gives a negative number of seconds, which becomes 0.
    return int(qMax<qint64>(0, wait));
}

void WebSessions::fail(Failures* failures)
{
    ++failures->count;
    if (failures->count >= FreeTries) {
        // With FreeTries 3, failure 3 waits 2 << 0 = 2 s and failure 4 waits 4 s. Failure 11 would
        // give 2 << 8 = 512 s, so MaxWaitSeconds caps it at 300.
        const int wait = qMin(MaxWaitSeconds, 2 << qMin(failures->count - FreeTries, 8));
        failures->until = now().addSecs(wait);
    }
}

// Both counts grow, so changing only the address or only the user name does not escape the wait.
void WebSessions::loginFailed(const QString& client, const QString& user)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    fail(&m_byClient[client]);
    fail(&m_byUser[user]);
}

void WebSessions::loginSucceeded(const QString& client, const QString& user)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_byClient.remove(client);
    m_byUser.remove(user);
}
