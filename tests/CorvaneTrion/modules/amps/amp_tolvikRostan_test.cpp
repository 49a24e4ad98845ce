// The complete Rostan amplifier: the shared record, the derived values of its
// controls in both engines, its spring (the stored name always read from
// reverbs/, a missing file or convolver leaving the amplifier playing dry),
// its feedback loop and its board.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_tolvikRostan.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikRostan.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;

namespace {

// Exercises the complete amplifier through a probe subclass that exposes its derived members, logs
// the parameter ids it receives and can remove its spring. The fixture owns a 48 kHz bench and
// hands out probes already loaded and prepared, so a test can change a control and read the
// derived value at once. Other tests build modules by name and pass records between them, or patch
// record bytes at fixed offsets before preparation. Rendered outputs are then compared with a dry
// or springless reference. The suite runs for each type in Engines.
template <typename T, int Q>
class RostanAmpProbe : public amp_tolvikRostan<T, Q> {
public:
    using amp_tolvikRostan<T, Q>::amp_tolvikRostan;
    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        // Logged before forwarding, so the list keeps the order of arrival whatever the base class
        // does with the call. Being virtual, the override also sees the calls preparation makes.
        sent.push_back(id);
        return amp_tolvikRostan<T, Q>::setParameter(id, f, i, b);
    }
    // As if no memory had been left for the convolver.
    void dropSpring()
    {
        delete this->m_spring;
        // The pointer is cleared straight after the delete, since the module goes on being used
        // and must find null, not a freed object.
        this->m_spring = nullptr;
    }
    std::vector<int32_t> sent;
    using amp_tolvikRostan<T, Q>::m_normalGain;
    using amp_tolvikRostan<T, Q>::m_normalShelf;
    using amp_tolvikRostan<T, Q>::m_preGainRatio;
    using amp_tolvikRostan<T, Q>::m_preLowPass;
    using amp_tolvikRostan<T, Q>::m_outputGain;
    using amp_tolvikRostan<T, Q>::m_spring;
    using amp_tolvikRostan<T, Q>::m_feedbackGain;
};

template <typename E>
class RostanAmp : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    RostanAmp() { bench.setRate(48000.0f); }
    // Loads the record, if one is given, before preparing, because preparation derives the working
    // values from what is stored. Without a record the module keeps its defaults.
    std::unique_ptr<RostanAmpProbe<T, Q>> probe(const std::vector<uint8_t>* record = nullptr)
    {
        auto p = std::make_unique<RostanAmpProbe<T, Q>>(&bench.engine());
        if (record)
            bench.load(*p, *record);
        bench.prepare(*p);
        return p;
    }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(RostanAmp, Engines);

}  // namespace

TYPED_TEST(RostanAmp, IdentityRecordAndTheSharedRecords)
{
    auto& b = this->bench;
    auto m = b.create("amp_tolvikRostan");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_tolvikRostan");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 2300);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "Tolvik Collection/Rostan 2x12/mdx421.ewav");
    EXPECT_EQ(firstDifference(b.record(*m), tolvikImages::rostan(Image(2300)).bytes), -1);
    // The preamp's defaults are the amplifier's; a record the preamp and the
    // power module wrote loads byte for byte.
    auto pre = b.create("pre_tolvikRostan");
    auto power = b.create("power_tolvikRostan");
    EXPECT_EQ(b.record(*pre), b.record(*m));
    b.setFloat(*pre, pre_tolvikRostanIds::kPreGain, 7.5f);
    b.setFloat(*pre, pre_tolvikRostanIds::kReverbAmount, 40.0f);
    // The record travels from preamp to power module to amplifier, with an edit made at the first
    // two stops. The saved bytes therefore differ from the defaults, and the final load has to
    // carry values from both modules.
    ASSERT_EQ(b.load(*power, b.record(*pre)), 1);
    b.setFloat(*power, power_tolvikRostanIds::kOutputAdjust, 3.0f);
    const std::vector<uint8_t> saved = b.record(*power);
    ASSERT_EQ(b.load(*m, saved), 1);
    EXPECT_EQ(b.record(*m), saved);
    b.prepare(*m);
    EXPECT_EQ(b.getFloat(*m, amp_tolvikRostanIds::kPre), 7.5f);
    EXPECT_EQ(b.getFloat(*m, amp_tolvikRostanIds::kReverb), 40.0f);
    EXPECT_EQ(b.getFloat(*m, amp_tolvikRostanIds::kOutputAdjust), 3.0f);
}

