#pragma once

#include <QString>

// One copy of the program per working directory (the folder that holds the books): an flock on a file
// there. The operating system drops the lock when the process ends however it ends, so a lock file left
// behind, empty or garbled, never blocks a start, and copies started with other environments still meet
// the same lock.
class InstanceLock
{
public:
    enum Result {
        Acquired,
        HeldByAnother,
        Failed, // the lock file could not be created or locked; errorText() says why
    };

    explicit InstanceLock(const QString& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result acquire();
    QString errorText() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};
