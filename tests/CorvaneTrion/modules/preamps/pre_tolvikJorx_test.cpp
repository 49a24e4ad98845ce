// The Jorx three-channel circuit: its record, channel selection (and what
// the controls address with no channel selected), the pot models against
// their formulas, the order of its preparation and its board. Audio
// behaviour: tolvikPreampAudio_test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/preamps/pre_tolvikJorx.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;

namespace {

template <typename T, int Q>
class JorxProbe : public pre_tolvikJorx<T, Q> {
public:
    using pre_tolvikJorx<T, Q>::pre_tolvikJorx;
    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        sent.push_back(id);
        return pre_tolvikJorx<T, Q>::setParameter(id, f, i, b);
    }
    std::vector<int32_t> sent;
    using pre_tolvikJorx<T, Q>::m_resonanceFilter;
    using pre_tolvikJorx<T, Q>::m_driveFilters;
    using pre_tolvikJorx<T, Q>::m_secondGain;
    using pre_tolvikJorx<T, Q>::m_masterGain;
    using pre_tolvikJorx<T, Q>::m_outputGain;
    using pre_tolvikJorx<T, Q>::m_cleanActive;
    using pre_tolvikJorx<T, Q>::m_crunchActive;
    using pre_tolvikJorx<T, Q>::m_ultraActive;
    using pre_tolvikJorx<T, Q>::m_tonestacks;
    using pre_tolvikJorx<T, Q>::m_cleanVolume;
    using pre_tolvikJorx<T, Q>::m_feedbackGain;
    using pre_tolvikJorx<T, Q>::m_tubes;
};

template <typename E>
class Jorx : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Jorx() { bench.setRate(48000.0f); }
    std::unique_ptr<JorxProbe<T, Q>> probe()
    {
        auto p = std::make_unique<JorxProbe<T, Q>>(&bench.engine());
        bench.prepare(*p);
        return p;
    }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Jorx, Engines);

float floatAt(const std::vector<uint8_t>& r, size_t at)
{
    return qvxGetLEFloat(&r[at]);
}

}  // namespace

TYPED_TEST(Jorx, RecordDefaultsAndTheSupplyFactorOfPreparation)
{
    auto& b = this->bench;
    auto m = b.create("pre_tolvikJorx");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "pre_tolvikJorx");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 2720);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(firstDifference(b.record(*m), tolvikImages::jorx(Image(2720)).bytes), -1);
    Image filled(2720, 0xA5);
    ASSERT_EQ(b.load(*m, filled.bytes), 1);
    m->resetPreset();
    EXPECT_EQ(firstDifference(b.record(*m), tolvikImages::jorx(filled).bytes), -1);

    m->resetPreset();
    b.prepare(*m);
    const std::vector<uint8_t> r = b.record(*m);
    for (size_t block = 4; block <= 1444; block += 180)
        EXPECT_FLOAT_EQ(floatAt(r, block + 36), 0.95f) << block;
}