TYPED_TEST(RostanAmp, DerivedValuesOfTheControls)
{
    auto p = this->probe();
    // Normal: a 250 k pot loaded by 370 k after 680 k.
    struct Normal {
        float s;
        double level, db, hz;
    } normals[] = {{0.0f, 0.09, -32.71, 496.8}, {5.0f, 0.3, -23.27, 606.0}, {10.0f, 1.0, -14.85, 970.0}};
    // The level follows 0.09^(1 - s/10): 0.09 at 0, 0.3 at 5 and 1 at 10. The band gain comes from
    // the loaded divider: at 10, 250 k beside 370 k is 149 k, which after 680 k gives a ratio of
    // 0.18, near the -14.85 dB expected.
    for (const Normal& c : normals) {
        p->setParameterFloat(amp_tolvikRostanIds::kNormal, c.s);
        EXPECT_NEAR(double(p->m_normalGain), c.level, 1e-6) << c.s;
        EXPECT_NEAR(double(p->m_normalShelf.m_bandGainDb), c.db, 0.01) << c.s;
        EXPECT_NEAR(double(p->m_normalShelf.m_frequency), c.hz, 0.05) << c.s;
    }
    // Pre: a 1 M pot loaded by 2.2 M, 470 pF against its source resistance.
    p->setParameterFloat(amp_tolvikRostanIds::kPre, 0.0f);
    // At 0 the pot's lower leg is 0.0025 of 1 M, 2.5 k. Beside 2.2 M it becomes 2497 ohms, over a
    // total of about 1 M, hence 0.002497.
    EXPECT_NEAR(double(p->m_preGainRatio), 0.002497, 1e-6);
    p->setParameterFloat(amp_tolvikRostanIds::kPre, 5.0f);
    // At 5 the lower leg is 50 k, the square root of 0.0025 times 1 M. Beside 2.2 M it is 48.89 k,
    // and 48.89 / (950 + 48.89) gives 0.048943.
    EXPECT_NEAR(double(p->m_preGainRatio), 0.048943, 1e-6);
    // The source resistance is 950 k beside 48.89 k, about 46.5 k; with 470 pF that puts the
    // corner at 7283 Hz.
    EXPECT_NEAR(double(p->m_preLowPass.m_frequency), 7283.0, 1.0);
    // The amplifier's output reference is 20 dB.
    p->setParameterFloat(amp_tolvikRostanIds::kOutputAdjust, 0.0f);
    // An exact 20 dB cut would be 0.1, which lies outside the tolerance, so this pins the module's
    // own decibel conversion as well as the reference.
    EXPECT_NEAR(double(p->m_outputGain), 0.099208, 1e-6);
    p->setParameterFloat(amp_tolvikRostanIds::kOutputAdjust, 20.0f);
    EXPECT_NEAR(double(p->m_outputGain), 1.0, 1e-6);
    // The loop: 0.9 / (2 g3A g3B gOut) x 0.75 x the stored amount.
    EXPECT_GT(double(p->m_feedbackGain), 0.0);
}

TYPED_TEST(RostanAmp, PreparationResendsTheStoredControlsInOrder)
{
    auto p = this->probe();
    // The whole log is compared, so an extra, repeated or reordered id fails too. The tone stack's
    // controls are not among those resent.
    EXPECT_EQ(p->sent, (std::vector<int32_t>{amp_tolvikRostanIds::kNormal, amp_tolvikRostanIds::kPre,
                                             amp_tolvikRostanIds::kPost, amp_tolvikRostanIds::kClean,
                                             amp_tolvikRostanIds::kBoost, amp_tolvikRostanIds::kOutputAdjust,
                                             amp_tolvikRostanIds::kReverb}));
}

