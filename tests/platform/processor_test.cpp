/*
 * Checks how processor facts are taken from the text of /proc/cpuinfo and served as values of a
 * registry key. The first test gives qvxCpuinfoField a fixed text. The second reads the real file
 * and compares its model name with what qvxRegistry answers for the processor key, and the last
 * looks the class name up in a fixed set.
 */
#include "platform/qvxProcessor.h"
#include "platform/qvxRegistry.h"

#include "tests/support/qvxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace {

const char kProcessorKey[] = "Hardware\\Description\\System\\CentralProcessor\\0";

TEST(Processor, CpuinfoFieldsComeFromTheFirstProcessor)
{
    const std::string info = "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 85\n"
                             "model name\t: Example CPU @ 2.00GHz\nstepping\t: 7\nflags\t\t:\n\n"
                             "processor\t: 1\nmodel name\t: Other\n";
    EXPECT_EQ(qvxCpuinfoField(info, "model name"), "Example CPU @ 2.00GHz");
    EXPECT_EQ(qvxCpuinfoField(info, "model"), "85");
    // A field with nothing after its colon and a field that is absent both give an empty string,
    // so a caller cannot tell them apart.
    EXPECT_EQ(qvxCpuinfoField(info, "flags"), "");
    EXPECT_EQ(qvxCpuinfoField(info, "cache size"), "");
}

TEST(Processor, RegistryProcessorKeyAnswersFromCpuinfo)
{
    // Keeps a registry file named by the environment out of the search.
    unsetenv("QVX_REGISTRY");
    const std::string info = qvxTest::readFile("/proc/cpuinfo");
    const std::string modelName = qvxCpuinfoField(info, "model name");
    if (modelName.empty())
        GTEST_SKIP() << "/proc/cpuinfo names no model on this machine";
    std::string value;
    ASSERT_TRUE(qvxRegistry::readValue(kProcessorKey, "ProcessorNameString", value));
    EXPECT_EQ(value, modelName);
    ASSERT_TRUE(qvxRegistry::readValue(kProcessorKey, "Identifier", value));
    char machine[64];
    int family = -1, model = -1, stepping = -1, used = 0;
    // %n stores how many characters were read and is not counted in the result, hence 4 for five
    // arguments.
    EXPECT_EQ(sscanf(value.c_str(), "%63s Family %d Model %d Stepping %d%n", machine, &family, &model, &stepping,
                     &used),
              4)
        << value;
    // Equal lengths show that nothing follows the stepping number.
    EXPECT_EQ(size_t(used), value.size()) << value;
    EXPECT_FALSE(qvxRegistry::readValue(kProcessorKey, "FeatureSet", value));
}

TEST(Processor, ClassNameIsOneOfTheTen)
{
    const std::set<std::string> names = {"generic",     "pentium",     "pentium_MMX",
                                         "pentium_pro", "pentium_ii",  "pentium_iii",
                                         "pentium_iii_no_xmm_regs",    "pentium_4",
                                         "pentium_4_sse3",             "pentium_m"};
    EXPECT_TRUE(names.count(qvxProcessorClassName())) << qvxProcessorClassName();
#if defined(__x86_64__)
    EXPECT_NE(std::string(qvxProcessorClassName()), "generic");   // x86_64 always has SSE2
#endif
}

}  // namespace
