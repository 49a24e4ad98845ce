// One tube stage of a module driven hard, measured from outside. With every
// other tube stage of the module bypassed (a bypassed stage is a straight
// line), its transformer bypassed and its supply held full, the module is a
// linear part H1, the stage S and a linear part H2. H1 is the input
// section's gain, known from the record's nominal level and the circuit's
// divider before the stage. H2 H1 follows from a render with S bypassed as
// well, over the test's own bypassed stage's response B: H2 H1 = R / B. The
// test's own stage, prepared from the module's record at the module's rate,
// gives the reference steps (tubeReference.h), which a sine of H1's
// amplitude drives; H2 times their harmonics is what the module must give.
// A module that runs the stage with another step, sag, record or input, or
// drives it with a wrong level, misses the fundamental's compression and
// the harmonics' levels.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/dsp/circuit/tubeReference.h"
#include "tests/support/qvxModuleHarness.h"

namespace largeSignalStage {

using namespace stageResponses;
using qvxModuleHarness::Bench;
using qvxModuleHarness::Image;

enum class Step { single, oversampled, pushPull };

struct Word {
    size_t at;
    int32_t value;
    bool isFloat;
};

inline Word intWord(size_t at, int32_t v) { return {at, v, false}; }
inline Word floatWord(size_t at, float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    return {at, bits, true};
}

// One stage of one kind: where its record lies, the step the module runs it
// with, where its input section's record lies and the circuit's divider
// between that section and the grid (the gain to the grid is the section's
// nominal level times the divider; the push-pull stage's phases get -gain
// and +gain times the input), whether the module runs the stage in double
// whatever its engine, the other stages' records to bypass, further words
// (supply held full, transformer bypassed), settings, and the drive levels
// in dBFS.
struct Row {
    const char* kind;
    const char* stage;
    size_t record;
    Step step;
    size_t signalIO;
    double divider;
    bool doubleStage;
    std::vector<size_t> bypassed = {};
    std::vector<Word> words = {};
    std::vector<Setting> settings = {};
    std::vector<double> levelsDb = {};
};

inline constexpr size_t kDisabled = offsetof(qvxcTubeParams, disabled);
// Whole periods in every rate's second. The low one keeps every harmonic in
// the band where a stage's steps differ least; the high one puts them where
// the oversampled step's interpolation, decimation and aliasing differ from
// the plain step's.
inline constexpr double kFundamentals[] = {200, 2400};
inline constexpr int kHarmonics = 5;

// The stage's output for input x, through `step`.
template <typename Stage, typename T>
double through(Stage& s, Step step, double x)
{
    switch (step) {
    case Step::single: return double(s.processSample(T(x), T(1), 0));
    case Step::oversampled: return double(s.processSampleOversampled(T(x), T(1), 0));
    default: return double(s.processPushPull(T(-x), T(x), T(1), 0));
    }
}

inline double through(tubeReference::Stage& s, Step step, double x)
{
    switch (step) {
    case Step::single: return s.processSample(x, 0, 0);
    case Step::oversampled: return s.processSampleOversampled(x, 0, 0);
    default: return s.processPushPull(-x, x, 0, 0);
    }
}

template <typename T, int Q>
class Measure {
public:
    Measure(Bench<T, Q>& bench, const Row& row, double fundamental)
        : m_bench(bench), m_row(row), kFundamental(fundamental)
    {
    }

    // The module with the row's stage in or bypassed, every other listed
    // stage bypassed and the row's words and settings; `prepared` gets the
    // stored record after the preparation.
    typename Bench<T, Q>::Owned module(bool stageBypassed, std::vector<uint8_t>* prepared = nullptr)
    {
        auto m = m_bench.create(m_row.kind);
        EXPECT_TRUE(m) << m_row.kind;
        if (!m)
            return m;
        m_bench.prepare(*m);
        Image im(0);
        im.bytes = m_bench.record(*m);
        im.putInt(m_row.record + kDisabled, stageBypassed ? QVX_SWITCH_ON : 0);
        for (size_t other : m_row.bypassed)
            im.putInt(other + kDisabled, QVX_SWITCH_ON);
        for (const Word& w : m_row.words)
            im.putInt(w.at, w.value);
        EXPECT_EQ(m_bench.load(*m, im.bytes), 1);
        m_bench.prepare(*m);
        EXPECT_TRUE(applySettings(m_bench, *m, m_row.settings));
        if (prepared)
            *prepared = m_bench.record(*m);
        return m;
    }