TYPED_TEST(Jorx, PotModelsFollowTheirCircuits)
{
    using T = typename TestFixture::T;
    auto p = this->probe();
    const double rate = this->bench.internalRate();

    // Resonance: 1 M pot (taper 0.05) beside 39 k against 6.8 nF; depth from
    // the measured points, descending.
    struct Res {
        float v;
        double hz, db;
    } res[] = {{10.0f, 43.65, -17.0}, {0.0f, -1, -0.065}, {5.0f, -1, -6.5 * (0.05 - 0.0) / 0.25}};
    for (const Res& c : res) {
        p->setParameterFloat(pre_tolvikJorxIds::kAmpResonance, c.v);
        const double k = std::pow(0.05, 2.0 * (1.0 - c.v / 10.0));
        const double rp = 1.0 / (1.0 / (k * 1e6) + 1.0 / 39000.0);
        const double hz = std::min(0.1 / (rp * 6.283185 * 6.8e-9) * 0.7, 0.49 * rate);
        EXPECT_NEAR(double(p->m_resonanceFilter.m_frequency), hz, hz * 1e-5) << c.v;
        if (c.hz > 0) {
            EXPECT_NEAR(hz, c.hz, 0.01);
        }
        EXPECT_NEAR(double(p->m_resonanceFilter.m_bandGainDb), c.db, 2e-3) << c.v;
    }

    // First gain on Ultra: 1 M pot (taper 0.05) against 220 k; 270 pF.
    p->setParameterFloat(pre_tolvikJorxIds::kFirstGain, 5.0f);
    const double R = 0.05 * 1e6, rp = 1.0 / (1.0 / R + 1.0 / 220000.0);
    EXPECT_NEAR(double(p->m_driveFilters[3].m_frequency), 1.0 / (rp * 1.69646e-9), 0.01);
    EXPECT_NEAR(double(p->m_driveFilters[3].m_frequency), 14469.0, 1.0);
    EXPECT_NEAR(double(p->m_driveFilters[3].m_gain), R / (R + 220000.0), 1e-6);
    EXPECT_NEAR(double(p->m_driveFilters[3].m_gain), 0.18519, 1e-5);
    // Crunch: a 50 k pot (taper 0.2).
    p->setParameterBool(pre_tolvikJorxIds::kSelectCrunch, true);
    p->setParameterFloat(pre_tolvikJorxIds::kFirstGain, 5.0f);
    const double Rc = 0.2 * 50000.0;
    EXPECT_NEAR(double(p->m_driveFilters[3].m_gain), Rc / (Rc + 220000.0), 1e-6);
    p->setParameterFloat(pre_tolvikJorxIds::kSecondGain, 2.5f);
    EXPECT_NEAR(double(p->m_secondGain), std::pow(0.2, 1.5), 1e-6);

    // The fat switch moves D3 only.
    p->setParameterBool(pre_tolvikJorxIds::kFatSwitch, false);
    EXPECT_EQ(p->m_driveFilters[2].m_frequency, T(1480));
    p->setParameterBool(pre_tolvikJorxIds::kFatSwitch, true);
    EXPECT_EQ(p->m_driveFilters[2].m_frequency, T(714));

    // Master, output adjust against 55, presence.
    p->setParameterFloat(pre_tolvikJorxIds::kMaster, 5.0f);
    EXPECT_NEAR(double(p->m_masterGain), 0.3, 1e-6);
    p->setParameterFloat(pre_tolvikJorxIds::kPowerampOutputLevel, 55.0f);
    EXPECT_EQ(p->m_outputGain, T(1));
    p->setParameterFloat(pre_tolvikJorxIds::kOutputLevel, 0.0f);
    EXPECT_NEAR(double(p->m_outputGain), std::exp(-55.0 / 8.656), 1e-9);
    // Clean volume follows the clean gain: taper(0.2, gain / 10).
    p->setParameterBool(pre_tolvikJorxIds::kSelectClean, true);
    p->setParameterFloat(pre_tolvikJorxIds::kFirstGain, 5.0f);
    EXPECT_TRUE(p->m_cleanActive);
    EXPECT_NEAR(double(p->m_cleanVolume.m_mix), 0.2, 1e-3);
    // The loop: 0.9 / r x 1.5 x amount.
    const double r = double(p->m_tubes[8].getGainFactor()) *
                     (double(p->m_tubes[6].getGainFactor()) + double(p->m_tubes[7].getGainFactor()));
    EXPECT_NEAR(double(p->m_feedbackGain), 0.9 / r * 1.5, 1e-5 * 0.9 / r * 1.5);
}

