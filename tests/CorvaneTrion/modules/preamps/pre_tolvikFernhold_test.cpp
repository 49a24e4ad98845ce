// The Fernhold preamp: its record, the lead volume network and the reverb
// amount against their formulas, what the controls address in each channel,
// the order of its preparation, its convolver and its board. Audio
// behaviour: tolvikPreampAudio_test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;

namespace {

// Stands in for the module where a test must look inside: the using lines make otherwise
// inaccessible members public, and the setParameter override logs ids while leaving the behaviour
// to the base.
template <typename T, int Q>
class FernholdProbe : public pre_tolvikFernhold<T, Q> {
public:
    using pre_tolvikFernhold<T, Q>::pre_tolvikFernhold;
    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        // Logged before the base class acts, so the list keeps call order and also holds ids the
        // base then refuses.
        sent.push_back(id);
        return pre_tolvikFernhold<T, Q>::setParameter(id, f, i, b);
    }
    // Nothing clears this list, so a check of what preparation sent has to come before the test
    // sets a parameter itself.
    std::vector<int32_t> sent;
    using pre_tolvikFernhold<T, Q>::springMix;
    using pre_tolvikFernhold<T, Q>::m_leadVolume;
    using pre_tolvikFernhold<T, Q>::m_leadGain;
    using pre_tolvikFernhold<T, Q>::m_leadTonestack;
    using pre_tolvikFernhold<T, Q>::m_cleanVolume;
    using pre_tolvikFernhold<T, Q>::m_outputGain;
    using pre_tolvikFernhold<T, Q>::m_pReverb;
    using pre_tolvikFernhold<T, Q>::m_voicingFilter3;
};

// Typed fixture run once per entry of Engines, with sample type T and constant Q taken from the
// entry. Being a template base, its members are reached through this-> in the tests.
template <typename E>
class Fernhold : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Fernhold() { bench.setRate(48000.0f); }
    // Builds the subclass directly on the bench's engine, since bench.create takes only a module
    // name and could not return a probe. It comes back prepared, so the reverb object exists and
    // sent already holds what preparation sent.
    std::unique_ptr<FernholdProbe<T, Q>> probe()
    {
        auto p = std::make_unique<FernholdProbe<T, Q>>(&bench.engine());
        bench.prepare(*p);
        return p;
    }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Fernhold, Engines);

// The lead volume network: 1 M pot (taper 0.15), lower part loaded by the
// next stage, upper part beside 3.9 M.
void leadVolume(double knob, bool boost, double* ratio, double* source)
{
    // Knob 5 gives 0.15, knob 10 gives 1 and knob 0 gives 0.0225, so the pot's lower part never
    // reaches zero and 1 / (1e6 * t) stays finite.
    const double t = std::pow(0.15, 2.0 * (1.0 - std::clamp(knob / 10.0, 0.0, 1.0)));
    const double load = boost ? 1e8 : 150000.0;
    // Knob 5 without boost: 150 k beside 150 k is 75 k, and 850 k beside 3.9 M is about 697.9 k,
    // so the ratio is 75 / 772.9 = 0.097038 and the source about 772.9 k.
    const double lower = 1.0 / (1.0 / load + 1.0 / (1e6 * t));
    const double up = (1.0 - t) * 1e6;
    // At knob 10 the upper part vanishes and 1 ohm takes its place. That ohm shows: the ratio is
    // about 7.7e-6 short of 1, more than the 1e-6 the test allows.
    const double upper = up > 0 ? 1.0 / (1.0 / up + 1.0 / 3.9e6) : 1.0;
    *ratio = lower / (upper + lower);
    *source = upper + lower;
}

}  // namespace