    // Harmonics 1..kHarmonics of a sine through a render of m, complex.
    std::vector<Complex> render(typename Bench<T, Q>::Module& m, double peak)
    {
        const double fs = m_bench.internalRate();
        return harmonicsOf(m_bench.render(m, tones({kFundamental}, peak, fs, 2.5), 256));
    }

    // H2 H1 at the harmonics: tones through the module with the stage
    // bypassed, over the test's own bypassed stage.
    std::vector<Complex> linearPart(const std::vector<uint8_t>& prepared)
    {
        auto m = module(true);
        const double fs = m_bench.internalRate();
        std::vector<double> freqs;
        for (int h = 1; h <= kHarmonics; ++h)
            freqs.push_back(kFundamental * h);
        // Loud: everything is linear now, and the tones stand far above
        // every stage's rounding.
        const double amplitude = std::pow(10.0, m_row.levelsDb.front() / 20) / kHarmonics;
        const auto x = tones({kFundamental, 2 * kFundamental, 3 * kFundamental, 4 * kFundamental, 5 * kFundamental},
                             amplitude, fs, 2.5);
        const std::vector<Complex> moduleTones = tonesAt(m_bench.render(*m, x, 256), freqs, fs);
        const std::vector<Complex> own = m_row.doubleStage ? ownBypassed<double, 1>(prepared, x, freqs)
                                                           : ownBypassed<T, Q>(prepared, x, freqs);
        std::vector<Complex> out;
        for (size_t k = 0; k < freqs.size(); ++k)
            out.push_back(moduleTones[k] / own[k]);
        return out;
    }

    // Harmonics 1..kHarmonics of the reference steps of the module's stage
    // driven by a sine of the given peak at the stage's grid.
    std::vector<Complex> reference(const std::vector<uint8_t>& prepared, double peak)
    {
        return m_row.doubleStage ? referenceOf<double, 1>(prepared, peak) : referenceOf<T, Q>(prepared, peak);
    }

private:
    qvxcTubeParams record(const std::vector<uint8_t>& prepared, bool bypassed) const
    {
        qvxcTubeParams p;
        std::memcpy(&p, prepared.data() + m_row.record, sizeof(p));
        qvxPutLEInt32(reinterpret_cast<uint8_t*>(&p) + kDisabled, bypassed ? QVX_SWITCH_ON : 0);
        return p;
    }

    template <typename S, int R>
    std::unique_ptr<qvxcTube3<S, R>> stage(const std::vector<uint8_t>& prepared, bool bypassed)
    {
        qvxcTubeParams p = record(prepared, bypassed);
        auto s = std::make_unique<qvxcTube3<S, R>>();
        s->prepare(S(m_bench.internalRate()), &p);
        return s;
    }

    template <typename S, int R>
    std::vector<Complex> ownBypassed(const std::vector<uint8_t>& prepared, std::vector<double> x,
                                     const std::vector<double>& freqs)
    {
        auto s = stage<S, R>(prepared, true);
        for (double& v : x)
            v = through<qvxcTube3<S, R>, S>(*s, m_row.step, v);
        return tonesAt(x, freqs, m_bench.internalRate());
    }

    template <typename S, int R>
    std::vector<Complex> referenceOf(const std::vector<uint8_t>& prepared, double peak)
    {
        auto s = stage<S, R>(prepared, false);
        tubeReference::Stage ref(*s);
        std::vector<double> x = tones({kFundamental}, peak, m_bench.internalRate(), 2.5);
        for (double& v : x)
            v = through(ref, m_row.step, v);
        return harmonicsOf(x);
    }

    std::vector<Complex> harmonicsOf(const std::vector<double>& y)
    {
        std::vector<Complex> out;
        for (int h = 1; h <= kHarmonics; ++h)
            out.push_back(toneAt(y, kFundamental * h, m_bench.internalRate()));
        return out;
    }

