// Every kind's reported tail against what it does: a burst of a tone rich in
// harmonics goes in, then silence, and the module's own output is watched as
// the engine watches a quiet chain: once its output meter has stayed below
// -80 dBFS for the tail the kind reports, the engine lets the chain idle. Any
// sound above -80 dBFS after that point is a tail cut short, as a loop's
// next echo after a quiet gap would be; output that never stays below -80
// dBFS keeps the chain running forever. The 32-bit engine, on the modules'
// own process, without the engine's gating.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/CorvaneTrion/engine/productTestSupport.h"

using namespace cvxTest;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int32_t BLOCK = 256;
// The engine's silence threshold: -80 dB in its own convention.
const double SILENCE = std::exp(-80.0 / 8.656);

// Half a second of a 110 Hz tone with its harmonics, at -6 dBFS.
float burst(int64_t i, double rate)
{
    const double t = double(i) / rate;
    double x = 0.0;
    for (int h = 1; h <= 8; ++h)
        x += std::sin(2 * PI * 110.0 * h * t) / h;
    return float(0.5 * x / 2.7);
}

struct Tail {
    int64_t reported = 0;  // samples
    int64_t idleAt = -1;   // samples after the burst at which the engine would idle; -1 never
    int64_t cutAt = -1;    // samples after the burst of the first sound above -80 dBFS after that; -1 none
};

// The kind alone, prepared by the engine, its process run on the burst and
// then on silence for window samples.
template <typename T, int Q>
Tail measureTail(ProductEngine<T, Q>& engine, int32_t kind, int64_t window)
{
    Tail tail;
    engine.insertModuleLast(kind);
    auto* module = static_cast<qvxcModuleCore<T, Q>*>(engine.getChain().back());
    const double rate = engine.getInternalSampleRate();
    tail.reported = std::max<int64_t>(module->getTailSamples(), 0);
    const int32_t channels = std::clamp(module->getProcessChannels(), int32_t(1), int32_t(2));
    qvxcSampleBuffer<T> buffers[2];
    buffers[0].allocate(BLOCK);
    buffers[1].allocate(BLOCK);
    const int64_t burstLength = int64_t(rate / 2);
    // The engine's view: a block's peak, its output meter (a tenth of the
    // peak and nine tenths of the meter before), and the tail left, which a
    // loud block sets to the reported tail and a quiet one counts down.
    double meter = 0.0;
    int64_t tailLeft = tail.reported;
    for (int64_t at = 0; at < burstLength + window && tail.cutAt < 0; at += BLOCK) {
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < BLOCK; ++i)
                buffers[c].data()[i] = at + i < burstLength ? T(burst(at + i, rate)) : T(0);
        module->process(buffers, BLOCK, channels);
        double peak = 0.0;
        for (int c = 0; c < channels; ++c)
            for (int32_t i = 0; i < BLOCK; ++i)
                peak = std::max(peak, std::fabs(double(buffers[c].data()[i])));
        if (!std::isfinite(peak))
            peak = 1.0;
        const int64_t after = at - burstLength;
        if (after < 0) {
            meter = 0.1 * peak + 0.9 * meter;
            continue;
        }
        if (tail.idleAt >= 0) {
            if (!(peak < SILENCE))
                tail.cutAt = after;
            continue;
        }
        if (meter < SILENCE) {
            if (tailLeft <= 0)
                tail.idleAt = after;
            tailLeft -= BLOCK;
        } else {
            tailLeft = tail.reported;
        }
        meter = 0.1 * peak + 0.9 * meter;
    }
    engine.deleteModule(engine.getChain().back());
    return tail;
}