TYPED_TEST(RostanAmp, SpringReverb)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    std::vector<double> x = pluck(size_t(rate * 0.2), rate);
    // The pluck lasts 0.2 s and zeros extend it to 0.6 s, leaving room to hear a tail once the
    // input has stopped.
    x.resize(size_t(rate * 0.6), 0.0);
    // Builds a prepared module from its default record with the spring's fields patched in: amount
    // at 1856, relative switch at 1848, name at 1592. The stored amount is a tenth of the control,
    // so 50 is written as 5.0. A null impulse keeps the default name.
    auto made = [&](float amount, const char* impulse, int32_t relative) {
        auto m = std::make_unique<RostanAmpProbe<typename TestFixture::T, TestFixture::Q>>(&b.engine());
        std::vector<uint8_t> r = b.record(*m);
        const float stored = amount / 10.0f;
        std::memcpy(&r[1856], &stored, 4);
        std::memcpy(&r[1848], &relative, 4);
        if (impulse) {
            // The 256 bytes of the name are cleared first, because strlen leaves out the
            // terminator and the rest of a longer old name would otherwise remain.
            std::memset(&r[1592], 0, 256);
            std::memcpy(&r[1592], impulse, std::strlen(impulse));
        }
        b.load(*m, r);
        // Message recording starts before preparation, so that a failed load during it can be
        // counted by loadFailures().
        Messages::record();
        b.prepare(*m);
        return m;
    };
    const std::vector<double> dry = b.render(*made(0.0f, nullptr, 2006), x, 256);

    // A stored name is read from reverbs/ whatever its relative switch says:
    // the spring rings on after the input stops.
    for (int32_t relative : {2006, 0}) {
        auto m = made(50.0f, nullptr, relative);
        EXPECT_EQ(loadFailures(), 0u) << relative;
        EXPECT_TRUE(m->m_spring->m_enabled);
        const std::vector<double> wet = b.render(*m, x, 256);
        std::vector<double> spring(wet.size());
        // Subtracting the dry render leaves only what the spring adds, so the amplifier's own
        // decay cannot pass for a tail.
        for (size_t k = 0; k < wet.size(); ++k)
            spring[k] = wet[k] - dry[k];
        // The window opens at 0.3 s, a tenth of a second after the input has ended.
        EXPECT_GT(rms(spring, size_t(rate * 0.3), size_t(rate * 0.5)), 1e-3 * rms(dry, 0, size_t(rate * 0.3)));
    }
    // 0.2 stores 0.02, not above the threshold: off and reset.
    auto low = made(0.2f, nullptr, 2006);
    EXPECT_FALSE(low->m_spring->m_enabled);
    // Exact equality holds here: below the threshold the spring must leave no trace in the output,
    // not merely a quiet one.
    EXPECT_EQ(b.render(*low, x, 256), dry);
    // A missing file is reported once and the amplifier plays on, dry.
    auto missing = made(50.0f, "Amps/no such spring.ewav", 2006);
    EXPECT_EQ(loadFailures(), 1u);
    EXPECT_LT(relativeError(b.render(*missing, x, 256), dry), 1e-6);
}

TYPED_TEST(RostanAmp, WithoutAConvolverTheSpringIsSilentAndTheAmountOnlyStored)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.05), rate);
    auto withSpring = this->probe();
    auto without = this->probe();
    // Removed after preparation, so the amount set below reaches a module that has no spring, and
    // the render runs without one as well.
    without->dropSpring();
    b.setFloat(*withSpring, amp_tolvikRostanIds::kReverb, 0.0f);
    b.setFloat(*without, amp_tolvikRostanIds::kReverb, 60.0f);
    EXPECT_EQ(b.getFloat(*without, amp_tolvikRostanIds::kReverb), 60.0f);
    // An amount of 60 without a spring has to match an amount of 0 with one, sample for sample.
    EXPECT_EQ(b.render(*without, x, 256), b.render(*withSpring, x, 256));
}

TYPED_TEST(RostanAmp, TweakBoard)
{
    auto m = this->bench.create("amp_tolvikRostan");
    RecordingBoard board;
    board.m_column = 1;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    // The expected list fixes the order of the entries as well as their columns, including the
    // step from 9 to 11 before the output stage.
    EXPECT_EQ(board.lines(),
              (std::vector<std::string>{"15:Input stage V1A@1", "11:Clean gain@2", "11:Pre gain@2", "11:@3",
                                        "15:Stage V2A@3", "11:@4", "15:Stage V2B@4", "11:@5", "11:Post gain@5",
                                        "15:Stage V1B@6", "16:Tonestack@7", "15:Stage V3A@8",
                                        "15:Driver stage V3B@9", "15:Output stage@11", "14:Power supply@-1",
                                        "18:Output transformer@-1", "19:Feedback loop (NFB)@-1",
                                        "24:Signal input / output@12"}));
    // The board's column has moved from 1 to that of the last entry, so the caller can carry on
    // from there.
    EXPECT_EQ(board.m_column, 12);
}