    Bench<T, Q>& m_bench;
    const Row& m_row;
    const double kFundamental;
};

// The module's fundamental and harmonics 2..kHarmonics at each of the row's
// levels and fundamentals against H2 times the reference stage's, in level
// (dB) and phase. Harmonics far under the fundamental are left out: there
// the module's own rounding is of their size. Measured: float within
// 0.0039 dB and 0.00082 rad, double within 0.0013 dB and 0.00014 rad, down
// to 60 dB under the fundamental; the bounds leave a factor of two to ten.
// (While the push-pull step read its tables at absolute positions, where a
// float steps by 1.5e-5 V, a bypassed pair met with a quiet signal put
// rounding noise some 50 dB under the fundamental into the float engine:
// amp_03's input stage at -20 dBFS missed its second harmonic by 2.1 dB.)
template <typename T, int Q>
void expectLargeSignal(Bench<T, Q>& bench, const Row& row, double fundamental);

template <typename T, int Q>
void expectLargeSignal(Bench<T, Q>& bench, const Row& row)
{
    for (double fundamental : kFundamentals)
        expectLargeSignal(bench, row, fundamental);
}

template <typename T, int Q>
void expectLargeSignal(Bench<T, Q>& bench, const Row& row, double fundamental)
{
    const double toleranceDb = 0.01, phaseTolerance = 0.002, floorDb = -60;
    SCOPED_TRACE(testing::Message() << row.kind << " " << row.stage << ", " << fundamental << " Hz");
    Measure<T, Q> measure(bench, row, fundamental);
    std::vector<uint8_t> prepared;
    auto m = measure.module(false, &prepared);
    ASSERT_TRUE(m);
    ASSERT_GE(prepared.size(), row.record + sizeof(qvxcTubeParams));
    // the input section: its nominal level, its shaping sections off
    const Image io = [&] {
        Image im(0);
        im.bytes = prepared;
        return im;
    }();
    for (size_t k = 0; k < 3; ++k)
        ASSERT_NE(io.intAt(row.signalIO + offsetof(qvxcSignalIOParams, inputShapingOn) + 4 * k), QVX_SWITCH_ON);
    const double gain = double(io.floatAt(row.signalIO + offsetof(qvxcSignalIOParams, nominalInputLevel))) * row.divider;
    const std::vector<Complex> h2h1 = measure.linearPart(prepared);
    double strongest = -400;
    for (double levelDb : row.levelsDb) {
        SCOPED_TRACE(testing::Message() << levelDb << " dBFS");
        const double peak = std::pow(10.0, levelDb / 20);
        auto fresh = measure.module(false);
        const std::vector<Complex> got = measure.render(*fresh, peak);
        const std::vector<Complex> stage = measure.reference(prepared, gain * peak);
        for (int h = 0; h < kHarmonics; ++h) {
            // H2 = H2 H1 / gain; the stage saw gain x peak
            const double wanted = std::abs(h2h1[size_t(h)] * stage[size_t(h)]) / gain;
            const double measured = std::abs(got[size_t(h)]);
            const double below = dB(wanted) - dB(std::abs(h2h1[0] * stage[0]) / gain);
            if (h > 0)
                strongest = std::max(strongest, below);
            if (h > 0 && below < floorDb) {
                // what the stage does not make the module must not make
                // either: a push-pull pair with one phase missing adds the
                // even harmonics that its two phases cancel
                EXPECT_LT(dB(measured) - dB(std::abs(got[0])), floorDb)
                    << "harmonic " << h + 1 << ", predicted " << below << " dB under the fundamental";
                continue;
            }
            EXPECT_NEAR(dB(measured), dB(wanted), toleranceDb)
                << "harmonic " << h + 1 << " (" << below << " dB under the fundamental)";
            // H1 is a gain, so the phases follow too: a step that delays
            // the stage's output shows here
            EXPECT_NEAR(std::arg(got[size_t(h)] / (h2h1[size_t(h)] * stage[size_t(h)])), 0, phaseTolerance)
                << "harmonic " << h + 1 << " (" << below << " dB under the fundamental)";
        }
    }
    // the highest level drives the stage into its curved part
    EXPECT_GT(strongest, -30) << "a stage driven too softly to tell";
}

}  // namespace largeSignalStage
