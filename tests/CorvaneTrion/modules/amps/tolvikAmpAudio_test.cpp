// What every Tolvik complete amplifier must do with audio, in both engines:
// settle on silence, give the same samples for any block size, run stereo as
// two mono runs, agree between the float and the double engine, leave no
// denormal tail, and keep its output finite whatever record, value or sample
// it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_tolvikFernhold.h"
#include "CorvaneTrion/modules/amps/amp_tolvikHexan.h"
#include "CorvaneTrion/modules/amps/amp_tolvikHexanplus.h"
#include "CorvaneTrion/modules/amps/amp_tolvikJorx.h"
#include "CorvaneTrion/modules/amps/amp_tolvikRostan.h"
#include "CorvaneTrion/modules/amps/amp_tolvikTierce.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikAudioKinds.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;

namespace {

// Float against double at one rate: the whole amplifiers carry the float
// rounding round their feedback loops, and the Hexan's fourth triode (dynamic
// bias against a large unbypassed cathode resistor) wanders apart in the two
// precisions; the figures are those of the circuits' preamp modules (the
// Tierce's loop is the Jorx's). The
// Rostan's and the Fernhold's loops are shallow: there the two agree to about
// -48 and -56 dB.
const AudioKind kKinds[] = {
    {"amp_tolvikHexan", 2704,
     {amp_tolvikHexanIds::kBass, amp_tolvikHexanIds::kMid, amp_tolvikHexanIds::kTreble, amp_tolvikHexanIds::kLeadPost,
      amp_tolvikHexanIds::kOutputLevel, amp_tolvikHexanIds::kLeadGain, amp_tolvikHexanIds::kRhythmGain,
      amp_tolvikHexanIds::kAmpPresence, amp_tolvikHexanIds::kRhythmPost, amp_tolvikHexanIds::kAmpResonance},
     {{amp_tolvikHexanIds::kRhythmChannel, false}, {amp_tolvikHexanIds::kRhythmChannel, true},
      {amp_tolvikHexanIds::kCrunch, true}}, 1.5, 0.6},
    {"amp_tolvikHexanplus", 3028,
     {amp_tolvikHexanplusIds::kBass, amp_tolvikHexanplusIds::kMid, amp_tolvikHexanplusIds::kTreble,
      amp_tolvikHexanplusIds::kPost, amp_tolvikHexanplusIds::kOutputLevel, amp_tolvikHexanplusIds::kPre,
      amp_tolvikHexanplusIds::kAmpPresence, amp_tolvikHexanplusIds::kOutputAdjust,
      amp_tolvikHexanplusIds::kAmpResonance},
     {{amp_tolvikHexanplusIds::kRhythmChannel, false}, {amp_tolvikHexanplusIds::kRhythmChannel, true},
      {amp_tolvikHexanplusIds::kCrunch, true}}, 0.5, 0.15},
    {"amp_tolvikRostan", 2300,
     {28, amp_tolvikRostanIds::kNormal, amp_tolvikRostanIds::kPre, amp_tolvikRostanIds::kReverb,
      amp_tolvikRostanIds::kAmpBass, amp_tolvikRostanIds::kAmpMid, amp_tolvikRostanIds::kAmpTreble,
      amp_tolvikRostanIds::kOutputAdjust, amp_tolvikRostanIds::kPost},
     {{amp_tolvikRostanIds::kClean, true}, {amp_tolvikRostanIds::kClean, false}, {amp_tolvikRostanIds::kBoost, true}},
     0.1, 0.01},
    {"amp_tolvikFernhold", 2696,
     {amp_tolvikFernholdIds::kBass, amp_tolvikFernholdIds::kMid, amp_tolvikFernholdIds::kTreble,
      amp_tolvikFernholdIds::kOutputLevel, amp_tolvikFernholdIds::kFirstGain, amp_tolvikFernholdIds::kSecondGain,
      amp_tolvikFernholdIds::kReverb, amp_tolvikFernholdIds::kAmpPresence, amp_tolvikFernholdIds::kOutputAdjust,
      amp_tolvikFernholdIds::kAmpResonance},
     {{amp_tolvikFernholdIds::kClean, true}, {amp_tolvikFernholdIds::kClean, false},
      {amp_tolvikFernholdIds::kGainBoost, true}}, 0.05, 0.005},
    {"amp_tolvikTierce", 2696,
     {amp_tolvikTierceIds::kBass, amp_tolvikTierceIds::kMid, amp_tolvikTierceIds::kTreble,
      amp_tolvikTierceIds::kMaster, amp_tolvikTierceIds::kOutputLevel, amp_tolvikTierceIds::kFirstGain,
      amp_tolvikTierceIds::kSecondGain, amp_tolvikTierceIds::kOutputAdjust},
     {{amp_tolvikTierceIds::kUltra, true}, {amp_tolvikTierceIds::kCrunch, true}, {amp_tolvikTierceIds::kClean, true}},
     0.5, 0.06},
    {"amp_tolvikJorx", 2720,
     {amp_tolvikJorxIds::kBass, amp_tolvikJorxIds::kMid, amp_tolvikJorxIds::kTreble, amp_tolvikJorxIds::kMaster,
      amp_tolvikJorxIds::kOutputLevel, amp_tolvikJorxIds::kFirstGain, amp_tolvikJorxIds::kSecondGain,
      amp_tolvikJorxIds::kNoiseGate, amp_tolvikJorxIds::kAmpPresence, amp_tolvikJorxIds::kAmpResonance},
     {{amp_tolvikJorxIds::kUltra, true}, {amp_tolvikJorxIds::kCrunch, true}, {amp_tolvikJorxIds::kClean, true}}, 0.5,
     0.06},
};

// The spring's mix, on the same id in both amplifiers that have one.
constexpr int32_t kReverb = amp_tolvikRostanIds::kReverb;
static_assert(kReverb == amp_tolvikFernholdIds::kReverb);

template <typename E>
class TolvikAmpAudio : public AudioFixture<E> {};
TYPED_TEST_SUITE(TolvikAmpAudio, Engines);

}  // namespace

