// The diode feedback loops of amp_10 and pre_06 measured from outside. At
// small signal the diode pair is a wire (its curve has slope 1 below the knee
// and the headroom gains around it cancel), so the loop is linear: the
// triode's response T, the pot P after it and the feedback k = 0.02 x the
// feedback gain, one sample late. Closing the loop divides the response by
// 1 - k z^-1 P T, with T the test's own stage built from the module's
// record; a loop that is not closed, closed round another stage or without
// its pot misses the figure.
#include <gtest/gtest.h>

#include "CorvaneTrion/modules/amps/amp_10.h"
#include "CorvaneTrion/modules/preamps/pre_06.h"
#include "tests/CorvaneTrion/modules/amps/triodeStages.h"
#include "tests/support/qvxBothEngines.h"

using namespace triodeStages;

namespace {

#define AT(record, field) offsetof(record, field)

constexpr float kNoFeedbackDb = -3.4028235e38f;

struct Loop {
    Row row;              // the triode inside the loop, with the knobs of the case
    size_t feedbackDb;    // the loop's feedback word
    double potOhms, potFarad;
    float potKnob;        // the pot after the triode; knob 10 is a wire
};

template <typename E>
class DiodeFeedbackLoops : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    DiodeFeedbackLoops() { bench.setRate(48000.0f); }

    void expectLoop(const Loop& loop)
    {
        SCOPED_TRACE(name(loop.row));
        Measure<T, Q> measure(bench);
        Row open = loop.row;
        open.words.push_back({loop.feedbackDb, kNoFeedbackDb});
        std::vector<uint8_t> prepared;
        const std::vector<Complex> closedModule = measure.module(loop.row, false, &prepared);
        const std::vector<Complex> openModule = measure.module(open, false);
        ASSERT_GE(prepared.size(), loop.row.record + sizeof(qvxcTubeParams));
        const float feedbackDb = qvxGetLEFloat(&prepared[loop.feedbackDb]);
        const double fs = bench.internalRate();
        const std::vector<Complex> stageOut = measure.stage(prepared, loop.row.record, false);
        const std::vector<Complex> stageIn = tonesAt(tones({100, 300, 700, 1500, 3100}, 1e-4, fs, 1.3), kTones, fs);
        const double k = 0.02 * std::exp(double(feedbackDb) / kDbDivisor);
        const double position = (0.99 * loop.potKnob + 0.1) * 0.1;
        for (size_t i = 0; i < std::size(kTones); ++i) {
            const double f = kTones[i];
            const Complex t = stageOut[i] / stageIn[i];
            const Complex p = loop.potKnob >= 10 ? Complex(1)
                                                 : brightPot(loop.potOhms, loop.potFarad, logTaper(position, 0.1), f, fs);
            const Complex wanted = 1.0 / (1.0 - k * std::polar(1.0, -2 * M_PI * f / fs) * p * t);
            const Complex measured = closedModule[i] / openModule[i];
            EXPECT_GT(std::fabs(dB(std::abs(wanted))), 0.5) << f << " Hz: a loop too weak to tell";
            EXPECT_NEAR(dB(std::abs(measured)), dB(std::abs(wanted)), 0.15) << f << " Hz";
            EXPECT_LT(std::abs(measured / wanted - 1.0), 0.03) << f << " Hz: " << measured << " against " << wanted;
        }
    }

    qvxModuleHarness::Bench<T, Q> bench;
};
TYPED_TEST_SUITE(DiodeFeedbackLoops, Engines);

}  // namespace

TYPED_TEST(DiodeFeedbackLoops, ClosingTheLoopDividesByOneLessTheLoopGain)
{
    const Loop loops[] = {
        {{"pre_06", "triode 1", AT(pre_06Preset, tube1)}, AT(pre_06Preset, diodeFeedbackDb), 1e6, 1e-10, 10},
        {{"amp_10", "triode 2", AT(amp_10Preset, triode2), {{amp_10Ids::kGain2, false, 10}}},
         AT(amp_10Preset, diodeFeedbackDb), 1e6, 2.2e-10, 10},
        {{"amp_10", "triode 2, diode gain 7", AT(amp_10Preset, triode2), {{amp_10Ids::kGain2, false, 7}}},
         AT(amp_10Preset, diodeFeedbackDb), 1e6, 2.2e-10, 7},
    };
    for (const Loop& loop : loops)
        this->expectLoop(loop);
}

