// Stored files open without waiting: a FIFO with no partner, a device or a
// folder at a stored file's path is refused at once with its own error,
// through the file layer and the text file reader alike; a regular file
// opens and its reads and writes block as usual.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/core/qvxFile.h"
#include "platform/qvxStoredFileOpen.h"
#include "base/textfile/qvxTextFile.h"
#include "tests/support/qvxTestSupport.h"

TEST(StoredFileOpen, OnlyRegularFilesOpenAndNothingWaits)
{
    qvxTest::TempDir dir;
    const std::string regular = dir.file("options.ini");
    qvxTest::writeFile(regular, "log = true\n");
    const std::string fifo = dir.file("live_preset.dat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.file("banks");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    struct Case {
        std::string path;
        int flags;
        int error;   // 0: opens
    };
    const Case cases[] = {
        {regular, O_RDONLY, 0},
        {regular, O_WRONLY | O_APPEND, 0},
        {dir.file("new.dat"), O_WRONLY | O_CREAT | O_EXCL, 0},
        {fifo, O_RDONLY, EINVAL},
        {fifo, O_WRONLY, ENXIO},   // no reader: refused by the open itself
        {fifo, O_RDWR, EINVAL},
        {"/dev/null", O_RDONLY, EINVAL},
        {folder, O_RDONLY, EISDIR},
        {dir.file("missing.dat"), O_RDONLY, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " flags " + std::to_string(c.flags));
        errno = 0;
        const int fd = qvxOpenStoredFile(c.path, c.flags);
        if (c.error == 0) {
            ASSERT_GE(fd, 0) << std::strerror(errno);
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads and writes block again";
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.error) << std::strerror(errno);
        }
    }

    // The file layer and the text reader over the same paths.
    qvxFile read(fifo, qvxFile::modeRead);
    EXPECT_FALSE(read.IsOpened());
    qvxFile write(fifo, qvxFile::modeWrite);
    EXPECT_FALSE(write.IsOpened());
    qvxTextFile text(fifo);
    EXPECT_FALSE(text.Open());
    qvxTextFile options(regular);
    ASSERT_TRUE(options.Open());
    EXPECT_EQ(options.GetLineCount(), 1u);
}
