// The user guide the build makes, read by poppler's tools as any PDF reader
// would: a valid document of more than one page whose text is the guide's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

const std::string kGuide = std::string(QVX_TEST_INSTALL_DIR) + "/userguide.pdf";

// What the command wrote to its standard output; its exit status in status.
std::string run(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

}  // namespace

TEST(UserGuide, IsAValidPdfWithTheGuidesChapters)
{
    int status = 0;
    const std::string info = run("pdfinfo '" + kGuide + "' 2>&1", status);
    ASSERT_EQ(status, 0) << info;
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_GE(std::stoi(info.substr(pages + 6)), 2);

    const std::string text = run("pdftotext '" + kGuide + "' - 2>&1", status);
    ASSERT_EQ(status, 0) << text;
    for (const char* chapter : {"Starting CorvaneLive", "Audio and MIDI set-up", "Building a rack", "Programs and banks",
                                "MIDI learn", "The tweak dialog", "The plug-in"})
        EXPECT_NE(text.find(chapter), std::string::npos) << chapter;
}