// Driven hard, pre_06's loop is no longer linear: with its triodes bypassed
// and its headroom lowered to -30 dB (the diode's knee, 1.6 times the
// headroom gain, at 0.05) the input's eighth, less 0.02 x 0.5 of the diode
// stage's previous output, meets the type-11 diode table, smoothed. Less,
// because a bypassed stage keeps its triode's inversion, so the loop round
// the bypassed second triode feeds back negatively. The test runs that
// recursion itself. What follows the stage is linear and read from a
// small-signal render, where the stage is a wire and the loop divides by
// 1 + k z^-1, so the harmonics' ratio to the fundamental and the
// fundamental's growth with the level are the loop's own.
TYPED_TEST(DiodeFeedbackLoops, DrivenLoopFollowsTheDiodeTable)
{
    constexpr double kFundamental = 200;
    constexpr int kHarmonics = 5;
    const double fs = this->bench.internalRate();
    const double k = 0.02 * std::exp(double(-6.0f) / kDbDivisor);
    const double g = std::exp(double(-30.0f) / kDbDivisor);
    auto render = [this](const std::vector<double>& x) {
        auto m = this->bench.create("pre_06");
        EXPECT_TRUE(m);
        if (!m)
            return x;
        this->bench.prepare(*m);
        qvxModuleHarness::Image im(0);
        im.bytes = this->bench.record(*m);
        for (size_t tube : {AT(pre_06Preset, tube0), AT(pre_06Preset, tube1), AT(pre_06Preset, tube2)})
            im.putInt(tube + kDisabled, QVX_SWITCH_ON);
        im.putFloat(AT(pre_06Preset, diodeHeadroomDb), -30.0f);
        EXPECT_EQ(this->bench.load(*m, im.bytes), 1);
        this->bench.prepare(*m);
        EXPECT_TRUE(this->bench.setFloat(*m, pre_06Ids::kGain1, 10));
        EXPECT_TRUE(this->bench.setFloat(*m, pre_06Ids::kGain2, 10));
        return this->bench.render(*m, x, 256);
    };
    const DiodeTable diode(1.6f, 25.0f);
    auto loop = [&](const std::vector<double>& x) {
        std::vector<double> d(x.size());
        double previous = 0;
        for (size_t n = 0; n < x.size(); ++n)
            previous = d[n] = g * diode.odd((0.125 * x[n] - k * previous) / g);
        return d;
    };
    auto harmonics = [&](const std::vector<double>& y) {
        std::vector<double> out;
        for (int h = 1; h <= kHarmonics; ++h)
            out.push_back(std::abs(toneAt(y, kFundamental * h, fs)));
        return out;
    };

    const std::vector<double> small =
        render(tones({kFundamental, 2 * kFundamental, 3 * kFundamental, 4 * kFundamental, 5 * kFundamental}, 1e-4, fs, 1.3));
    std::vector<double> after;
    for (int h = 1; h <= kHarmonics; ++h) {
        const double f = kFundamental * h;
        after.push_back(std::abs(toneAt(small, f, fs) * (1.0 + k * std::polar(1.0, -2 * M_PI * f / fs))));
    }

    const double reference = 0.1;
    const std::vector<double> measuredReference = harmonics(render(tones({kFundamental}, reference, fs, 1.3)));
    const std::vector<double> loopReference = harmonics(loop(tones({kFundamental}, reference, fs, 1.3)));
    for (double peak : {1.0, 0.6}) {
        SCOPED_TRACE(testing::Message() << "peak " << peak);
        const std::vector<double> x = tones({kFundamental}, peak, fs, 1.3);
        const std::vector<double> measured = harmonics(render(x));
        const std::vector<double> wanted = harmonics(loop(x));
        EXPECT_NEAR(dB(measured[0] / measuredReference[0]), dB(wanted[0] / loopReference[0]), 0.02) << "fundamental";
        // The curve is odd: the odd harmonics, where strong enough to tell.
        int told = 0;
        for (int h = 3; h <= kHarmonics; h += 2) {
            const double expected = dB(wanted[size_t(h - 1)] / wanted[0] * after[size_t(h - 1)] / after[0]);
            if (expected < -40)
                continue;
            ++told;
            EXPECT_NEAR(dB(measured[size_t(h - 1)] / measured[0]), expected, 0.1) << "harmonic " << h;
        }
        EXPECT_GE(told, 1);
    }
}
