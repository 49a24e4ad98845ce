// The complete Fernhold amplifier: its defaults over the shared record, the
// derived values of its controls in both engines, its feedback loop, its
// spring (the stored name always read from reverbs/, a missing file or
// convolver leaving it playing dry) and its board.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_tolvikFernhold.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikFernhold.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;

namespace {

// Opens the amplifier's inner values to the tests and notes the ids passing through setParameter.
// It changes no sound: the override hands its arguments on untouched.
template <typename T, int Q>
class FernholdAmpProbe : public amp_tolvikFernhold<T, Q> {
public:
    using amp_tolvikFernhold<T, Q>::amp_tolvikFernhold;
    // The id is noted before the call is forwarded, so sent keeps the order of the calls. Being
    // virtual, it also catches what the amplifier sends itself while it prepares.
    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        sent.push_back(id);
        return amp_tolvikFernhold<T, Q>::setParameter(id, f, i, b);
    }
    // The pointer has to be cleared after the delete: the amplifier is still rendered and
    // destroyed later, and must find no convolver rather than a dangling one.
    void dropSpring()
    {
        delete this->m_pReverb;
        this->m_pReverb = nullptr;
    }
    // Takes the amount as the record stores it, 0 to 10, not the 0 to 100 that kReverb is set and
    // read in.
    static float mixFor(float stored) { return amp_tolvikFernhold<T, Q>::springMix(stored); }
    std::vector<int32_t> sent;
    using amp_tolvikFernhold<T, Q>::m_outputGain;
    using amp_tolvikFernhold<T, Q>::m_leadVolume;
    using amp_tolvikFernhold<T, Q>::m_leadTonestack;
    using amp_tolvikFernhold<T, Q>::m_feedbackGain;
    using amp_tolvikFernhold<T, Q>::m_presence;
    using amp_tolvikFernhold<T, Q>::m_pReverb;
};

template <typename E>
class FernholdAmp : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    FernholdAmp() { bench.setRate(48000.0f); }
    // Loading comes before preparing, so the derived values are those of the given record. Without
    // a record the module is prepared on its own defaults.
    std::unique_ptr<FernholdAmpProbe<T, Q>> probe(const std::vector<uint8_t>* record = nullptr)
    {
        auto p = std::make_unique<FernholdAmpProbe<T, Q>>(&bench.engine());
        if (record)
            bench.load(*p, *record);
        bench.prepare(*p);
        return p;
    }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(FernholdAmp, Engines);

// The amplifier's defaults: the shared Fernhold record with its own voicing.
Image fernholdAmpImage(Image image)
{
    // The shared record goes in first, as the writes below replace some of its words; in the other
    // order they would be lost.
    Image out = tolvikImages::fernhold(image);
    tolvikImages::putSignalIO(out, 1988, 0.08f);
    out.putFloat(1444, 8).putFloat(1448, 4).putFloat(1452, 6).putFloat(1596, 2.0f);
    const size_t bases[] = {0, 180, 360, 540, 720, 900, 1080};
    const float volts[] = {380, 380, 380, 380, 420, 420, 420};
    // Tube records lie 180 bytes apart with this word 40 bytes in: the fifth tube (k = 4) gets its
    // 420 at 720 + 40 = 760.
    for (size_t k = 0; k < 7; ++k)
        out.putFloat(bases[k] + 40, volts[k]);
    out.putFloat(900 + 96, 220.0f);
    out.putFloat(1764, 10).putFloat(1768, 10);
    out.putFloat(1772 + 8, 0.005f).putFloat(1772 + 12, 0.0008f).putFloat(1772 + 16, 15.0f).putFloat(1772 + 24, 0.0f);
    // The spring's amount on the stored scale: this 5 is what a fresh module answers as a kReverb
    // of 50.
    out.putFloat(2496, 5.0f);
    return out;
}

}  // namespace

