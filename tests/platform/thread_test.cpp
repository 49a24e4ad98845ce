/*
 * Checks qvxCurrentThreadId against the kernel's thread id, and the recursive lock from its owner
 * and from another thread. The second thread writes into the test's locals, which are read only
 * after join.
 */
#include "platform/qvxThread.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(Thread, IdIsTheOperatingSystemsThreadId)
{
    const uint32_t mine = qvxCurrentThreadId();
    EXPECT_EQ(mine, uint32_t(syscall(SYS_gettid)));
    EXPECT_EQ(mine, uint32_t(getpid()));   // the main thread's id is the process id
    uint32_t other = 0, otherOs = 1;
    std::thread t([&] {
        other = qvxCurrentThreadId();
        otherOs = uint32_t(syscall(SYS_gettid));
    });
    t.join();
    EXPECT_EQ(other, otherOs);
    EXPECT_NE(other, mine);
}

TEST(Thread, LockIsRecursive)
{
    qvxRecursiveLock lock;
    qvxLockGuard outer(lock);
    EXPECT_TRUE(lock.try_lock());   // the same thread re-enters
    // Gives back the second hold only; outer keeps the first, so the other thread must fail.
    lock.unlock();
    bool otherGotIt = true;
    std::thread t([&] { otherGotIt = lock.try_lock(); });
    t.join();
    EXPECT_FALSE(otherGotIt);
}

}  // namespace