// How long after the burst the module's own output stays above -80 dB of its
// loudest sample during the burst, watched over window samples of silence.
template <typename T, int Q>
int64_t ringsFor(ProductEngine<T, Q>& engine, int32_t kind, int64_t window)
{
    engine.insertModuleLast(kind);
    auto* module = static_cast<qvxcModuleCore<T, Q>*>(engine.getChain().back());
    const double rate = engine.getInternalSampleRate();
    const int32_t channels = std::clamp(module->getProcessChannels(), int32_t(1), int32_t(2));
    qvxcSampleBuffer<T> buffers[2];
    buffers[0].allocate(BLOCK);
    buffers[1].allocate(BLOCK);
    const int64_t burstLength = int64_t(rate / 2);
    double loudest = 0.0;
    int64_t last = 0;
    for (int64_t at = 0; at < burstLength + window; at += BLOCK) {
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < BLOCK; ++i)
                buffers[c].data()[i] = at + i < burstLength ? T(burst(at + i, rate)) : T(0);
        module->process(buffers, BLOCK, channels);
        for (int c = 0; c < channels; ++c)
            for (int32_t i = 0; i < BLOCK; ++i) {
                const double v = std::fabs(double(buffers[c].data()[i]));
                if (at + i < burstLength)
                    loudest = std::max(loudest, v);
                else if (v > 1e-4 * loudest)
                    last = at + i - burstLength + 1;
            }
    }
    engine.deleteModule(engine.getChain().back());
    return last;
}

// Every kind alone in a 32-bit product engine at 44.1 kHz: check(engine,
// kind, reported tail, window) for each, the window room for a last sound as
// late as the tail, the quiet after it, and three seconds beyond for output
// that never settles. The splitter's parts come and go as a group and are
// left out.
template <typename Check>
void forEveryKind(Check&& check)
{
    DataFolder folder;
    qvxEngineTest::MessageLog::record();
    RecordingWrapper wrapper;
    ProductEngine<float, 0> engine(&wrapper);
    engine.postCtor(-1, -1);
    engine.loadDefaultPreset();
    engine.setExternalSampleRate(44100.0f);
    const double rate = engine.getInternalSampleRate();
    const std::vector<MODULE_CORE_INFO> kinds = engine.getModuleCores();
    for (size_t k = 0; k < kinds.size(); ++k) {
        const std::string name = kinds[k].sname;
        if (name.empty() || name.rfind("utl_splitter", 0) == 0)
            continue;
        SCOPED_TRACE(name);
        while (engine.getModuleCount() > 0)
            engine.deleteModule(engine.getChain().back());
        engine.insertModuleLast(int32_t(k));
        if (engine.getModuleCount() != 1)
            continue;
        const int64_t reported =
            std::max<int64_t>(static_cast<qvxcModuleCore<float, 0>*>(engine.getChain().back())->getTailSamples(), 0);
        engine.deleteModule(engine.getChain().back());
        const int64_t window = std::min<int64_t>(2 * reported + int64_t(3 * rate), int64_t(60 * rate));
        check(engine, int32_t(k), reported, window);
    }
}

}  // namespace

TEST(Tails, NoKindSoundsAgainAfterItsReportedTailHasPassedInSilence)
{
    int checked = 0;
    forEveryKind([&](ProductEngine<float, 0>& engine, int32_t kind, int64_t, int64_t window) {
        const double rate = engine.getInternalSampleRate();
        const Tail tail = measureTail(engine, kind, window);
        ++checked;
        EXPECT_GE(tail.idleAt, 0) << "never stays below -80 dBFS";
        EXPECT_LT(tail.cutAt, 0) << "sounds again " << 1000.0 * double(tail.cutAt - tail.idleAt) / rate
                                 << " ms after the chain would idle (tail " << 1000.0 * double(tail.reported) / rate
                                 << " ms)";
    });
    EXPECT_GT(checked, 50);
}

// A reported tail is as long as the kind's loops ring: at least the time its
// output takes to fall by 80 dB after the input stops, and not so much
// longer that a quiet chain keeps running for nothing. Kinds without a loop
// (filters whose low end dies away within half a second) need no tail: the
// engine's own meter sees them fall.
TEST(Tails, EachReportedTailIsTheTimeItsLoopsTakeToFallBy80Decibels)
{
    int loops = 0;
    forEveryKind([&](ProductEngine<float, 0>& engine, int32_t kind, int64_t reported, int64_t window) {
        const double rate = engine.getInternalSampleRate();
        const int64_t rings = ringsFor(engine, kind, window);
        if (double(rings) < 0.5 * rate)
            return;
        ++loops;
        EXPECT_GE(reported, rings) << "rings " << double(rings) / rate << " s, reports " << double(reported) / rate
                                   << " s";
        EXPECT_LE(double(reported), 2.5 * double(rings) + 0.5 * rate)
            << "rings " << double(rings) / rate << " s, reports " << double(reported) / rate << " s";
    });
    // The reverbs and the delays at their defaults.
    EXPECT_GE(loops, 5);
}
