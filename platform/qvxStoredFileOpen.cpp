/*
 * Opens without waiting, then checks the type on the descriptor itself, so the file checked is the
 * one kept, and finally restores blocking mode.
 */
#include "platform/qvxStoredFileOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int qvxOpenStoredFile(const std::string& path, int flags, mode_t mode)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    struct stat status {};
    int refusal = 0;
    if (fstat(fd, &status) != 0)
        refusal = errno;
    else if (S_ISDIR(status.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(status.st_mode))
        refusal = EINVAL;
    else if (const int now = fcntl(fd, F_GETFL); now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0)
        refusal = errno;
    if (refusal != 0) {
        ::close(fd);
        // close may change errno, so the reason is put back after it.
        errno = refusal;
        return -1;
    }
    return fd;
}
