// What logging costs while it is off: a QVX_LOG line and a scope trace, as
// they stand in nearly every operation of the system.
#include "base/message/qvxLog.h"

#include <benchmark/benchmark.h>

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

}  // namespace
