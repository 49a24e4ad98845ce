#include "CorvaneLive_All/qvxInstanceLock.h"

#include "platform/qvxStoredFileOpen.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Whether the descriptor's file is still the one at path: a holder that
// ended may have removed the file between this one's open and its lock.
bool stillAtPath(int fd, const std::string& path)
{
    struct stat mine {}, there {};
    return fstat(fd, &mine) == 0 && stat(path.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
           mine.st_ino == there.st_ino;
}

}  // namespace

qvxInstanceLock::qvxInstanceLock(const std::string& path)
{
    // A folder that cannot hold the lock cannot hold the rack either; that
    // is the saving's error to report, not this one's: such a start counts
    // as holding it.
    m_bHeld = true;
    if (path.empty())
        return;
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_fd = qvxOpenStoredFile(path, O_RDWR | O_CREAT);
        if (m_fd < 0)
            return;
        int result;
        do
            result = flock(m_fd, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            m_bHeld = false;
            return;
        }
        if (stillAtPath(m_fd, path)) {
            m_path = path;
            return;
        }
        close(m_fd);
        m_fd = -1;
    }
}

qvxInstanceLock::~qvxInstanceLock()
{
    if (m_fd < 0)
        return;
    // Removed while still locked: a start that opened the file meanwhile
    // finds it gone once it has the lock, and takes the lock on a new one.
    if (!m_path.empty())
        unlink(m_path.c_str());
    close(m_fd);
}