TYPED_TEST(Jorx, ChannelsAndWhatTheControlsAddress)
{
    auto p = this->probe();
    auto& b = this->bench;
    EXPECT_TRUE(p->m_ultraActive);
    // Bass on Crunch changes only the Crunch record; Ultra reads its own.
    p->setParameterBool(pre_tolvikJorxIds::kSelectCrunch, true);
    EXPECT_TRUE(p->m_crunchActive && !p->m_ultraActive && !p->m_cleanActive);
    p->setParameterFloat(pre_tolvikJorxIds::kBass, 3.0f);
    EXPECT_EQ(p->state().tonestackCrunch.bass, 3.0f);
    EXPECT_EQ(p->state().tonestackUltra.bass, 10.0f);
    p->setParameterBool(pre_tolvikJorxIds::kSelectUltra, true);
    EXPECT_EQ(b.getFloat(*p, pre_tolvikJorxIds::kAmpBass), 10.0f);
    // Gain 2 on Clean: accepted, nothing stored, read back as 0.
    p->setParameterBool(pre_tolvikJorxIds::kSelectClean, true);
    const std::vector<uint8_t> before = b.record(*p);
    EXPECT_TRUE(p->setParameterFloat(pre_tolvikJorxIds::kSecondGain, 9.0f));
    EXPECT_EQ(b.record(*p), before);
    EXPECT_EQ(b.getFloat(*p, pre_tolvikJorxIds::kSecondGain), 0.0f);

    // A select sent false leaves no channel selected: the chain plays the
    // Crunch path, and the controls address the Crunch records with it.
    p->setParameterBool(pre_tolvikJorxIds::kSelectClean, false);
    EXPECT_FALSE(p->m_cleanActive || p->m_crunchActive || p->m_ultraActive);
    using namespace pre_tolvikJorxIds;
    EXPECT_FALSE(b.getBool(*p, kSelectUltra) || b.getBool(*p, kSelectCrunch) || b.getBool(*p, kSelectClean));
    struct Row {
        int32_t id;
        float v;
        size_t at;   // Crunch word written
    } rows[] = {{kBass, 1.5f, 1772}, {kAmpMid, 2.5f, 1776}, {kTreble, 3.5f, 1780}, {kFirstGain, 4.5f, 2072},
                {kSecondGain, 6.5f, 2080}};
    for (const Row& r : rows) {
        ASSERT_TRUE(p->setParameterFloat(r.id, r.v));
        EXPECT_EQ(floatAt(b.record(*p), r.at), r.v) << r.id;
        EXPECT_EQ(b.getFloat(*p, r.id), r.v) << r.id;
    }
    p->setParameterBool(pre_tolvikJorxIds::kFatSwitch, false);
    EXPECT_EQ(qvxGetLEInt32(&b.record(*p)[2280]), 0);
    EXPECT_FALSE(b.getBool(*p, pre_tolvikJorxIds::kFatSwitch));
    EXPECT_EQ(qvxGetLEInt32(&b.record(*p)[2276]), 2006) << "Ultra's fat word untouched";
    const double crunchR = std::pow(0.2, 2.0 * (1.0 - 0.45)) * 50000.0;   // the Crunch gain 4.5 set above
    EXPECT_NEAR(double(p->m_driveFilters[3].m_gain), crunchR / (crunchR + 220000.0), 1e-6);

    // A stored record with no channel after Ultra played: the chain follows
    // the record (Crunch), not the channel it played before.
    auto m = this->probe();
    std::vector<uint8_t> r = b.record(*m);
    qvxPutLEInt32(&r[2264], 0);
    b.load(*m, r);
    b.prepare(*m);
    EXPECT_FALSE(m->m_ultraActive || m->m_cleanActive || m->m_crunchActive);
}

