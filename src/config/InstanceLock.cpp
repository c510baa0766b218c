#include "config/InstanceLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(const QString& path)
    : m_path(path)
{
}

InstanceLock::~InstanceLock()
{
    // Closing the descriptor releases the lock. The file stays: removing it could let a copy that is
    // just opening it lock a file no one else sees.
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

InstanceLock::Result InstanceLock::acquire()
{
    if (m_fd >= 0) {
        return Acquired;
    }
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return HeldByAnother;
        }
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return Failed;
    }
    m_fd = fd;
    return Acquired;
}
