// The speaker cabinet measured from outside, stage by stage. Everything after
// the speaker's distortion is linear, so the ratio of two renders that differ
// in the box, the microphone or the adjust shelves is the ratio of those
// stages' responses, worked out here from the box's dimensions (direct sound,
// five reflections at 330 m/s, three standing-wave peaks), the microphone
// models' filters and the shelf formulas, at any level.
#include <gtest/gtest.h>

#include <functional>

#include "CorvaneTrion/modules/cabinets/speaker_01.h"
#include "tests/CorvaneTrion/modules/amps/stageResponses.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"

using namespace qvxModuleHarness;
using namespace stageResponses;

namespace {

constexpr double kTones[] = {70, 180, 420, 900, 2100, 4700, 9500};

// Record words the test changes: (offset, value), ints where the record
// holds ints.
struct Word {
    size_t at;
    double value;
    bool isInt = false;
};

// The box as its direct low pass plus a twentieth of the high-passed sum of
// the five reflection lines, then the width, height and depth peaks (one
// speaker).
Complex box(double height, double width, double depth, double f, double fs)
{
    // The record's dimensions are floats; the lengths are truncated from
    // them (2 x 0.22 m is a hair under 64 samples at 48 kHz).
    const double h = float(height), w = float(width), d = float(depth);
    const int lengths[5] = {int(2 * d * fs / 330), int(double(float(w) + 0.01f) * fs / 330),
                            int(double(float(w) + 0.02f) * fs / 330), int(double(float(h) + 0.03f) * fs / 330),
                            int(double(float(h) + 0.04f) * fs / 330)};
    Complex reflections = 0;
    for (int n : lengths)
        reflections += std::polar(1.0, -2 * M_PI * f * n / fs);
    const Complex direct = lowPass1(3000, fs).at(f, fs);
    return (direct + 0.05 * highPass1(3000, fs).at(f, fs) * reflections) *
           peaking(330 / (2 * width), 6, 0.5, fs).at(f, fs) * peaking(330 / (2 * height), 6, 0.5, fs).at(f, fs) *
           peaking(330 / (2 * depth), 6, 0.5, fs).at(f, fs);
}

template <typename E>
class SpeakerStages : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    SpeakerStages() { bench.setRate(48000.0f); }

    std::vector<Complex> measure(std::initializer_list<Word> words, std::initializer_list<std::pair<int32_t, float>> knobs = {},
                                 double amplitude = 0.02)
    {
        auto m = bench.create("speaker_01");
        EXPECT_TRUE(m);
        bench.prepare(*m);
        Image im(0);
        im.bytes = bench.record(*m);
        for (const Word& w : words) {
            if (w.isInt)
                im.putInt(w.at, int32_t(w.value));
            else
                im.putFloat(w.at, float(w.value));
        }
        EXPECT_EQ(bench.load(*m, im.bytes), 1);
        bench.prepare(*m);
        // The module answers 0 even for the ids it sets.
        for (const auto& [id, value] : knobs)
            bench.setFloat(*m, id, value);
        const double fs = bench.internalRate();
        const std::vector<double> y =
            bench.render(*m, tones({70, 180, 420, 900, 2100, 4700, 9500}, amplitude, fs, 1.3), 256);
        return tonesAt(y, kTones, fs);
    }

    void expectRatio(const std::vector<Complex>& changed, const std::vector<Complex>& base,
                     const std::function<Complex(double, double)>& expected)
    {
        const double fs = bench.internalRate();
        for (size_t k = 0; k < std::size(kTones); ++k)
            EXPECT_NEAR(dB(std::abs(changed[k] / base[k])), dB(std::abs(expected(kTones[k], fs))), 0.05)
                << kTones[k] << " Hz";
    }

    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(SpeakerStages, Engines);

// Offsets of the stored record.
constexpr size_t kHeight = 20, kWidth = 24, kDepth = 28, kConeOffset = 56, kMicModel = 68;

}  // namespace

