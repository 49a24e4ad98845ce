// Counts the locks one thread takes while it is watched: pthread_mutex_lock
// of the whole process passes through here (the toolkit's locks, the
// standard library's mutexes and our own), so that a test can tell that a
// real-time path takes no lock but the one it is allowed. It defines
// pthread_mutex_lock, so include it in exactly one source file of a test
// executable.
#pragma once

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <mutex>

namespace qvxLockCounter {

// Trivial thread-locals: nothing runs to make them, so a lock taken while a
// thread starts finds them as they are.
inline thread_local pthread_mutex_t* t_allowed = nullptr;   // not counted
inline thread_local bool t_watching = false;
inline thread_local long t_foreign = 0;

using LockEntry = int (*)(pthread_mutex_t*);
// The C library's own entry, found on the first lock. No function-local
// static: its guard may itself lock.
inline std::atomic<LockEntry> g_libraryLock{nullptr};
inline LockEntry libraryLock()
{
    LockEntry entry = g_libraryLock.load(std::memory_order_acquire);
    if (!entry) {
        entry = reinterpret_cast<LockEntry>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        g_libraryLock.store(entry, std::memory_order_release);
    }
    return entry;
}

// Counts, from its making until it goes, every lock this thread takes but
// allowed (the engine's).
class Watch {
public:
    explicit Watch(std::recursive_mutex* allowed)
    {
        t_allowed = allowed ? allowed->native_handle() : nullptr;
        t_foreign = 0;
        t_watching = true;
    }
    ~Watch() { t_watching = false; }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    long foreignLocks() const { return t_foreign; }
};

}  // namespace qvxLockCounter

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (qvxLockCounter::t_watching && mutex != qvxLockCounter::t_allowed)
        ++qvxLockCounter::t_foreign;
    return qvxLockCounter::libraryLock()(mutex);
}
