// What programs and banks write to the session log: the CPU estimate of a
// loaded program (none when a kind has no figure), and the lines of refused
// operations. One session log per process, hence an executable of its own.
#include <gtest/gtest.h>

#include "base/message/qvxLog.h"
#include "tests/engine/core/programTestSupport.h"
#include "tests/support/qvxTestSupport.h"

using namespace qvxProgramTest;

namespace {

template <typename T, int Q>
void loadPrograms()
{
    ProgramEngine<T, Q> e;
    e.cpuFigures() = {{"test_stereo", 0.5, 1.5}, {"test_mono", 0.5, 1.5}};
    const int32_t bank = e.newBank();
    ASSERT_GE(bank, 0);
    e.add("test_stereo");
    e.add("test_mono");   // one channel: the mono figure
    ASSERT_EQ(e.saveProgram("", bank, "known", 0), 0);
    e.add("test_switch");
    ASSERT_EQ(e.saveProgram("", bank, "unknown", 2), 2);
    e.loadProgram(0);   // 2 us per sample at the internal rate
    e.loadProgram(1);   // empty slot: empty rack
    e.loadProgram(2);   // test_switch has no figure: no estimate
    e.loadProgram(-1);
    e.selectBank(7);
    e.load("KZ2a");
}

}  // namespace

TEST(ProgramsLog, CpuEstimateAndRefusals)
{
    qvxBankTest::DataFolder folder;
    qvxBankTest::Messages::install();
    ASSERT_TRUE(qvxStartSessionLog("programs"));
    loadPrograms<float, 0>();
    loadPrograms<double, 1>();
    qvxStopSessionLog();

    const std::string page = qvxTest::readFile(folder.file("Session.htm"));
    ASSERT_FALSE(page.empty());
    // 2 us per sample at 44100 and at 4 x 44100 Hz.
    EXPECT_EQ(qvxTest::occurrences(page, "Estimated CPU load for this preset is 8.82 %"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "Estimated CPU load for this preset is 35.28 %"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "Estimated CPU load for this preset is 0.00 %"), 2u);
    EXPECT_EQ(qvxTest::occurrences(page, "Estimated CPU load for this preset is"), 4u);
    EXPECT_EQ(qvxTest::occurrences(page, "Setting program through id = 2"), 2u);
    EXPECT_EQ(qvxTest::occurrences(page, "loadProgram canceled; iPresetID == -1"), 2u);
    EXPECT_EQ(qvxTest::occurrences(page, "Bank 7 does not exist"), 2u);
    EXPECT_EQ(qvxTest::occurrences(page, "This is not a preset we can read! Is it a bank?"), 2u);
}
