// The measurement pages' costs: the analyses alone (frequency response,
// impulse response with its shift, harmonic distortion) on 8192 measured
// frames; the silence each page's measurement costs the audio output, from
// the skip raised to the skip lowered, over pre_tolvikHexan and
// amp_tolvikHexan in both engines; and the impulse-response render of a save.
// The pages need an X display (run under xvfb-run).
#include "bench/benchToolkit.h"

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "engine/core/Xi_miscCoreAccess.h"
#include "base/core/qvxAppPaths.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "gui/tweak/qvxMeasurePages.h"
#include "gui/tweak/qvxMeasureRun.h"
#include "bench/qvxSilentHost.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

bool startToolkit()
{
    return qvxBenchToolkit("measure_bench");
}

// A measured impulse of a short filter, as the response pages see it.
std::vector<float> measuredImpulse()
{
    std::vector<float> x(QVX_MEASURE_FRAMES, 0.0f);
    const float taps[4] = {0.005f, 0.0025f, -0.00125f, 0.000625f};
    for (int i = 0; i < 4; ++i)
        x[size_t(QVX_MEASURE_FRAMES / 2 + i)] = taps[i];
    return x;
}

// range(0): 0 frequency response, 1 impulse response (and its shift to 0 dB),
// 2 harmonic distortion of a softly clipped 150 Hz sine.
void BM_analysis(benchmark::State& state)
{
    const int kind = int(state.range(0));
    std::vector<float> source = measuredImpulse();
    if (kind == 2)
        for (int i = 0; i < QVX_MEASURE_FRAMES; ++i)
            source[size_t(i)] = float(std::tanh(3.0 * std::sin(2 * M_PI * 150.0 * i / 44100.0)));
    std::vector<float> signal(source.size()), level(QVX_MEASURE_FRAMES / 2), phase(QVX_MEASURE_FRAMES / 2);
    for (auto _ : state) {
        signal = source;
        if (kind == 2) {
            benchmark::DoNotOptimize(qvxAnalyseHarmonics(signal.data(), 150.0f, 44100.0f, 6, level.data()));
            continue;
        }
        const qvxMeasureCurves c = qvxAnalyseImpulse(signal.data(), level.data(), phase.data());
        if (kind == 1)
            for (float& l : level)
                l -= c.levelMax;
        benchmark::DoNotOptimize(level.data());
    }
    state.SetLabel(kind == 0 ? "frequency response" : kind == 1 ? "impulse response" : "harmonic distortion");
}
BENCHMARK(BM_analysis)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The product engine, noting how long its output stays skipped.
template <typename T, int Q>
class TimedEngine : public CvxNative_regular<T, Q> {
public:
    explicit TimedEngine(qvxHostHooks* host) : CvxNative_regular<T, Q>(host) {}
    void doSkipProcessing(bool fast, bool noDelay) override
    {
        if (this->getSkipCounter() == 0)
            m_from = std::chrono::steady_clock::now();
        CvxNative_regular<T, Q>::doSkipProcessing(fast, noDelay);
    }
    void dontSkipProcessing() override
    {
        CvxNative_regular<T, Q>::dontSkipProcessing();
        if (this->getSkipCounter() == 0)
            silence += std::chrono::steady_clock::now() - m_from;
    }
    std::chrono::duration<double> silence{0};

private:
    std::chrono::steady_clock::time_point m_from;
};

template <typename T, int Q>
struct Rack {
    explicit Rack(const char* kind) : engine(&host)
    {
        engine.LoadModuleCoreCategories();
        engine.LoadModuleCoreList();
        engine.insertModuleLast(engine.findModuleCore(kind));
        module = engine.getModuleCount() > 0 ? engine.getChain()[0] : nullptr;
        if (module && !module->isPrepared())
            module->prepare();
    }
    qvxSilentHost host{"measure_bench"};
    TimedEngine<T, Q> engine;
    Xi_miscCoreAccess* module = nullptr;
};

const char* const kKinds[2] = {"pre_tolvikHexan", "amp_tolvikHexan"};
const char* const kPages[6] = {"frequency response", "impulse response", "harmonic distortion",
                               "oscilloscope",       "transient",        "impulse-response render"};

// range(0): the page (kPages); range(1): the kind (kKinds). Time: the
// output's silence per measurement, in ms.
template <typename T, int Q>
void BM_silence(benchmark::State& state)
{
    if (!startToolkit()) {
        state.SkipWithError("no X display");
        return;
    }
    const int page = int(state.range(0));
    Rack<T, Q> rack(kKinds[state.range(1)]);
    if (!rack.module) {
        state.SkipWithError("kind not available");
        return;
    }
    TweakModuleFrequencyResponse fr(nullptr, wxID_ANY, "Frequency response");
    TweakModuleIR ir(nullptr, wxID_ANY, "Save as IR...");
    TweakModuleThdAnalysis hd(nullptr, wxID_ANY, "Harmonic Distortion Analysis");
    TweakModuleOscilloscope scope(nullptr, wxID_ANY, "Oscilloscope");
    TweakModuleTransient transient(nullptr, wxID_ANY, "Transient");
    ir.m_pModule = rack.module;
    for (auto _ : state) {
        rack.engine.silence = std::chrono::duration<double>(0);
        switch (page) {
        case 0: fr.set(rack.module); break;
        case 1: ir.set(rack.module); break;
        case 2: hd.set(rack.module); break;
        case 3: scope.set(rack.module); break;
        case 4: transient.set(rack.module); break;
        default: {
            int32_t frames = 0, channels = 0;
            benchmark::DoNotOptimize(ir.renderImpulseResponse(&frames, &channels));
            break;
        }
        }
        state.SetIterationTime(rack.engine.silence.count());
    }
    state.SetLabel(std::string(kPages[page]) + ", " + kKinds[state.range(1)] + (Q ? ", 64-bit" : ", 32-bit"));
}
BENCHMARK_TEMPLATE(BM_silence, float, 0)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_silence, double, 1)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
