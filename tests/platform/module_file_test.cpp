/*
 * Checks that qvxModuleFileName names the module that calls it: the executable here, the plug-in
 * when the plug-in's own function asks. Both expected paths go through canonical, so the answer
 * must be absolute, with symbolic links resolved.
 */
#include "platform/qvxModuleFile.h"

#include "platform/qvxDynamicLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ModuleFile, ProgramIsTheRunningExecutable)
{
    EXPECT_EQ(qvxModuleFileName(), std::filesystem::canonical("/proc/self/exe").string());
}

TEST(ModuleFile, InsideASharedLibraryItIsTheLibrary)
{
    qvxDynamicLibrary library(QVX_TEST_PLUGIN);
    ASSERT_TRUE(library.isOpen()) << library.error();
    auto moduleFile = reinterpret_cast<const char* (*)()>(library.symbol("qvxTestPluginModuleFile"));
    ASSERT_NE(moduleFile, nullptr) << library.error();
    EXPECT_EQ(std::string(moduleFile()), std::filesystem::canonical(QVX_TEST_PLUGIN).string());
}

}  // namespace
