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
        {{"amp_10", "triode 2", AT(amp_10Preset, triode2), {{107, false, 10}}},
         AT(amp_10Preset, diodeFeedbackDb), 1e6, 2.2e-10, 10},
        {{"amp_10", "triode 2, diode gain 7", AT(amp_10Preset, triode2), {{107, false, 7}}},
         AT(amp_10Preset, diodeFeedbackDb), 1e6, 2.2e-10, 7},
    };
    for (const Loop& loop : loops)
        this->expectLoop(loop);
}
