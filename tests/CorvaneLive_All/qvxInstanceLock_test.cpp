// The instance lock between two holders. flock's locks belong to open files,
// so two holders in one process conflict as two processes do; a child
// process meets the lock this one holds.
#include <gtest/gtest.h>

#include <sys/stat.h>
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

// The holder removes its file as it ends; one refused leaves it to the
// holder; what is not a regular file is not ours, so it is neither locked
// nor removed.
TEST(InstanceLock, TheHolderRemovesItsFileAndNothingElse)
{
    qvxTest::TempDir dir;
    const std::string path = dir.file("live.lock");
    {
        qvxInstanceLock holder(path);
        ASSERT_TRUE(holder.held());
        {
            qvxInstanceLock refused(path);
            EXPECT_FALSE(refused.held());
        }
        EXPECT_TRUE(qvxTest::fileExists(path)) << "the refused one removed the holder's file";
    }
    EXPECT_FALSE(qvxTest::fileExists(path)) << "live.lock stayed after its holder ended";

    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    {
        qvxInstanceLock onFifo(path);
        EXPECT_TRUE(onFifo.held());
    }
    struct stat status {};
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}
