#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <mutex>

// Who is logged in to the browser view: a session per login, named by a random token that travels in an
// HttpOnly, SameSite=Strict cookie. A session ends at logout, after `idleMinutes` without a request and
// after `maxHours` in all. Repeated failed logins from one address (or for one user) make it wait before
// its next try. Safe to use from the server's threads.
class WebSessions
{
public:
    struct Session {
        QString user;
        QString role;
        // On a book the server guards: the password the user logged in with, in memory for the session
        // only, since his reads go through his own server login.
        QString secret;
        QDateTime started;
        QDateTime lastSeen;
    };

    explicit WebSessions(int idleMinutes = 30, int maxHours = 12);

    // A new session for `user`; its token (43 characters of base64url from 32 random bytes).
    QString open(const QString& user, const QString& role, const QString& secret = QString());
    // The session of `token`, refreshed; false when there is none (never one, ended or expired).
    bool find(const QString& token, Session* session);
    void close(const QString& token);
    // Ends every session of `user` (his password or role changed).
    void closeAllOf(const QString& user);

    // Seconds `client` must still wait before trying to log in as `user` again; 0 when it may now.
    int waitBeforeLogin(const QString& client, const QString& user);
    // A failed login: after the third in a row each doubles the wait (2 s, 4 s, … at most 5 minutes).
    void loginFailed(const QString& client, const QString& user);
    void loginSucceeded(const QString& client, const QString& user);

    // Only for tests: the time sessions and waits are measured against.
    void setNowForTesting(const QDateTime& now) { m_now = now; }

private:
    QDateTime now() const;
    struct Failures {
        int count = 0;
        QDateTime until;
    };
    void fail(Failures* failures);

    const int m_idleSeconds;
    const int m_maxSeconds;
    std::mutex m_mutex;
    QHash<QString, Session> m_sessions;
    QHash<QString, Failures> m_byClient;
    QHash<QString, Failures> m_byUser;
    QDateTime m_now;
};
