// What every whole-circuit Tolvik preamp must do with audio, in both engines:
// settle on silence, give the same samples for any block size, run stereo as
// two mono runs, agree between the float and the double engine, and keep its
// output finite whatever record or value it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikHexan.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikJorx.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikAudioKinds.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;

namespace {

// Float against double: the same circuit at the same rate. Where every tube
// stage follows its input (Fernhold, and the Rostan in its own test) the two
// agree to about 1 % RMS; the feedback loops of the whole amplifiers carry
// the float rounding round the circuit (Jorx: 2 to 4 %); and a stage whose
// dynamic bias runs against a large unbypassed cathode resistor (the Hexan's
// fourth triode) wanders differently in the two precisions, so there only the
// levels agree, within the stated decibels.
namespace hexan = pre_tolvikHexanIds;
namespace fernhold = pre_tolvikFernholdIds;
namespace jorx = pre_tolvikJorxIds;
const AudioKind kKinds[] = {
    {"pre_tolvikHexan", 2704,
     {hexan::kBass, hexan::kMid, hexan::kTreble, hexan::kLeadPost, hexan::kOutputLevel, hexan::kLeadGain,
      hexan::kRhythmGain, hexan::kRhythmPost},
     {{hexan::kRhythmChannel, false}, {hexan::kRhythmChannel, true}, {hexan::kCrunch, true}}, 1.5, 0.6},
    {"pre_tolvikFernhold", 2696,
     {fernhold::kBass, fernhold::kMid, fernhold::kTreble, fernhold::kOutputLevel, fernhold::kGain,
      fernhold::kLeadVolume, fernhold::kReverbAmount},
     {{fernhold::kCleanChannel, true}, {fernhold::kCleanChannel, false}, {fernhold::kBright, false}}, 0.05, 0.015},
    {"pre_tolvikJorx", 2720,
     {jorx::kBass, jorx::kMid, jorx::kTreble, jorx::kMaster, jorx::kOutputLevel, jorx::kFirstGain, jorx::kSecondGain,
      jorx::kNoiseGate, jorx::kAmpPresence, jorx::kAmpResonance},
     {{jorx::kSelectUltra, true}, {jorx::kSelectCrunch, true}, {jorx::kSelectClean, true}}, 0.5, 0.06},
};

template <typename E>
class TolvikPreampAudio : public AudioFixture<E> {};
TYPED_TEST_SUITE(TolvikPreampAudio, Engines);

}  // namespace

TYPED_TEST(TolvikPreampAudio, SettlesBlocksAndChannels)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.08), rate);
    const std::vector<double> y = pluck(x.size(), rate, 0.2, 99);
    for (const AudioKind& kind : kKinds)
        for (const auto& way : kind.ways) {
            SCOPED_TRACE(std::string(kind.name) + " id " + std::to_string(way.first) + (way.second ? " on" : " off"));
            // Silence in: the tubes start at their operating points, the supply
            // charges up from 0 and settles, then nothing is left.
            const std::vector<double> quiet = b.render(*this->fresh(kind, way), std::vector<double>(size_t(rate), 0.0), 256);
            ASSERT_TRUE(allFinite(quiet));
            double early = 0, late = 0;
            for (size_t k = 0; k < quiet.size() / 10; ++k) {
                early = std::max(early, std::fabs(quiet[k]));
                late = std::max(late, std::fabs(quiet[quiet.size() - 1 - k]));
            }
            // after one second the slow filters of the bias feedback may still
            // carry the start's last steps, below -100 dBFS and decaying
            EXPECT_LT(late, 1e-2 * early + (sizeof(typename TestFixture::T) == 4 ? 1e-5 : 1e-9));

            const std::vector<double> whole = b.render(*this->fresh(kind, way), x, int32_t(x.size()));
            ASSERT_TRUE(allFinite(whole));
            EXPECT_GT(rms(whole), 1e-4);
            for (int32_t block : {1, 7, 64, 256, 511})
                EXPECT_EQ(b.render(*this->fresh(kind, way), x, block), whole) << block;
            const std::vector<double> monoY = b.render(*this->fresh(kind, way), y, 256);
            std::vector<double> left = x, right = y;
            b.renderStereo(*this->fresh(kind, way), left, right, 256);
            EXPECT_EQ(left, whole);
            EXPECT_EQ(right, monoY);
        }
}

TYPED_TEST(TolvikPreampAudio, EmptyBlocksChangeNothing)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.02), rate);
    for (const AudioKind& kind : kKinds) {
        const auto way = kind.ways.front();
        auto m = this->fresh(kind, way);
        qvxcSampleBuffer<typename TestFixture::T> buffers[2];
        buffers[0].allocate(64);
        buffers[1].allocate(64);
        m->process(buffers, 0, 2);
        m->process(buffers, 64, 0);
        EXPECT_EQ(b.render(*m, x, 64), b.render(*this->fresh(kind, way), x, 64)) << kind.name;
    }
}

TEST(TolvikPreampEngines, FloatAndDoubleAgreeAtOneRate)
{
    EngineComparison engines;
    for (const AudioKind& kind : kKinds)
        for (const auto& way : kind.ways) {
            const EngineComparison::Result r = engines.compare(kind.name, way);
            ASSERT_GT(r.levelDouble, 0.0);
            EXPECT_LT(std::fabs(20.0 * std::log10(r.levelFloat / r.levelDouble)), kind.levelToleranceDb)
                << kind.name << " id " << way.first << " " << way.second;
            EXPECT_LT(r.error, kind.errorTolerance) << kind.name << " id " << way.first << " " << way.second;
        }
}

// The float engine's rounding, amplified by the gain stages, must not hiss
// on after the note: from 0.3 s to 0.7 s after it, nothing above 100 Hz
// reaches -100 dBFS.
TYPED_TEST(TolvikPreampAudio, HissEndsWithTheNote)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = noteThenSilence(rate);
    for (const AudioKind& kind : kKinds) {
        const std::vector<double> y = b.render(*this->fresh(kind, kind.ways.front()), x, 256);
        EXPECT_GT(rmsAbove100Hz(y, rate, size_t(0.5 * rate), size_t(rate)), 1e-3) << kind.name;
        EXPECT_LT(rmsAbove100Hz(y, rate, size_t(1.3 * rate), size_t(1.7 * rate)), 1e-5) << kind.name;
    }
}

TYPED_TEST(TolvikPreampAudio, BadInputGivesFiniteOutput)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.03), rate);
    for (const AudioKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        this->expectFiniteOnBadRecordsAndKnobs(kind, x);
    }
}
