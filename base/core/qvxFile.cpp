/*
 * Opens files by mode, reads them whole, converts fixed-size text fields and replaces stored files
 * in one step. The constructor maps the mode to open flags and attaches the descriptor to the
 * wxFile base only when opening worked, so the read methods test for an open file first. Replacing
 * a file does not go through the class: it works on raw descriptors, and the old content stays in
 * place until the final rename.
 */
#include "base/core/qvxFile.h"

#include "platform/qvxStoredFileOpen.h"
#include "base/core/qvxUtf.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int openFlags(int32_t mode)
{
    switch (mode) {
    case qvxFile::modeWrite: return O_WRONLY | O_CREAT | O_TRUNC;
    case qvxFile::modeReadWrite: return O_RDWR;
    case qvxFile::modeAppend: return O_WRONLY | O_CREAT | O_APPEND;
    case qvxFile::modeWriteNew: return O_WRONLY | O_CREAT | O_EXCL;
    case qvxFile::modeWriteThenReadWrite: return O_WRONLY | O_CREAT | O_TRUNC;
    default: return O_RDONLY;
    }
}

int openNotFolder(const std::string& path, int flags)
{
    return qvxOpenStoredFile(path, flags);
}

// write may accept fewer bytes than asked or be interrupted by a signal, so it is repeated until
// nothing is left.
bool writeAll(int fd, const uint8_t* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

}  // namespace

qvxFile::qvxFile(const std::string& path, int32_t mode)
{
    int fd = openNotFolder(path, openFlags(mode));
    // The first open creates or empties the file, the second gives read access without truncating.
    // If the second fails the object stays closed, though the file has already been emptied.
    if (fd >= 0 && mode == modeWriteThenReadWrite) {
        ::close(fd);
        fd = openNotFolder(path, O_RDWR);
    }
    if (fd >= 0)
        Attach(fd);
}

qvxFile::~qvxFile() = default;

int32_t qvxFile::read(void* buffer, int32_t n)
{
    if (!IsOpened() || !buffer || n <= 0)
        return 0;
    ssize_t got;
    do
        got = ::read(fd(), buffer, size_t(n));
    while (got < 0 && errno == EINTR);
    return got < 0 ? 0 : int32_t(got);
}

uint8_t* qvxFile::readAll(int32_t& size)
{
    size = 0;
    if (!IsOpened())
        return nullptr;
    struct stat st;
    // The length is checked against INT32_MAX before the cast below, which would otherwise cut it
    // short.
    if (lseek(fd(), 0, SEEK_SET) != 0 || fstat(fd(), &st) != 0 || st.st_size < 0 || st.st_size > INT32_MAX)
        return nullptr;
    const int32_t length = int32_t(st.st_size);
    uint8_t* buffer = new (std::nothrow) uint8_t[size_t(length)];
    if (!buffer)
        return nullptr;
    int32_t have = 0;
    // A single read may return less than asked. If the file shrank after fstat, the loop ends
    // early and the partial buffer is freed.
    while (have < length) {
        int32_t got = read(buffer + have, length - have);
        if (got <= 0)
            break;
        have += got;
    }
    if (have != length) {
        delete[] buffer;
        return nullptr;
    }
    size = length;
    return buffer;
}

void qvxStringToFixedBuffer(const std::string& text, void* field, int32_t size)
{
    if (!field || size <= 0)
        return;
    auto* out = static_cast<uint8_t*>(field);
    memset(out, 0, size_t(size));
    if (text.empty() || size < 4)
        return;
    const std::u32string units = qvxUtf8ToUtf32(text);
    // One unit is held back for the terminating zero: a 16-byte field has room for 3 characters,
    // and longer text is cut there.
    const size_t room = size_t(size - 4) / 4;
    for (size_t i = 0; i < units.size() && i < room; ++i) {
        const char32_t c = units[i];
        out[4 * i + 0] = uint8_t(c >> 24);
        out[4 * i + 1] = uint8_t(c >> 16);
        out[4 * i + 2] = uint8_t(c >> 8);
        out[4 * i + 3] = uint8_t(c);
    }
}

std::string qvxStringFromFixedBuffer(const void* field, int32_t size)
{
    std::u32string units;
    if (!field || size < 4)
        return std::string();
    const auto* in = static_cast<const uint8_t*>(field);
    // Only whole units are read: with size 10 the units at 0 and 4 are taken and the last 2 bytes
    // ignored.
    for (int32_t i = 0; i + 4 <= size; i += 4) {
        const char32_t c = (char32_t(in[i]) << 24) | (char32_t(in[i + 1]) << 16) | (char32_t(in[i + 2]) << 8) |
                           char32_t(in[i + 3]);
        if (c == 0)
            break;
        units += c;
    }
    return qvxUtf32ToUtf8(units);
}

bool qvxWriteFileReplacing(const std::string& path, const void* data, size_t size)
{
    if (path.empty())
        return false;
    std::string target = path;
    struct stat st;
    bool haveOld = false;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved))
            target = resolved;
    }
    if (stat(target.c_str(), &st) == 0) {
        // A FIFO or a device is not ours to replace: refused, as it is not read.
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return false;
        }
        haveOld = true;
    }

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    // The process id and the counter keep names apart; a leftover file with the same name only
    // costs another attempt, any other error ends the search.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[48];
        snprintf(suffix, sizeof suffix, ".tmp%d.%u", int(getpid()), counter.fetch_add(1));
        temp = target + suffix;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, static_cast<const uint8_t*>(data), size);
    // st was last filled by stat on the target, so these are the old file's permissions; fchmod
    // sets them regardless of the umask.
    if (ok && haveOld)
        ok = fchmod(fd, st.st_mode & 07777) == 0;
    if (ok)
        ok = fsync(fd) == 0;
    // close stands first so that the descriptor is released even after an earlier step failed.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}