TYPED_TEST(Fernhold, RecordDefaultsAndTheSupplyFactorOfPreparation)
{
    auto& b = this->bench;
    auto m = b.create("pre_tolvikFernhold");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "pre_tolvikFernhold");
    EXPECT_EQ(m->getCategory(), 0);
    EXPECT_EQ(m->getStateSize(), 2696);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(firstDifference(b.record(*m), tolvikImages::fernhold(Image(2696)).bytes), -1);
    // A record full of 0xA5 makes untouched bytes visible: after the reset, it must match the
    // expected defaults laid over that same fill.
    Image filled(2696, 0xA5);
    ASSERT_EQ(b.load(*m, filled.bytes), 1);
    m->resetPreset();
    EXPECT_EQ(firstDifference(b.record(*m), tolvikImages::fernhold(filled).bytes), -1);
    m->resetPreset();
    b.prepare(*m);
    const std::vector<uint8_t> r = b.record(*m);
    // Eight blocks of 180 bytes, the float at 36 in each: offsets 36, 216 and so on up to 1296.
    for (size_t block = 0; block < 1440; block += 180)
        EXPECT_FLOAT_EQ(qvxGetLEFloat(&r[block + 36]), 0.95f) << block;
}

TYPED_TEST(Fernhold, LeadVolumeReverbAndOutputFollowTheirFormulas)
{
    auto p = this->probe();
    // With the clean channel off, the kGain sent further down lands in m_leadGain.
    p->setParameterBool(pre_tolvikFernholdIds::kCleanChannel, false);
    struct Vol {
        float knob;
        bool boost;
        double ratio;
    } vols[] = {{5.0f, false, 0.097038}, {5.0f, true, 0.17669}, {10.0f, false, -1}, {0.0f, true, -1}};
    // The last row leaves the boost on, and the voicing check straight after the loop depends on
    // that.
    for (const Vol& v : vols) {
        p->setParameterBool(pre_tolvikFernholdIds::kVolumeBoost, v.boost);
        p->setParameterFloat(pre_tolvikFernholdIds::kLeadVolume, v.knob);
        double ratio, source;
        leadVolume(v.knob, v.boost, &ratio, &source);
        EXPECT_NEAR(double(p->m_leadVolume), ratio, 1e-6) << v.knob << v.boost;
        EXPECT_NEAR(double(p->m_leadTonestack.loadResistance), source, source * 1e-6) << v.knob << v.boost;
        // The literals check the helper itself, so an error shared by helper and module cannot
        // pass unseen at knob 5.
        if (v.ratio > 0) {
            EXPECT_NEAR(ratio, v.ratio, 5e-6);
        }
    }
    // The volume boost also revoices the lead channel.
    EXPECT_NEAR(double(p->m_voicingFilter3.m_bandGainDb), 5.0, 1e-5);
    p->setParameterBool(pre_tolvikFernholdIds::kVolumeBoost, false);
    EXPECT_NEAR(double(p->m_voicingFilter3.m_bandGainDb), 2.3, 1e-5);
    // A gain beyond the knob is stored as it came and clamped in use.
    p->setParameterFloat(pre_tolvikFernholdIds::kGain, 15.0f);
    EXPECT_EQ(this->bench.getFloat(*p, pre_tolvikFernholdIds::kGain), 15.0f);
    EXPECT_NEAR(double(p->m_leadGain), 1.0, 1e-7);

    // Reverb amount: setMix gets 10 taper(mix / 10, 0.3).
    struct Rev {
        float amount;
        double mixArgument;
        bool enabled;
    } revs[] = {{50.0f, 3.0, true}, {0.1f, 0.9022, false}, {1.0f, -1, true}, {100.0f, 10.0, true}, {0.0f, 0.9, false}};
    for (const Rev& r : revs) {
        p->setParameterFloat(pre_tolvikFernholdIds::kReverbAmount, r.amount);
        const float mix = r.amount / 10.0f;
        // Amount 50 is mix 5, giving 10 * 0.3 = 3. Amount 0 still gives 10 * 0.09 = 0.9, so the
        // taper alone never silences the spring; m_enabled does, off at amount 0.1 and on at 1.
        EXPECT_NEAR(p->springMix(mix), 10.0 * std::pow(0.3, 2.0 * (1.0 - std::min(mix / 10.0, 1.0))), 1e-5);
        if (r.mixArgument > 0) {
            EXPECT_NEAR(p->springMix(mix), r.mixArgument, 1e-4) << r.amount;
        }
        EXPECT_EQ(p->m_pReverb->m_enabled, r.enabled) << r.amount;
        EXPECT_NEAR(this->bench.getFloat(*p, pre_tolvikFernholdIds::kReverbAmount), r.amount, 1e-5);
    }
    // Output level against 5 dB; the two output ids are one control.
    p->setParameterFloat(pre_tolvikFernholdIds::kOutputLevel, 5.0f);
    EXPECT_NEAR(double(p->m_outputGain), 1.0, 1e-7);
    p->setParameterFloat(pre_tolvikFernholdIds::kPowerampOutputLevel, 0.0f);
    // Five dB down is 2^(-5/6) = 0.5612 here; 10^(-5/20) = 0.5623 would miss the tolerance.
    EXPECT_NEAR(double(p->m_outputGain), 0.5612, 1e-4);
    EXPECT_EQ(this->bench.getFloat(*p, pre_tolvikFernholdIds::kOutputLevel), 0.0f);
    // Presence and resonance (247, 261) belong to the power modules.
    float read;
    EXPECT_FALSE(p->setParameterFloat(247, 1.0f));
    EXPECT_FALSE(p->getParameterFloat(261, &read));
}

