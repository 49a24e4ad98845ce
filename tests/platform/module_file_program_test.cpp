// A program's module file when the tree's folders are libraries of their
// own, as a sanitizer build links them: still the program, so that it finds
// its data folder beside itself rather than beside a library.
#include "platform/qvxModuleFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ModuleFileOfAProgram, IsTheExecutableWhereverTheFoldersLibrariesLie)
{
    EXPECT_EQ(qvxModuleFileName(), std::filesystem::canonical("/proc/self/exe").string());
}

}  // namespace
