// The fuzz targets' budget per input: CPU time past it ends the process with
// its message, time spent waiting does not count, and without the variable
// nothing is armed.
#include <gtest/gtest.h>

#include <ctime>
#include <cstdlib>
#include <time.h>

#include "tests/fuzz/fuzzCpuBudget.h"

namespace {

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Busy until the process has spent seconds more of CPU time.
void spin(double seconds)
{
    const double until = processCpuSeconds() + seconds;
    volatile double sink = 0;
    while (processCpuSeconds() < until)
        sink = sink + 1.0;
}

// Five inputs of 0.1 s of CPU each and a wait far past a budget of 0.2 s:
// together more than it, each one well inside.
void fiveInputsInsideTheBudget()
{
    setenv("QVX_FUZZ_CPU_SECONDS", "0.2", 1);
    for (int input = 0; input < 5; ++input) {
        const qvxFuzzCpuBudget budget;
        spin(0.1);
        const timespec wait{0, 300000000};
        nanosleep(&wait, nullptr);
    }
    std::exit(0);
}

}  // namespace

TEST(FuzzCpuBudgetDeathTest, CpuTimePastTheBudgetEndsTheInput)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            setenv("QVX_FUZZ_CPU_SECONDS", "0.2", 1);
            const qvxFuzzCpuBudget budget;
            spin(5.0);
        },
        "more CPU time than QVX_FUZZ_CPU_SECONDS");
}

TEST(FuzzCpuBudgetDeathTest, WaitingIsNotCountedAndEachInputStartsAfresh)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fiveInputsInsideTheBudget(), ::testing::ExitedWithCode(0), "");
}

TEST(FuzzCpuBudget, NothingIsArmedWithoutTheVariable)
{
    unsetenv("QVX_FUZZ_CPU_SECONDS");
    EXPECT_EQ(qvxFuzzCpuBudget::seconds(), 0.0);
    const qvxFuzzCpuBudget budget;
    itimerval t{};
    getitimer(ITIMER_PROF, &t);
    EXPECT_EQ(t.it_value.tv_sec, 0);
    EXPECT_EQ(t.it_value.tv_usec, 0);
}