TYPED_TEST(Fernhold, ControlsAddressThePlayingChannel)
{
    auto& b = this->bench;
    auto p = this->probe();
    // A new module plays the clean channel, so this bass goes to the clean stack and the lead
    // stack keeps its default 6.
    p->setParameterFloat(pre_tolvikFernholdIds::kBass, 3.0f);
    EXPECT_EQ(p->state().cleanTonestack.bass, 3.0f);
    EXPECT_EQ(p->state().leadTonestack.bass, 6.0f);
    p->setParameterBool(pre_tolvikFernholdIds::kCleanChannel, false);
    p->setParameterFloat(pre_tolvikFernholdIds::kBass, 2.0f);
    EXPECT_EQ(p->state().leadTonestack.bass, 2.0f);
    EXPECT_EQ(b.getFloat(*p, pre_tolvikFernholdIds::kAmpBass), 2.0f);
    EXPECT_EQ(p->state().cleanTonestack.bass, 3.0f);
    // Stored bass NaN or 1e-40: used and read back sanitised.
    p->setParameterFloat(pre_tolvikFernholdIds::kAmpBass, std::numeric_limits<float>::quiet_NaN());
    // Written through one bass id and read through the other: NaN comes back as 0.5, while the
    // subnormal 1e-40 becomes 0.
    EXPECT_EQ(b.getFloat(*p, pre_tolvikFernholdIds::kBass), 0.5f);
    p->setParameterFloat(pre_tolvikFernholdIds::kAmpBass, 1e-40f);
    EXPECT_EQ(b.getFloat(*p, pre_tolvikFernholdIds::kBass), 0.0f);
}

TYPED_TEST(Fernhold, PreparationConvolverAndResendOrder)
{
    auto& b = this->bench;
    // Before any preparation the reverb amount is only stored.
    auto fresh = std::make_unique<FernholdProbe<typename TestFixture::T, TestFixture::Q>>(&b.engine());
    EXPECT_TRUE(fresh->setParameterFloat(pre_tolvikFernholdIds::kReverbAmount, 40.0f));
    EXPECT_EQ(fresh->m_pReverb, nullptr);
    // The record holds a tenth of the amount, so 40 is stored as 4.
    EXPECT_EQ(qvxGetLEFloat(&b.record(*fresh)[2496]), 4.0f);

    auto p = this->probe();
    // The whole list is compared, so an extra, missing or reordered send during preparation fails.
    EXPECT_EQ(p->sent, (std::vector<int32_t>{pre_tolvikFernholdIds::kPowerampOutputLevel,
                                             pre_tolvikFernholdIds::kReverbAmount}));
    ASSERT_NE(p->m_pReverb, nullptr);
    // An unprepare lets the spring go; the next prepare makes it again.
    p->unprepare();
    EXPECT_EQ(p->m_pReverb, nullptr);
    b.prepare(*p);
    ASSERT_NE(p->m_pReverb, nullptr);
    EXPECT_EQ(p->m_pReverb->m_order, 9);
}

