// What logging costs while it is off: a QVX_LOG line and a scope trace, as
// they stand in nearly every operation of the system; and while it is on,
// a line from a place that has written its share (a host call asked
// thousands of times a second), which is counted, not written.
#include "base/message/qvxLog.h"

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void logLineWhileOff(benchmark::State& state)
{
    double value = 1.5;
    for (auto _ : state) {
        QVX_LOG(QVX_LOG_VERBOSE, "value %f of %s", value, "parameter");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(logLineWhileOff);

void scopeTraceWhileOff(benchmark::State& state)
{
    for (auto _ : state) {
        QVX_SCOPE("qvxcGenericNative<float, 0>::processBlock");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(scopeTraceWhileOff);

// A session log of its own in a folder of its own, removed at exit.
bool startLogInScratchFolder()
{
    char pattern[] = "/tmp/log_bench.XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    static const std::string folder = pattern;
    std::atexit([] { std::filesystem::remove_all(folder); });
    {
        std::ofstream registry(folder + "/registry.ini");
        registry << "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" << folder << "/\n";
    }
    setenv("QVX_REGISTRY", (folder + "/registry.ini").c_str(), 1);
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    return qvxStartSessionLog("log_bench");
}

void heldBackLineWhileOn(benchmark::State& state)
{
    static const bool on = startLogInScratchFolder();
    if (!on) {
        state.SkipWithError("the session log did not start");
        return;
    }
    int index = 0;
    for (int i = 0; i < 300; ++i)   // the place's burst, written before the timing
        QVX_LOG(QVX_LOG_TEXTDUMP, "getParameter: %d", i);
    for (auto _ : state) {
        QVX_LOG(QVX_LOG_TEXTDUMP, "getParameter: %d", ++index);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(heldBackLineWhileOn)->Threads(1)->Threads(4);

}  // namespace
