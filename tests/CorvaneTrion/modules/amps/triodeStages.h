// Each triode of a module measured from outside. At small signal every stage
// of a module is linear, so the ratio of two renders that differ only in one
// tube record's bypass switch is that one stage's small-signal response: its
// gain with its coupling, Miller and cathode filters. The test's own stage,
// prepared from the same record at the same rate and driven at small signal,
// gives that response; a module that skips the stage, or runs another record
// in its place, shows 0 dB where the stage has its tens of dB.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxModuleHarness.h"

namespace triodeStages {

using namespace stageResponses;
using qvxModuleHarness::Bench;
using qvxModuleHarness::Image;

inline constexpr double kTones[] = {100, 300, 700, 1500, 3100};

// One triode of one kind: where its record lies in the stored record, the
// settings that route the signal through it, a per-tone amplitude small
// enough to keep every stage linear with the stage in and out, and the
// records of stages bypassed in both renders (a parallel path's triode, so
// that what leaks past its closed pot stays near unity gain) and float words
// of the record set in both (a loop opened through its amount). A follower
// near unity gain is told by its phase as much as by its level: its row
// gives a tolerance on the complex ratio instead.
struct Word {
    size_t at;
    float value;
};
struct Row {
    const char* kind;
    const char* stage;
    size_t record;
    std::vector<Setting> settings = {};
    double amplitude = 1e-4;
    std::vector<size_t> alsoBypassed = {};
    std::vector<Word> words = {};
    double complexTolerance = 0;
};

inline std::string name(const Row& r) { return std::string(r.kind) + " " + r.stage; }

inline constexpr size_t kDisabled = offsetof(qvxcTubeParams, disabled);

// The complex amplitude of each tone through `step`, one sample at a time.
template <typename F>
std::vector<Complex> toneResponse(F step, double amplitude, double fs)
{
    std::vector<double> x = tones(kTones, amplitude, fs, 1.3);
    for (double& v : x)
        v = step(v);
    return tonesAt(x, kTones, fs);
}

template <typename T, int Q>
class Measure {
public:
    explicit Measure(Bench<T, Q>& bench) : m_bench(bench) {}

    // The tones through a fresh module whose record has the stage at
    // `record` bypassed or not; also returns the stored record as prepared.
    std::vector<Complex> module(const Row& row, bool bypassed, std::vector<uint8_t>* prepared = nullptr)
    {
        auto m = m_bench.create(row.kind);
        EXPECT_TRUE(m) << row.kind;
        if (!m)
            return std::vector<Complex>(std::size(kTones), Complex(1));
        m_bench.prepare(*m);
        Image im(0);
        im.bytes = m_bench.record(*m);
        im.putInt(row.record + kDisabled, bypassed ? QVX_SWITCH_ON : 0);
        for (size_t other : row.alsoBypassed)
            im.putInt(other + kDisabled, QVX_SWITCH_ON);
        for (const Word& w : row.words)
            im.putFloat(w.at, w.value);
        EXPECT_EQ(m_bench.load(*m, im.bytes), 1);
        m_bench.prepare(*m);
        applySettings(m_bench, *m, row.settings);
        if (prepared)
            *prepared = m_bench.record(*m);
        return toneResponses(m_bench, *m, kTones, row.amplitude, 1.3);
    }

    // The test's own stage from the tube record inside `prepared`, bypassed
    // or not, at small signal.
    std::vector<Complex> stage(const std::vector<uint8_t>& prepared, size_t record, bool bypassed)
    {
        qvxcTubeParams p;
        std::memcpy(&p, prepared.data() + record, sizeof(p));
        qvxPutLEInt32(reinterpret_cast<uint8_t*>(&p) + kDisabled, bypassed ? QVX_SWITCH_ON : 0);
        const double fs = m_bench.internalRate();
        qvxSeedTubeTopCut(1);
        auto tube = std::make_unique<qvxcTube3<T, Q>>();
        tube->prepare(T(fs), &p);
        return toneResponse([&](double v) { return double(tube->processSample(T(v), T(1), 0)); }, 1e-4, fs);
    }

private:
    Bench<T, Q>& m_bench;
};

// The module's stage-in over stage-out ratio against the stage's own, tone
// by tone, in dB; the stage must also be worth noticing.
template <typename T, int Q>
void expectStageResponse(Bench<T, Q>& bench, const Row& row, double toleranceDb)
{
    SCOPED_TRACE(name(row));
    Measure<T, Q> measure(bench);
    std::vector<uint8_t> prepared;
    const std::vector<Complex> in = measure.module(row, false, &prepared);
    const std::vector<Complex> out = measure.module(row, true);
    ASSERT_GE(prepared.size(), row.record + sizeof(qvxcTubeParams));
    const std::vector<Complex> on = measure.stage(prepared, row.record, false);
    const std::vector<Complex> off = measure.stage(prepared, row.record, true);
    for (size_t k = 0; k < std::size(kTones); ++k) {
        const Complex wantedRatio = on[k] / off[k];
        const Complex measuredRatio = in[k] / out[k];
        if (row.complexTolerance > 0) {
            EXPECT_GT(std::abs(wantedRatio - 1.0), 4 * row.complexTolerance) << kTones[k] << " Hz: a stage too quiet to tell " << wantedRatio << " module " << measuredRatio;
            EXPECT_LT(std::abs(measuredRatio / wantedRatio - 1.0), row.complexTolerance)
                << "STAGE " << name(row) << " at " << kTones[k] << " Hz: module " << measuredRatio << ", stage "
                << wantedRatio;
            continue;
        }
        const double wanted = dB(std::abs(wantedRatio));
        EXPECT_GT(std::fabs(wanted), 3.0) << kTones[k] << " Hz: a stage too quiet to tell";
        const double measured = dB(std::abs(measuredRatio));
        EXPECT_NEAR(measured, wanted, toleranceDb)
            << "STAGE " << name(row) << " at " << kTones[k] << " Hz: module " << measured << " dB, stage " << wanted << " dB";
    }
}

// Every row of the given kinds.
template <typename T, int Q>
void expectStageResponses(Bench<T, Q>& bench, const std::vector<Row>& rows, std::initializer_list<const char*> kinds)
{
    int seen = 0;
    for (const Row& row : rows)
        for (const char* kind : kinds)
            if (std::string(kind) == row.kind) {
                expectStageResponse(bench, row, 0.6);
                ++seen;
            }
    EXPECT_GT(seen, 0);
}

}  // namespace triodeStages