TYPED_TEST(FernholdAmp, IdentityRecordAndTheSharedRecords)
{
    auto& b = this->bench;
    auto m = b.create("amp_tolvikFernhold");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_tolvikFernhold");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 2696);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "Tolvik Collection/Fernhold 4x12/sx57 (b).ewav");
    EXPECT_EQ(firstDifference(b.record(*m), fernholdAmpImage(Image(2696)).bytes), -1);
    // A fresh module answers its defaults.
    EXPECT_TRUE(b.getBool(*m, amp_tolvikFernholdIds::kClean));
    EXPECT_EQ(b.getFloat(*m, amp_tolvikFernholdIds::kReverb), 50.0f);
    EXPECT_EQ(b.getFloat(*m, amp_tolvikFernholdIds::kFirstGain), 2.0f);
    EXPECT_EQ(b.getFloat(*m, amp_tolvikFernholdIds::kSecondGain), 5.0f);
    EXPECT_EQ(b.getFloat(*m, amp_tolvikFernholdIds::kAmpPresence), 10.0f);

    // One record travels through three modules: the preamp writes its channel and gain, the power
    // amp loads that and adds its resonance, and the whole amplifier loads the result. This holds
    // only while all three agree on the layout.
    auto pre = b.create("pre_tolvikFernhold");
    auto power = b.create("power_tolvikFernhold");
    // Clean off and a gain of 6.5 differ from the amplifier's defaults (on and 2), so reading them
    // back below shows that they came with the record.
    b.setBool(*pre, pre_tolvikFernholdIds::kCleanChannel, false);
    b.setFloat(*pre, pre_tolvikFernholdIds::kGain, 6.5f);
    ASSERT_EQ(b.load(*power, b.record(*pre)), 1);
    b.setFloat(*power, power_tolvikFernholdIds::kAmpResonance, 2.5f);
    const std::vector<uint8_t> saved = b.record(*power);
    ASSERT_EQ(b.load(*m, saved), 1);
    // Compared before the prepare, so that only the load can have touched the bytes.
    EXPECT_EQ(b.record(*m), saved);
    b.prepare(*m);
    EXPECT_FALSE(b.getBool(*m, amp_tolvikFernholdIds::kClean));
    EXPECT_EQ(b.getFloat(*m, amp_tolvikFernholdIds::kFirstGain), 6.5f);
    EXPECT_EQ(b.getFloat(*m, amp_tolvikFernholdIds::kAmpResonance), 2.5f);
}

TYPED_TEST(FernholdAmp, DerivedValuesOfTheControls)
{
    auto p = this->probe();
    // This is exp(-16 / 8.656), and an adjust of 16 brings it to 1. The usual 10^(-16/20) would
    // give 0.158489, well outside the tolerance.
    EXPECT_NEAR(double(p->m_outputGain), 0.157484, 1e-6);
    p->setParameterFloat(amp_tolvikFernholdIds::kOutputAdjust, 16.0f);
    EXPECT_NEAR(double(p->m_outputGain), 1.0, 1e-6);
    // The spring's mix: ten times the wet level of a 0.3 log pot.
    EXPECT_NEAR(p->mixFor(5.0f), 3.0f, 1e-5);
    // At 5 the taper gives 0.3^(2 x (1 - 0.5)) = 0.3, hence 3; at 10 the exponent is 0, hence the
    // full 10.
    EXPECT_NEAR(p->mixFor(10.0f), 10.0f, 1e-5);
    p->setParameterFloat(amp_tolvikFernholdIds::kReverb, 0.2f);
    EXPECT_FALSE(p->m_pReverb->m_enabled);
    p->setParameterFloat(amp_tolvikFernholdIds::kReverb, 100.0f);
    EXPECT_TRUE(p->m_pReverb->m_enabled);

    // The lead volume pot at 5, its lower leg loaded by 150 k, or by 100 M
    // with the volume boost.
    p->setParameterBool(amp_tolvikFernholdIds::kClean, false);
    p->setParameterFloat(amp_tolvikFernholdIds::kSecondGain, 5.0f);
    // The taper at 5 puts 150 k of the 1 M pot below the wiper; with 150 k across it that leg is
    // 75 k. The upper 850 k beside 3.9 M is 697895 ohms. The sum is the 772895 loading the stack,
    // and 75000 / 772895 = 0.097038.
    EXPECT_NEAR(double(p->m_leadVolume), 0.097038, 1e-6);
    EXPECT_NEAR(double(p->m_leadTonestack.loadResistance), 772895.0, 1.0);
    p->setParameterBool(amp_tolvikFernholdIds::kVolumeBoost, true);
    // With 100 M across it the lower leg stays near 149775 ohms, and 149775 / 847670 = 0.176691.
    EXPECT_NEAR(double(p->m_leadVolume), 0.176691, 1e-6);

    p->setParameterFloat(amp_tolvikFernholdIds::kAmpPresence, std::numeric_limits<float>::infinity());
    // An infinite knob value must reach the presence filter as 0.5, not as infinity.
    EXPECT_EQ(double(p->m_presence.presence), 0.5);
    EXPECT_EQ(p->sent.back(), amp_tolvikFernholdIds::kAmpPresence);
}

TYPED_TEST(FernholdAmp, PreparationResendsTheStoredControlsInOrder)
{
    auto p = this->probe();
    // The comparison is exact: a further id, a missing one or another order fails it. The gains,
    // tone knobs and switches are not sent again this way.
    EXPECT_EQ(p->sent, (std::vector<int32_t>{amp_tolvikFernholdIds::kOutputAdjust, amp_tolvikFernholdIds::kReverb,
                                             amp_tolvikFernholdIds::kAmpPresence,
                                             amp_tolvikFernholdIds::kAmpResonance}));
}

