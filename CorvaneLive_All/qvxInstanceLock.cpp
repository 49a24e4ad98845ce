#include "CorvaneLive_All/qvxInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

qvxInstanceLock::qvxInstanceLock(const std::string& path)
{
    if (path.empty()) {
        m_bHeld = true;
        return;
    }
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        // A folder that cannot hold the lock cannot hold the rack either;
        // that is the saving's error to report, not this one's.
        m_bHeld = true;
        return;
    }
    int result;
    do
        result = flock(m_fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    m_bHeld = result == 0;
}

qvxInstanceLock::~qvxInstanceLock()
{
    if (m_fd >= 0)
        close(m_fd);
}