// A record that selects several channels (only a damaged one does, until a
// prepare plays one of them): a tone or first-gain knob is set on every
// selected channel and nowhere else, each knob alone, and reads back as the
// last selected channel's.
TYPED_TEST(Jorx, KnobsWithSeveralChannelsSelectedSetEachOfThem)
{
    auto p = this->probe();
    auto& b = this->bench;
    using namespace pre_tolvikJorxIds;
    std::vector<uint8_t> r = b.record(*p);
    qvxPutLEInt32(&r[2264], 2006);   // Ultra
    qvxPutLEInt32(&r[2268], 0);      // Crunch
    qvxPutLEInt32(&r[2272], 2006);   // Clean
    qvxPutLEFloat(&r[1624], 1.0f);   // Clean bass
    qvxPutLEFloat(&r[1920], 9.0f);   // Ultra bass
    b.load(*p, r);
    ASSERT_TRUE(qvxSwitchIsOn(p->state().cleanSelected) && qvxSwitchIsOn(p->state().ultraSelected));
    const tolvikJorxPreset before = p->state();

    EXPECT_EQ(b.getFloat(*p, kAmpBass), 9.0f);
    ASSERT_TRUE(p->setParameterFloat(kMid, 2.5f));
    ASSERT_TRUE(p->setParameterFloat(kFirstGain, 7.25f));
    const tolvikJorxPreset& s = p->state();
    EXPECT_EQ(s.tonestackClean.mid, 2.5f);
    EXPECT_EQ(s.tonestackUltra.mid, 2.5f);
    EXPECT_EQ(s.tonestackCrunch.mid, before.tonestackCrunch.mid);
    EXPECT_EQ(s.tonestackClean.bass, 1.0f);
    EXPECT_EQ(s.tonestackUltra.treble, before.tonestackUltra.treble);
    EXPECT_EQ(s.cleanGain, 7.25f);
    EXPECT_EQ(s.ultraGain1, 7.25f);
    EXPECT_EQ(s.crunchGain1, before.crunchGain1);
    ASSERT_TRUE(p->setParameterFloat(kBass, 4.0f));
    EXPECT_EQ(s.tonestackClean.bass, 4.0f);
    EXPECT_EQ(b.getFloat(*p, kBass), 4.0f);
}

TYPED_TEST(Jorx, PreparationResendsTheStoredControlsInOrder)
{
    auto p = this->probe();
    using namespace pre_tolvikJorxIds;
    EXPECT_EQ(p->sent,
              (std::vector<int32_t>{kSelectUltra, kPowerampOutputLevel, kMaster, kAmpPresence, kAmpResonance}));
}

TYPED_TEST(Jorx, TweakBoard)
{
    auto m = this->bench.create("pre_tolvikJorx");
    RecordingBoard board;
    board.m_column = 1;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    // The 23 rows of the board's table, 30 entries.
    EXPECT_EQ(board.lines(),
              (std::vector<std::string>{
                  "15:Triode (V1A)@1", "16:Tonestack Clean@2", "11:Crunch & Ultra Gain@2", "11:Clean Gain@3", "11:@3",
                  "15:Triode (V1B)@4", "11:@5", "15:Triode (V2A)@5", "11:@6", "11:@6", "11:@7", "15:Triode (V2B)@7",
                  "11:@8", "16:Tonestack Ultra@8", "11:@9", "16:Tonestack Crunch@9", "11:@10",
                  "11:Ultra & Crunch Volume@10", "11:@11", "15:Triode (V3A)@11", "11:Channel merge@12",
                  "15:Triode (V3B)@13", "11:Master Volume@14", "15:LTP (Positive input)@15",
                  "15:LTP (Negative input)@15", "15:Output stage@16", "14:Power supply@-1",
                  "18:Output transformer@-1", "19:Feedback loop (NFB)@-1", "24:Signal input / output@17"}));
    EXPECT_EQ(board.m_entries[20].picture, "tweak_add_2.png");
}

TEST(JorxEngines, FloatStateLoadsIntoTheDoubleEngine)
{
    Bench<float, 0> fb;
    Bench<double, 1> db;
    auto f = fb.create("pre_tolvikJorx");
    auto d = db.create("pre_tolvikJorx");
    f->setParameterBool(pre_tolvikJorxIds::kSelectCrunch, true);
    f->setParameterFloat(pre_tolvikJorxIds::kBass, 2.0f);
    const std::vector<uint8_t> saved = fb.record(*f);
    ASSERT_EQ(db.load(*d, saved), 1);
    EXPECT_EQ(db.record(*d), saved);
    EXPECT_TRUE(db.getBool(*d, pre_tolvikJorxIds::kSelectCrunch));
    EXPECT_EQ(db.getFloat(*d, pre_tolvikJorxIds::kBass), 2.0f);
}