TYPED_TEST(SpeakerStages, BoxFollowsItsDimensions)
{
    const std::vector<Complex> base = this->measure({});
    struct Case {
        double height, width, depth;
    };
    for (const Case& c : {Case{0.8, 0.6, 0.35}, Case{0.3, 0.25, 0.15}}) {
        SCOPED_TRACE(testing::Message() << c.height << " x " << c.width << " x " << c.depth);
        this->expectRatio(this->measure({{kHeight, c.height}, {kWidth, c.width}, {kDepth, c.depth}}), base,
                          [&](double f, double fs) {
                              return box(c.height, c.width, c.depth, f, fs) / box(0.55, 0.4, 0.22, f, fs);
                          });
    }
}

// Microphone models built from peaks and high passes only, against one
// another; and the final shelf, -3 dB per metre of cone offset.
TYPED_TEST(SpeakerStages, MicrophoneFollowsItsModelAndConeOffset)
{
    const std::vector<Complex> omni = this->measure({{kMicModel, 14, true}});
    const auto x414Omni = [](double f, double fs) { return peaking(6300, 5, 0.4, fs).at(f, fs); };
    this->expectRatio(this->measure({{kMicModel, 0, true}}), omni, [&](double f, double fs) {
        return highPass2(150, 1.0, fs).at(f, fs) * peaking(6300, 6, 0.7, fs).at(f, fs) / x414Omni(f, fs);
    });
    this->expectRatio(this->measure({{kMicModel, 7, true}}), omni, [&](double f, double fs) {
        return peaking(9000, 9, 0.5, fs).at(f, fs) * highPass2(49, 0.7, fs).at(f, fs) / x414Omni(f, fs);
    });
    // The default "MDX421 U": a +3 dB high shelf at 2300 Hz and a 140 Hz high pass.
    this->expectRatio(this->measure({}), omni, [&](double f, double fs) {
        return highShelf2(2300, 3, 1.0, fs).at(f, fs) * highPass2(140, 1.3, fs).at(f, fs) / x414Omni(f, fs);
    });
    const std::vector<Complex> base = this->measure({});
    this->expectRatio(this->measure({{kConeOffset, 1.0}}), base, [](double f, double fs) {
        return centredHighShelf1(4500, -3, fs).at(f, fs) / centredHighShelf1(4500, -0.15, fs).at(f, fs);
    });
}

// Bass adjust: a first-order low shelf at 80 Hz; treble adjust: a first-order
// high shelf at 4150 Hz.
TYPED_TEST(SpeakerStages, AdjustShelvesFollowTheirGains)
{
    const std::vector<Complex> base = this->measure({});
    for (float g : {-12.0f, 9.0f}) {
        SCOPED_TRACE(testing::Message() << g << " dB");
        this->expectRatio(this->measure({}, {{speaker_01Ids::kBassAdjust, g}}), base,
                          [g](double f, double fs) { return lowShelf1(80, g, fs).at(f, fs); });
        this->expectRatio(this->measure({}, {{speaker_01Ids::kTrebleAdjust, g}}), base,
                          [g](double f, double fs) { return highShelf1(4150, g, fs).at(f, fs); });
    }
}

// At small signal the speaker's two stress stages are their tables' first
// segments: the log stage g ln(1 + k x) with k = 3 v, g = 2.71 / (3 v + 1)
// over steps of 1 / 1024, and the arctangent stage g atan(k x) with
// k = 0.005 v, g = 100 / (30 k + 0.2) over steps of 100 / 2048. Their slopes
// set the level; everything else stays.
TYPED_TEST(SpeakerStages, StressAmountsSetTheSmallSignalGain)
{
    auto logSlope = [](double v) {
        const double k = 3 * v, g = 2.71 / (3 * v + 1);
        return g * std::log(1 + k / 1024) * 1024;
    };
    auto atanSlope = [](double v) {
        const double k = 0.005 * v, g = 100 / (30 * k + 0.2), step = 100.0 / 2048;
        return g * std::atan(k * step) / step;
    };
    const std::vector<Complex> base = this->measure({}, {}, 0.002);
    this->expectRatio(this->measure({}, {{speaker_01Ids::kStressTypeA, 3.0f}}, 0.002), base,
                      [&](double, double) { return Complex(logSlope(3.0) / logSlope(1.2)); });
    this->expectRatio(this->measure({}, {{speaker_01Ids::kStressTypeB, 6.0f}}, 0.002), base,
                      [&](double, double) { return Complex(atanSlope(6.0) / atanSlope(2.4)); });
}
