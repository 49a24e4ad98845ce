// Counts the locks a thread takes that could make it wait: every
// pthread_mutex_lock of the process (the toolkit's, the standard library's
// and the plug-in's, which binds to the program's definitions) passes
// through here, and one on a mutex the thread does not hold already is
// counted while the thread is watched. Taking again a recursive mutex the
// thread holds (the engine's lock, which the audio thread takes only when it
// is free, with a try) never waits and is not counted. It defines the
// lock, try and unlock entries, so include it in exactly one source file of
// a test executable.
#pragma once

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace qvxWaitingLocks {

// Trivial thread-locals: nothing runs to make them, so a lock taken while a
// thread starts finds them as they are.
constexpr int kHeldRoom = 64;
inline thread_local pthread_mutex_t* t_held[kHeldRoom];
inline thread_local int t_heldCount = 0;
inline thread_local int t_untracked = 0;   // held past the room: then nothing is counted
inline thread_local bool t_watching = false;
inline thread_local long t_waiting = 0;

inline bool holds(pthread_mutex_t* mutex)
{
    for (int i = 0; i < t_heldCount; ++i)
        if (t_held[i] == mutex)
            return true;
    return t_untracked > 0;
}
inline void taken(pthread_mutex_t* mutex)
{
    if (t_heldCount < kHeldRoom)
        t_held[t_heldCount++] = mutex;
    else
        ++t_untracked;
}
inline void released(pthread_mutex_t* mutex)
{
    for (int i = t_heldCount - 1; i >= 0; --i)
        if (t_held[i] == mutex) {
            t_held[i] = t_held[--t_heldCount];
            return;
        }
    if (t_untracked > 0)
        --t_untracked;
}

using Entry = int (*)(pthread_mutex_t*);
// The C library's own entry, found on the first call. No function-local
// static: its guard may itself lock.
inline Entry library(std::atomic<Entry>& entry, const char* name)
{
    Entry e = entry.load(std::memory_order_acquire);
    if (!e) {
        e = reinterpret_cast<Entry>(dlsym(RTLD_NEXT, name));
        entry.store(e, std::memory_order_release);
    }
    return e;
}
inline std::atomic<Entry> g_lock{nullptr}, g_tryLock{nullptr}, g_unlock{nullptr};

// Counts, from its making until it goes, the locks this thread takes that
// it did not hold.
class Watch {
public:
    Watch()
    {
        t_waiting = 0;
        t_watching = true;
    }
    ~Watch() { t_watching = false; }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    long waitingLocks() const { return t_waiting; }
};

}  // namespace qvxWaitingLocks

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    using namespace qvxWaitingLocks;
    if (t_watching && !holds(mutex))
        ++t_waiting;
    const int result = library(g_lock, "pthread_mutex_lock")(mutex);
    if (result == 0)
        taken(mutex);
    return result;
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    using namespace qvxWaitingLocks;
    const int result = library(g_tryLock, "pthread_mutex_trylock")(mutex);
    if (result == 0)
        taken(mutex);
    return result;
}

extern "C" int pthread_mutex_unlock(pthread_mutex_t* mutex)
{
    using namespace qvxWaitingLocks;
    released(mutex);
    return library(g_unlock, "pthread_mutex_unlock")(mutex);
}