TYPED_TEST(FernholdAmp, FeedbackAmountSetsTheLoop)
{
    auto& b = this->bench;
    double nominal = 0;
    // 1 has to come first, since its gain is the nominal one that the later amounts are measured
    // against. A negative amount turns the loop's sign round, and a subnormal one counts as 0.
    for (float amount : {1.0f, -1.0f, 0.0f, std::numeric_limits<float>::denorm_min()}) {
        auto fresh = std::make_unique<FernholdAmpProbe<typename TestFixture::T, TestFixture::Q>>(&b.engine());
        std::vector<uint8_t> r = b.record(*fresh);
        std::memcpy(&r[1852], &amount, 4);
        auto p = this->probe(&r);
        if (amount == 1.0f)
            nominal = double(p->m_feedbackGain);
        const double used = std::fpclassify(amount) == FP_SUBNORMAL ? 0.0 : double(amount);
        EXPECT_NEAR(double(p->m_feedbackGain), used * nominal, 1e-6 * std::fabs(nominal)) << amount;
    }
    // If the gain were 0 throughout, both sides of the comparison above would be 0 and each amount
    // would pass; this rules that out.
    EXPECT_GT(nominal, 0.0);
}

TYPED_TEST(FernholdAmp, SpringReverb)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    std::vector<double> x = pluck(size_t(rate * 0.2), rate);
    // Silence follows the 0.2 s pluck up to 0.6 s, leaving room for the spring's tail to be heard
    // by itself.
    x.resize(size_t(rate * 0.6), 0.0);
    // Builds a prepared amplifier from a default record with the spring's words changed. The
    // amount is given as on the knob and stored as a tenth of it, so 50 becomes 5.
    auto made = [&](float amount, const char* impulse, int32_t relative) {
        auto fresh = std::make_unique<FernholdAmpProbe<typename TestFixture::T, TestFixture::Q>>(&b.engine());
        std::vector<uint8_t> r = b.record(*fresh);
        const float stored = amount / 10.0f;
        std::memcpy(&r[2496], &stored, 4);
        std::memcpy(&r[2488], &relative, 4);
        if (impulse) {
            // The name's 256 bytes are cleared first; otherwise the end of a longer default name
            // would remain behind a shorter one.
            std::memset(&r[2232], 0, 256);
            std::memcpy(&r[2232], impulse, std::strlen(impulse));
        }
        // Recording has to start before probe() loads and prepares, because a failed impulse load
        // is counted by the time the module is handed back.
        Messages::record();
        return this->probe(&r);
    };
    const std::vector<double> dry = b.render(*made(0.0f, nullptr, 2006), x, 256);
    for (int32_t relative : {2006, 0}) {
        auto m = made(50.0f, nullptr, relative);
        EXPECT_EQ(loadFailures(), 0u) << relative;
        const std::vector<double> wet = b.render(*m, x, 256);
        std::vector<double> spring(wet.size());
        for (size_t k = 0; k < wet.size(); ++k)
            spring[k] = wet[k] - dry[k];
        // The window from 0.3 to 0.5 s opens 0.1 s after the pluck has ended. What the spring adds
        // there must exceed a thousandth (-60 dB) of the dry level.
        EXPECT_GT(rms(spring, size_t(rate * 0.3), size_t(rate * 0.5)), 1e-3 * rms(dry, 0, size_t(rate * 0.3)))
            << relative;
    }
    auto missing = made(50.0f, "Amps/no such spring.ewav", 2006);
    EXPECT_EQ(loadFailures(), 1u);
    // The amount is still 50 here, so matching the dry run shows that the failed load alone keeps
    // the spring out.
    EXPECT_LT(relativeError(b.render(*missing, x, 256), dry), 1e-6);

    // Without a convolver the spring is silent and the amount only stored.
    auto without = made(0.0f, nullptr, 2006);
    without->dropSpring();
    b.setFloat(*without, amp_tolvikFernholdIds::kReverb, 60.0f);
    EXPECT_EQ(b.getFloat(*without, amp_tolvikFernholdIds::kReverb), 60.0f);
    auto reference = made(0.0f, nullptr, 2006);
    // One amplifier stands at 60 without a convolver, the other at 0 with one; their outputs must
    // be equal sample for sample.
    EXPECT_EQ(b.render(*without, x, 256), b.render(*reference, x, 256));
}

TYPED_TEST(FernholdAmp, TweakBoard)
{
    auto m = this->bench.create("amp_tolvikFernhold");
    RecordingBoard board;
    // The board starts at column 1, so the first triode is expected at 1; the columns are counted
    // on from where the board stands.
    board.m_column = 1;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    EXPECT_EQ(board.lines(),
              (std::vector<std::string>{"15:Triode (V1A)@1", "16:Clean tonestack@2", "11:@2", "11:Clean Gain@3",
                                        "11:Lead Gain@3", "15:Triode (V1B No Cap)@4", "15:Triode (V1B Cap)@4",
                                        "11:@5", "15:Triode (V2A)@5", "11:@6", "15:Triode (V2B)@6", "11:@7",
                                        "16:Tonestack Lead@7", "11:@8", "11:Lead gain@8", "15:Triode (V3A)@9",
                                        "15:Triode (V3B)@10", "15:Output stage@11", "14:Power supply@-1",
                                        "18:Output transformer@-1", "19:Feedback loop (NFB)@-1",
                                        "24:Signal input / output@12"}));
    // The column is left at the last one used, that of the signal input / output; the entries at
    // -1 do not move it.
    EXPECT_EQ(board.m_column, 12);
}