TYPED_TEST(TolvikAmpAudio, SettlesBlocksAndChannels)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.1), rate);
    const std::vector<double> y = pluck(x.size(), rate, 0.2, 99);
    for (const AudioKind& kind : kKinds)
        for (const auto& way : kind.ways) {
            SCOPED_TRACE(std::string(kind.name) + " id " + std::to_string(way.first) + (way.second ? " on" : " off"));
            const std::vector<double> silence(size_t(rate), 0.0);
            const std::vector<double> quiet = b.render(*this->fresh(kind, way), silence, 256);
            ASSERT_TRUE(allFinite(quiet));
            double early = 0, late = 0;
            for (size_t k = 0; k < quiet.size() / 10; ++k) {
                early = std::max(early, std::fabs(quiet[k]));
                late = std::max(late, std::fabs(quiet[quiet.size() - 1 - k]));
            }
            // The tubes start at their operating points; what rings early is the
            // supply charging up. An amplifier that starts silent keeps, in
            // float, a rounding residue about 110 dB down.
            EXPECT_LT(late, 1e-2 * early + (sizeof(typename TestFixture::T) == 4 ? 1e-5 : 1e-9));

            const std::vector<double> whole = b.render(*this->fresh(kind, way), x, int32_t(x.size()));
            ASSERT_TRUE(allFinite(whole));
            EXPECT_GT(rms(whole), 1e-4);
            for (int32_t block : {1, 63, 64, 65, 4096})
                EXPECT_EQ(b.render(*this->fresh(kind, way), x, block), whole) << block;
            // Stereo is two mono runs, the spring aside: its convolver plays
            // the impulse's own left and right.
            auto dry = [&] {
                auto m = this->fresh(kind, way);
                if (std::find(kind.knobs.begin(), kind.knobs.end(), kReverb) != kind.knobs.end())
                    b.setFloat(*m, kReverb, 0.0f);
                return m;
            };
            const std::vector<double> monoX = b.render(*dry(), x, 256);
            const std::vector<double> monoY = b.render(*dry(), y, 256);
            std::vector<double> left = x, right = y;
            b.renderStereo(*dry(), left, right, 256);
            EXPECT_EQ(left, monoX);
            EXPECT_EQ(right, monoY);
        }
}

