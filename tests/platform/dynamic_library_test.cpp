/*
 * Checks opening a shared library, looking up names in it and closing it again, against a test
 * plug-in whose path comes in as QVX_TEST_PLUGIN. One test follows a library through open, lookup
 * and close. The other gives open() paths that cannot be loaded and expects a text in error() each
 * time.
 */
#include "platform/qvxDynamicLibrary.h"

#include "tests/support/qvxTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(DynamicLibrary, FindsOnlyTheLibrarysOwnSymbols)
{
    qvxDynamicLibrary library;
    ASSERT_TRUE(library.open(QVX_TEST_PLUGIN)) << library.error();
    auto answer = reinterpret_cast<int (*)()>(library.symbol("qvxTestPluginAnswer"));
    ASSERT_NE(answer, nullptr) << library.error();
    EXPECT_EQ(answer(), 42);

    // puts lives in the C library, a dependency of the plug-in: plain dlsym
    // on the handle finds it, our lookup must not.
    void* raw = dlopen(QVX_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(raw, nullptr);
    EXPECT_NE(dlsym(raw, "puts"), nullptr);
    dlclose(raw);
    EXPECT_EQ(library.symbol("puts"), nullptr);
    EXPECT_FALSE(library.error().empty());
    EXPECT_EQ(library.symbol("noSuchSymbol"), nullptr);
    EXPECT_EQ(library.symbol(nullptr), nullptr);

    library.close();
    EXPECT_FALSE(library.isOpen());
    // The name that resolved above gives null once the library is closed; the pointer in answer
    // must not be called from here on.
    EXPECT_EQ(library.symbol("qvxTestPluginAnswer"), nullptr);
}

TEST(DynamicLibrary, FilesThatAreNoLibrariesFailWithAReason)
{
    qvxTest::TempDir dir;
    qvxTest::writeFile(dir.file("fake.so"), "not an ELF file");
    for (const std::string& path : {dir.file("fake.so"), dir.file("missing.so"), dir.path()}) {
        qvxDynamicLibrary library;
        EXPECT_FALSE(library.open(path)) << path;
        EXPECT_FALSE(library.isOpen());
        EXPECT_FALSE(library.error().empty()) << path;
    }
}

}  // namespace
