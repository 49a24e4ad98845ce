// The overdrive pedal measured from outside, stage by stage: the tone shelf,
// the bass shelf and the mid peak follow the clipper, so the ratio of two
// renders that differ in one of their knobs is the ratio of that filter's
// responses, worked out here from the filter formulas, at any level; the
// dry path and the volume law give absolute levels.
#include <gtest/gtest.h>

#include <functional>

#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {60, 150, 450, 1100, 3200, 8000};
constexpr double kAmplitude = 0.01;

template <typename E>
class ScreamerStages : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    ScreamerStages() { bench.setRate(48000.0f); }

    std::vector<Complex> measure(std::initializer_list<std::pair<int32_t, float>> knobs)
    {
        auto m = bench.create("ped_screamer");
        EXPECT_TRUE(m);
        bench.prepare(*m);
        for (const auto& [id, value] : knobs)
            EXPECT_TRUE(bench.setFloat(*m, id, value));
        const double fs = bench.internalRate();
        const std::vector<double> y = bench.render(*m, tones({60, 150, 450, 1100, 3200, 8000}, kAmplitude, fs, 1.3), 256);
        std::vector<Complex> out;
        for (double f : kTones)
            out.push_back(toneAt(y, f, fs));
        return out;
    }

    void expectRatio(const std::vector<Complex>& changed, const std::vector<Complex>& base,
                     const std::function<Complex(double, double)>& expected)
    {
        const double fs = bench.internalRate();
        for (size_t k = 0; k < std::size(kTones); ++k) {
            EXPECT_NEAR(dB(std::abs(changed[k] / base[k])), dB(std::abs(expected(kTones[k], fs))), 0.05)
                << kTones[k] << " Hz";
        }
    }

    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(ScreamerStages, Engines);

}  // namespace

// Tone 5 leaves the shelf flat (36 Hz, 0 dB); the knob's ends put it at
// 3200 Hz, +-14 dB. Bass and mid knobs give +-8 dB at their ends: a first-order
// low shelf at 190 Hz and a peak of Q 0.5 at 450 Hz.
TYPED_TEST(ScreamerStages, ToneBassAndMidFollowTheirFilters)
{
    const std::vector<Complex> base = this->measure({});
    struct Case {
        const char* name;
        int32_t id;
        float knob;
        std::function<Complex(double, double)> expected;
    };
    const Case cases[] = {
        {"tone 0", 240, 0, [](double f, double fs) { return highShelf1(3200, -14, fs).at(f, fs); }},
        {"tone 10", 240, 10, [](double f, double fs) { return highShelf1(3200, 14, fs).at(f, fs); }},
        {"bass 0", 237, 0, [](double f, double fs) { return lowShelf1(190, -8, fs).at(f, fs); }},
        {"bass 10", 237, 10, [](double f, double fs) { return lowShelf1(190, 8, fs).at(f, fs); }},
        {"mid 0", 238, 0, [](double f, double fs) { return peaking(450, -8, 0.5, fs).at(f, fs); }},
        {"mid 10", 238, 10, [](double f, double fs) { return peaking(450, 8, 0.5, fs).at(f, fs); }},
        {"volume 10", 236, 10, [](double, double) { return Complex(level(10)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        this->expectRatio(this->measure({{c.id, c.knob}}), base, c.expected);
    }
}

// With the mix at 0 only the dry path sounds: ten times the input at the
// output level exp((0 - 16 - 0.25 x 2) / 8.656) of the default volume and
// drive, whatever the frequency.
TYPED_TEST(ScreamerStages, DryPathIsTenTimesTheInputAtTheOutputLevel)
{
    const std::vector<Complex> dry = this->measure({{241, 0}});
    for (size_t k = 0; k < std::size(kTones); ++k)
        EXPECT_NEAR(dB(std::abs(dry[k]) / kAmplitude), dB(10 * level(-16.5)), 0.01) << kTones[k] << " Hz";
}