TYPED_TEST(TolvikAmpAudio, NoDenormalTailAfterLoudInput)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    const double rate = b.internalRate();
    std::vector<double> x = pluck(size_t(rate * 0.05), rate, 3.0);
    x.resize(x.size() + size_t(rate * 2), 0.0);
    for (const AudioKind& kind : kKinds) {
        const std::vector<double> out = b.render(*this->fresh(kind, kind.ways.front()), x, 256);
        size_t denormals = 0;
        for (double v : out)
            denormals += (v != 0.0 && std::fabs(v) < double(std::numeric_limits<T>::min()));
        EXPECT_EQ(denormals, 0u) << kind.name;
        EXPECT_TRUE(allFinite(out)) << kind.name;
    }
}

TEST(TolvikAmpEngines, FloatAndDoubleAgreeAtOneRate)
{
    EngineComparison engines;
    for (const AudioKind& kind : kKinds)
        for (const auto& way : kind.ways) {
            const EngineComparison::Result r = engines.compare(kind.name, way);
            ASSERT_GT(r.levelDouble, 0.0);
            EXPECT_LT(std::fabs(20.0 * std::log10(r.levelFloat / r.levelDouble)), kind.levelToleranceDb)
                << kind.name << " id " << way.first << " " << way.second;
            EXPECT_LT(r.error, kind.errorTolerance) << kind.name << " id " << way.first << " " << way.second;
            std::printf("%s id %d %d: level %.3f dB apart, difference %.1f dB below the signal\n", kind.name,
                        way.first, int(way.second), 20.0 * std::log10(r.levelFloat / r.levelDouble),
                        20.0 * std::log10(r.error));
        }
}

// The float engine's rounding, amplified by the gain stages, must not hiss
// on after the note: from 0.3 s to 0.7 s after it, nothing above 100 Hz
// reaches -100 dBFS, the spring (whose tail is sound, not hiss) turned off.
// A supply recovering after the note moves every stage's operating point a
// little; kept in volts near 1 or near the bias shift, such values step by
// 6e-8 in float and the gain stages made the steps a hiss at -95 dBFS.
TYPED_TEST(TolvikAmpAudio, HissEndsWithTheNote)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = noteThenSilence(rate);
    for (const AudioKind& kind : kKinds) {
        auto m = this->fresh(kind, kind.ways.front());
        if (std::find(kind.knobs.begin(), kind.knobs.end(), kReverb) != kind.knobs.end())
            b.setFloat(*m, kReverb, 0.0f);
        const std::vector<double> y = b.render(*m, x, 256);
        EXPECT_GT(rmsAbove100Hz(y, rate, size_t(0.5 * rate), size_t(rate)), 1e-3) << kind.name;
        EXPECT_LT(rmsAbove100Hz(y, rate, size_t(1.3 * rate), size_t(1.7 * rate)), 1e-5) << kind.name;
    }
}

TYPED_TEST(TolvikAmpAudio, BadInputGivesFiniteOutput)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.03), rate);
    for (const AudioKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        this->expectFiniteOnBadRecordsAndKnobs(kind, x);
        // Non-finite and denormal samples in the input: the output stays
        // finite, and the amplifier plays on afterwards.
        auto played = this->fresh(kind, kind.ways.front());
        std::vector<double> hostile = x;
        hostile[100] = std::numeric_limits<double>::quiet_NaN();
        hostile[200] = std::numeric_limits<double>::infinity();
        hostile[300] = -std::numeric_limits<double>::infinity();
        hostile[400] = std::numeric_limits<double>::denorm_min();
        EXPECT_TRUE(allFinite(b.render(*played, hostile, 256)));
        const std::vector<double> after = b.render(*played, x, 256);
        EXPECT_TRUE(allFinite(after));
        EXPECT_GT(rms(after), 1e-4);
    }
}
