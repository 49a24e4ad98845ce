// The instance lock between two holders. flock's locks belong to open files,
// so two holders in one process conflict as two processes do; a child
// process meets the lock this one holds.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "CorvaneLive_All/qvxInstanceLock.h"
#include "tests/support/qvxTestSupport.h"

TEST(InstanceLock, OneHolderAtATimeAndTheLockGoesWithItsHolder)
{
    qvxTest::TempDir dir;
    const std::string path = dir.file("live.lock");
    {
        qvxInstanceLock first(path);
        EXPECT_TRUE(first.held());
        qvxInstanceLock second(path);
        EXPECT_FALSE(second.held());
    }
    qvxInstanceLock again(path);
    EXPECT_TRUE(again.held()) << "the lock outlived its holder";

    // Another process cannot take it while this one holds it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qvxInstanceLock inChild(path);
        _exit(inChild.held() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the child took a lock this process holds";
}

TEST(InstanceLock, NoFolderOrAnUnwritableOneLocksNothingAndHoldsNoOneBack)
{
    for (const char* path : {"", "/nonexistent-folder/live.lock"}) {
        SCOPED_TRACE(path);
        qvxInstanceLock first(path);
        qvxInstanceLock second(path);
        EXPECT_TRUE(first.held());
        EXPECT_TRUE(second.held());
    }
}
