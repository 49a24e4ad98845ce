/*
 * Keeps prepared impulses in one mutex-guarded list per sample type, shared by the whole process.
 * A caller identifies the file, asks find, and after a miss passes the same FileId to keep with
 * what it prepared. find moves a hit to the front and keep drops from the back, so the least
 * recently used entries go first. identify reads the disk without holding the lock.
 */
#include "dsp/convolver/qvxImpulseCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <list>
#include <mutex>

#include "base/core/qvxStoredFileOpen.h"

namespace {

template <typename T, int Q>
struct Entry {
    typename qvxImpulseCache<T, Q>::FileId file;
    float rate;
    typename qvxImpulseCache<T, Q>::Shared prepared;
};

template <typename T, int Q>
size_t bytesOf(const Entry<T, Q>& e)
{
    // Two channels of samples plus the file's bytes: 48000 float frames count 384000 beside the
    // file. Adding and removing an entry must give the same figure, or the store's total drifts.
    return e.file.bytes.size() + 2 * size_t(e.prepared->frames) * sizeof(T);
}

template <typename T, int Q>
struct Store {
    std::mutex lock;
    std::list<Entry<T, Q>> entries;  // the latest first
    size_t bytes = 0;
};

template <typename T, int Q>
Store<T, Q>& store()
{
    static Store<T, Q> s;
    return s;
}

}  // namespace

template <typename T, int Q>
typename qvxImpulseCache<T, Q>::FileId qvxImpulseCache<T, Q>::identify(const wxString& path)
{
    FileId id;
    id.path = path.utf8_string();
    // A regular file only, opened without waiting, as the read after it.
    const int fd = qvxOpenStoredFile(id.path, O_RDONLY);
    if (fd < 0)
        return id;
    struct stat s;
    if (::fstat(fd, &s) == 0 && s.st_size > 0 && uint64_t(s.st_size) <= kQvxImpulseCacheBytes / 2) {
        id.bytes.resize(size_t(s.st_size));
        size_t got = 0;
        // read may return less than asked, so it repeats; a file that ends early leaves known
        // false.
        while (got < id.bytes.size()) {
            const ssize_t n = ::read(fd, id.bytes.data() + got, id.bytes.size() - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        id.known = got == id.bytes.size();
    }
    ::close(fd);
    return id;
}

template <typename T, int Q>
typename qvxImpulseCache<T, Q>::Shared qvxImpulseCache<T, Q>::find(const FileId& file, float targetRate)
{
    if (!file.known)
        return nullptr;
    Store<T, Q>& s = store<T, Q>();
    std::lock_guard<std::mutex> hold(s.lock);
    for (auto e = s.entries.begin(); e != s.entries.end(); ++e)
        if (e->rate == targetRate && e->file.path == file.path && e->file.bytes == file.bytes) {
            // splice relinks the node without copying it, and the returned pointer keeps the
            // impulse alive after its entry is dropped.
            s.entries.splice(s.entries.begin(), s.entries, e);
            return s.entries.front().prepared;
        }
    return nullptr;
}

template <typename T, int Q>
void qvxImpulseCache<T, Q>::keep(const FileId& file, float targetRate, const Shared& prepared)
{
    if (!file.known || !prepared)
        return;
    Entry<T, Q> entry{file, targetRate, prepared};
    const size_t bytes = bytesOf(entry);
    // An impulse over the bound by itself would push out every other entry, then itself.
    if (bytes > kQvxImpulseCacheBytes)
        return;
    Store<T, Q>& s = store<T, Q>();
    std::lock_guard<std::mutex> hold(s.lock);
    // An older entry of the same path and rate is of a file since replaced.
    for (auto e = s.entries.begin(); e != s.entries.end();)
        if (e->rate == targetRate && e->file.path == file.path) {
            s.bytes -= bytesOf(*e);
            e = s.entries.erase(e);
        } else {
            ++e;
        }
    s.entries.push_front(std::move(entry));
    s.bytes += bytes;
    // The new entry alone fits, so this stops before reaching it.
    while (s.bytes > kQvxImpulseCacheBytes) {
        s.bytes -= bytesOf(s.entries.back());
        s.entries.pop_back();
    }
}

template <typename T, int Q>
void qvxImpulseCache<T, Q>::clear()
{
    Store<T, Q>& s = store<T, Q>();
    std::lock_guard<std::mutex> hold(s.lock);
    s.entries.clear();
    s.bytes = 0;
}

template class qvxImpulseCache<float, 0>;
template class qvxImpulseCache<double, 1>;
