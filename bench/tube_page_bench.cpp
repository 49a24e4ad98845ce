// ms per Bode view of the tube-stage page, without its window: the sixteen
// sweeps through a private stage and the curves of the last one (two
// 32768-point transforms). A 12AX7 plate follower and an EL34 push-pull
// pair, each at its type's defaults.

#include <benchmark/benchmark.h>

#include "dsp/circuit/qvxcTubeTypes.h"
#include "dsp/measure/qvxBodeFlogger.h"
#include "gui/tweak/TweakModuleTubeV2.h"

namespace {

void bodeView(benchmark::State& state)
{
    qvxcTubeParams record;
    qvxcTubeTypes::loadTubeType(int(state.range(0)), &record);
    for (auto _ : state) {
        qvxBodeFlogger<double, 1> flogger;
        qvxSweepTubeStage(record, flogger);
        const qvxBodeResult r = flogger.computeBode(1, 0);
        benchmark::DoNotOptimize(r.magnitude.data());
    }
}
BENCHMARK(bodeView)->Arg(1)->Arg(15)->ArgName("tube")->Unit(benchmark::kMillisecond);

}  // namespace
