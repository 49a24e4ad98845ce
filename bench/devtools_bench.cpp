// One display update of the Bode comparison dialog's analysis at the
// length the tube-stage page records (32768 values at 44100 Hz): mode 0
// (two transforms, magnitude and phase, a probe curve) and mode 2 (the
// difference and three filter responses besides, one filter integrated),
// each with and without smoothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "devtools/qvxBodeAnalysis.h"

namespace {

constexpr int32_t N = 32768;

void update(benchmark::State& state)
{
    const int32_t mode = int32_t(state.range(0));
    const bool smooth = state.range(1) != 0;
    std::vector<double> reference(N, 0.0), probe(N);
    reference[0] = 1.0;
    double y = 0;
    for (int32_t i = 0; i < N; ++i) {
        y = (i == 0 ? 1.0 : 0.0) + 0.7 * y;
        probe[size_t(i)] = 0.3 * y;
    }
    qvxProbeCurve curve;
    for (int i = 0; i < 1999; ++i) {
        curve.frequencies.data[i] = 10.0 * std::pow(2200.0, i / 1998.0);
        curve.levels.data[i] = -3.0;
    }
    curve.count = 1999;
    qvxBodeSettings s;
    s.type[0] = QVX_BODE_HIGHSHELF_M;
    s.frequency[0] = 2000;
    s.coarseDb[0] = 6;
    s.type[1] = QVX_BODE_EQ;
    s.type[2] = QVX_BODE_LOWPASS;
    qvxBodeFilters filters;
    qvxAlignedDoubles work[QVX_BODE_WORK_ARRAYS];
    qvxBodeOutcome outcome;
    qvxBodeRequest r;
    r.reference = reference.data();
    r.probe1 = probe.data();
    r.n = N;
    r.fs = 44100.0f;
    r.probe2 = &curve;
    r.mode = mode;
    r.smooth = smooth;
    r.integrate[0] = true;
    for (auto _ : state) {
        filters.setUp(s, r.fs);
        benchmark::DoNotOptimize(qvxBodeAnalyse(r, filters, work, &outcome));
    }
}

}  // namespace

BENCHMARK(update)->ArgsProduct({{0, 2}, {0, 1}})->ArgNames({"mode", "smooth"})->Unit(benchmark::kMillisecond);