TYPED_TEST(Fernhold, MissingImpulseAndTheDryPath)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.1), rate);
    auto run = [&](const char* impulse, float amount) {
        auto m = b.create("pre_tolvikFernhold");
        std::vector<uint8_t> r = b.record(*m);
        if (impulse) {
            // The 256-byte name field is cleared first, so nothing of the longer default can trail
            // the new name and it ends in a zero.
            std::memset(&r[2232], 0, 256);
            std::memcpy(&r[2232], impulse, std::strlen(impulse));
        }
        b.load(*m, r);
        b.setFloat(*m, pre_tolvikFernholdIds::kReverbAmount, amount);
        // Recording starts ahead of prepare so that a failed impulse load there is counted.
        Messages::record();
        b.prepare(*m);
        return b.render(*m, x, 256);
    };
    const std::vector<double> dry = run(nullptr, 0.0f);
    const std::vector<double> missing = run("Amps/none here.ewav", 0.0f);
    // Read before the next run. The one failure comes with the amount at 0, so the impulse is
    // looked for even when the reverb is off.
    EXPECT_EQ(loadFailures(), 1u);
    EXPECT_EQ(missing, dry);
    EXPECT_LT(relativeError(run("Amps/none here.ewav", 50.0f), dry), 1e-6);
    const std::vector<double> wet = run(nullptr, 50.0f);
    // Without this, the near-equality above would prove little, as a spring that never sounded
    // would pass it too.
    EXPECT_GT(relativeError(wet, dry), 1e-3) << "the spring plays at 50";
}

TYPED_TEST(Fernhold, TheSpringReportsTheTailItRings)
{
    // A chain idles a module once its reported tail has passed: the spring
    // must not be cut while it still rings.
    using namespace pre_tolvikFernholdIds;
    auto& b = this->bench;
    const double rate = b.internalRate();
    auto m = b.create("pre_tolvikFernhold");
    // High gain, output and reverb settings drive the spring hard; sent before prepare, they are
    // in place when it is built.
    b.setBool(*m, kCleanChannel, false);
    b.setFloat(*m, kGain, 10.0f);
    b.setFloat(*m, kPowerampOutputLevel, 44.0f);
    b.setFloat(*m, kReverbAmount, 100.0f);
    b.prepare(*m);
    const int64_t tail = m->getTailSamples();
    const size_t rings = samplesRingingAfterABurst(b, *m, tail);
    // Guards the comparison below: a spring that hardly rang would lie under almost any reported
    // tail.
    EXPECT_GT(double(rings), 0.3 * rate);
    EXPECT_LT(int64_t(rings), tail);
    // and not so far beyond that a quiet chain keeps running for nothing
    EXPECT_LT(double(tail), 2.5 * double(rings) + 0.5 * rate);

    b.setFloat(*m, kReverbAmount, 0.0f);
    // Turning the amount to 0 drops the tail at once, with no new preparation.
    EXPECT_EQ(m->getTailSamples(), 0);
    EXPECT_EQ(b.create("pre_tolvikFernhold")->getTailSamples(), 0);   // not yet prepared: no spring
}

TYPED_TEST(Fernhold, TweakBoard)
{
    auto m = this->bench.create("pre_tolvikFernhold");
    RecordingBoard board;
    board.m_column = 1;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    // Order, titles and columns must match exactly. The entries at -1 use up no column: the output
    // stage is at 12 and the signal panel after them at 13.
    EXPECT_EQ(board.lines(),
              (std::vector<std::string>{"15:Triode (V1A)@1", "11:Clean Gain@2", "11:@2", "11:@3",
                                        "15:Triode (V1B No Cap)@3", "15:Triode (V1B Cap)@3", "11:@4",
                                        "15:Triode (V2A)@4", "11:@5", "11:@5", "11:@6", "15:Triode (V2B)@6", "11:@7",
                                        "11:Ultra & Crunch Volume@7", "11:@8", "15:Triode (V3A)@8",
                                        "11:Channel merge@9", "15:Triode (V3B)@10", "11:Master Volume@11",
                                        "15:Output stage@12", "14:Power supply@-1", "18:Output transformer@-1",
                                        "19:Feedback loop (NFB)@-1", "24:Signal input / output@13"}));
}
