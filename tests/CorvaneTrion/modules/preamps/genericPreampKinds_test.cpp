// Each generic preamp's own record, laws and circuit, measured against the
// tables and closed forms they come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "CorvaneTrion/modules/preamps/pre_01.h"
#include "CorvaneTrion/modules/preamps/pre_02.h"
#include "CorvaneTrion/modules/preamps/pre_03.h"
#include "CorvaneTrion/modules/preamps/pre_04.h"
#include "CorvaneTrion/modules/preamps/pre_05.h"
#include "CorvaneTrion/modules/preamps/pre_06.h"
#include "CorvaneTrion/modules/preamps/pre_07.h"
#include "CorvaneTrion/modules/preamps/pre_08.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"
#include "base/message/qvxLog.h"
#include "tests/support/qvxPreampBench.h"

using namespace qvxModuleHarness;
using namespace qvxPreampBench;

namespace {

// One test body runs for every engine in Engines, with the sample type and the quality number
// taken from E. The bench sits in the fixture, so each test starts with its own, while modules
// made within one test share its rate.
template <typename E>
class PreampKinds : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;

    // Creates a module by its registered name and hands back the owner together with a typed view
    // of the same object. The view points into the owned module, so a test must keep the owner for
    // as long as it uses the pointer, even where it never names it again. EXPECT is used because
    // gtest's ASSERT macros cannot return from a function with a result.
    template <template <typename, int> class M>
    std::pair<typename Bench<T, Q>::Owned, M<T, Q>*> make(const char* kind)
    {
        auto m = bench.create(kind);
        EXPECT_TRUE(m) << kind;
        auto* typed = as<M, T, Q>(m);
        EXPECT_TRUE(typed) << kind;
        // Sets the rate but does not prepare. The defaults tests rely on that, as they read the
        // record before any prepare has run; a test that checks derived gains or filters has to
        // call prepare itself.
        bench.setRate(48000.0f);
        return {std::move(m), typed};
    }
    // The rate the filters are really designed for. The double engine runs at four times its host
    // rate, so closed forms must use this value and not the 48000 given to setRate.
    double rate() { return bench.internalRate(); }
};
TYPED_TEST_SUITE(PreampKinds, Engines);

// Wraps a copy of a record so that words can be read or changed by offset. The module sees an edit
// only once the bytes are loaded back.
Image imageOf(const std::vector<uint8_t>& bytes)
{
    Image im(bytes.size());
    im.bytes = bytes;
    return im;
}

// The tube block as the type table fills it. Expected records start from this and then overwrite
// the words a preamp sets for itself, so these tests pin the preamp's own words and take the
// type's values as given.
qvxcTubeParams loaded(int type)
{
    qvxcTubeParams p;
    qvxcTubeTypes::loadTubeType(type, &p);
    return p;
}

// A generic filter's settings words at `at`.
void putFilter(Image& im, size_t at, float hz, float bandDb, float q, float outDb, int32_t type)
{
    // Writes five words, 20 bytes in all. Filters stand 36 bytes apart in the records (8 and 44 in
    // pre_01), so the other 16 bytes keep the image's fill and the byte comparison demands the
    // same of the module.
    im.putFloat(at, hz).putFloat(at + 4, bandDb).putFloat(at + 8, q).putFloat(at + 12, outDb).putInt(at + 16, type);
}

void putTonestack(Image& im, size_t at, float b, float m, float t, float fourth, int32_t model)
{
    // Four knobs, then the model as an integer. The block reaches further than these 20 bytes: in
    // pre_01 it starts at 80 and the first tube follows at 228, and the bytes between must match
    // the untouched fill.
    im.putFloat(at, b).putFloat(at + 4, m).putFloat(at + 8, t).putFloat(at + 12, fourth).putInt(at + 16, model);
}

}  // namespace

// ---------------------------------------------------------------- pre_01

TYPED_TEST(PreampKinds, Pre01DefaultsAreTheTables)
{
    auto [m, p] = this->template make<pre_01>("pre_01");
    // The expected record is built apart from the module. Three 180-byte tube blocks at 228, 408
    // and 588 end at 768, and what lies behind them must still hold the fill, since
    // firstDifference returns -1 only when no byte differs.
    Image im(832);
    im.putFloat(0, 3.0f).putFloat(4, 0.0f);
    putFilter(im, 8, 1445.0f, 6.0f, 0.7f, 0.0f, 1);
    putFilter(im, 44, 1445.0f, -6.0f, 0.7f, 0.0f, 1);
    putTonestack(im, 80, 5.0f, 5.0f, 5.0f, 0.0f, 0);
    im.putRecord(228, loaded(1)).putRecord(408, loaded(1)).putRecord(588, loaded(1));
    // Each row is an offset inside a tube block and its value for the three triodes in turn: {40,
    // 175, 375, 375} lands at 268, 448 and 628. The rows must follow the putRecord calls above,
    // which would otherwise write the type's values over them.
    struct Word {
        size_t at;
        float v1, v2, v3;
    } words[] = {{40, 175, 375, 375}, {80, 1, 5, 1},    {84, 1, 1, 1},    {88, 4, 1, 1},
                 {92, 25, 10, 1},     {96, 47, 67, 68}, {112, 68, 2, 2},  {116, -9, -8, 0}};
    for (const Word& w : words)
        im.putFloat(228 + w.at, w.v1).putFloat(408 + w.at, w.v2).putFloat(588 + w.at, w.v3);
    // The switch is an integer word, so it cannot go through the float table above.
    im.putInt(588 + 124, QVX_SWITCH_ON);
    EXPECT_EQ(firstDifference(this->bench.record(*m), im.bytes), -1);
    // Reading through the parameter ids shows that each id is tied to its word, which the byte
    // comparison alone cannot tell.
    EXPECT_EQ(this->bench.getFloat(*m, pre_01Ids::kGain), 3.0f);
    EXPECT_EQ(this->bench.getFloat(*m, pre_01Ids::kOutputLevel), 0.0f);
    for (int32_t id : {pre_01Ids::kBass, pre_01Ids::kMid, pre_01Ids::kTreble})
        EXPECT_EQ(this->bench.getFloat(*m, id), 5.0f);
}

// The level law is exp((level - 32 - gain) / 8.656). The defaults, gain 3 and level 0, give -35;
// gain 0 with level 32 gives 0 and so a factor of 1. The pot's mix runs from 0.01 at knob 0 to 1
// at knob 10.
TYPED_TEST(PreampKinds, Pre01LevelFollowsGainAndThePotCorners)
{
    using T = typename TestFixture::T;
    auto [m, p] = this->template make<pre_01>("pre_01");
    this->bench.prepare(*m);
    EXPECT_NEAR(double(p->m_outputGain), 0.017537, 2e-6);   // exp(-35 / 8.656)
    this->bench.setFloat(*m, pre_01Ids::kGain, 0.0f);
    this->bench.setFloat(*m, pre_01Ids::kOutputLevel, 32.0f);
    EXPECT_NEAR(double(p->m_outputGain), 1.0, 1e-6);
    this->bench.setFloat(*m, pre_01Ids::kGain, 10.0f);
    EXPECT_NEAR(double(p->m_outputGain), std::exp(-10.0 / 8.656), 1e-6) << "gain re-sends the level";
    // Gain enters only the derived factor. The stored level must stay at 32, or every turn of the
    // gain knob would shift the saved setting.
    EXPECT_EQ(this->bench.getFloat(*m, pre_01Ids::kOutputLevel), 32.0f);
    EXPECT_NEAR(double(p->m_gainPot.m_mix), 1.0, 1e-6);
    this->bench.setFloat(*m, pre_01Ids::kGain, 0.0f);
    EXPECT_NEAR(double(p->m_gainPot.m_mix), 0.01, 1e-7) << "0.1^2 at the bottom, never silent";
    this->bench.setFloat(*m, pre_01Ids::kGain, 0.0f);
    // With gain at 0 a level held at 32 gives exactly the factor 1. Unheld, 1e30 would send the
    // exponential to infinity.
    this->bench.setFloat(*m, pre_01Ids::kOutputLevel, 1e30f);
    EXPECT_NEAR(double(p->m_outputGain), 1.0, 1e-6) << "a nonsense level is held at the stock maximum";
    this->bench.setFloat(*m, pre_01Ids::kOutputLevel, 32.0f);
    // The level goes back to 32 first, so a result of 1 can only mean that the gain was held at 0.
    // The law subtracts gain, so an unheld -1e30 would overflow just as a huge level would.
    this->bench.setFloat(*m, pre_01Ids::kGain, -1e30f);
    EXPECT_NEAR(double(p->m_outputGain), 1.0, 1e-6) << "so is a nonsense gain inside the law";
    // The silence value must give exactly zero and not merely a very small exponential, hence the
    // exact comparison.
    this->bench.setFloat(*m, pre_01Ids::kOutputLevel, qvxSilenceDb);
    EXPECT_EQ(p->m_outputGain, T(0));
}

// ---------------------------------------------------------------- pre_04, pre_05

namespace {

// The two kinds' shared image; they differ in the switch, the model and the
// input stage's Ck.
Image tweedImage(int32_t model, float inputCk, int32_t switchWord)
{
    // The layout is the gain at 0, two tube blocks at 4 and 184, the tone stack at 364, the level
    // at 512 and the switch at 516. Both kinds load tube type 4 before their own words go on top.
    Image im(648);
    im.putFloat(0, 5.0f);
    im.putRecord(4, loaded(4)).putRecord(184, loaded(4));
    struct Word {
        size_t at;
        float in, tr;
    } words[] = {{36, 0.75f, 0.75f}, {40, 375, 375}, {80, 1, 1},   {84, 1, 1},
                 {88, 1.5f, 1.04f},  {92, inputCk, 5}, {96, 100, 100}, {112, 68, 34}};
    for (const Word& w : words)
        im.putFloat(4 + w.at, w.in).putFloat(184 + w.at, w.tr);
    im.putInt(4 + 28, 5).putInt(184 + 28, 5);
    // The sign bit is put as an integer pattern so that the expected bytes are plain to see. The
    // second stage has +0.0 in the same place, and the two differ only when bytes are compared.
    im.putInt(4 + 116, int32_t(0x80000000u)).putFloat(184 + 116, 0.0f);   // -0.0: only the sign bit
    putTonestack(im, 364, 5.0f, 5.0f, 5.0f, 0.0f, model);
    im.putFloat(512, 0.0f).putInt(516, switchWord);
    return im;
}

}  // namespace

TYPED_TEST(PreampKinds, Pre04And05DefaultsAreTheTables)
{
    auto [m4, p4] = this->template make<pre_04>("pre_04");
    auto [m5, p5] = this->template make<pre_05>("pre_05");
    const std::vector<uint8_t> r4 = this->bench.record(*m4);
    EXPECT_EQ(firstDifference(r4, tweedImage(7, 5.0f, 0).bytes), -1);
    EXPECT_EQ(firstDifference(this->bench.record(*m5), tweedImage(1, 25.0f, QVX_SWITCH_ON).bytes), -1);
    // Offset 120 is the input stage's word 116 (4 + 116). Negative zero is 0x80000000, which
    // little-endian storage lays out as three zero bytes and then 0x80. A float comparison would
    // accept +0.0 here as well.
    EXPECT_EQ(r4[120] | r4[121] | r4[122], 0);
    EXPECT_EQ(r4[123], 0x80);
}

TYPED_TEST(PreampKinds, Pre04And05LevelLawAndPotCorners)
{
    auto [m4, p4] = this->template make<pre_04>("pre_04");
    auto [m5, p5] = this->template make<pre_05>("pre_05");
    this->bench.prepare(*m4);
    this->bench.prepare(*m5);
    // Both kinds follow exp((level - 36 - gain / 2) / 8.656): level 0 and gain 5 give -38.5. The
    // mix of 0.1 at half travel is the geometric middle between 0.01 and 1.
    for (auto [gain, pot] : {std::pair{double(p4->m_outputGain), &p4->m_gainPot},
                            std::pair{double(p5->m_outputGain), &p5->m_gainPot}}) {
        EXPECT_NEAR(gain, 0.011705, 1e-6);   // exp(-38.5 / 8.656)
        EXPECT_NEAR(double(pot->m_mix), 0.1, 1e-6);
    }
    // The pot's corner: 1 / (6.283 C Rp), the halves 100k and 900k in parallel.
    EXPECT_NEAR(double(p4->m_gainPot.m_filter.m_frequency), 17684.0, 2.0);
    EXPECT_NEAR(double(p5->m_gainPot.m_filter.m_frequency), 14737.0, 2.0);

    // One gain step lowers the level by 0.5 dB; the stored level is kept.
    this->bench.setFloat(*m4, pre_04Ids::kGain1, 6.0f);
    EXPECT_NEAR(double(p4->m_outputGain), std::exp(-39.0 / 8.656), 1e-7);
    EXPECT_EQ(this->bench.getFloat(*m4, pre_04Ids::kPreampOutputLevel), 0.0f);
    this->bench.setFloat(*m4, pre_04Ids::kGain1, 10.0f);
    EXPECT_NEAR(double(p4->m_gainPot.m_mix), 1.0, 1e-6);
    this->bench.setFloat(*m4, pre_04Ids::kGain1, 0.0f);
    EXPECT_NEAR(double(p4->m_gainPot.m_mix), 0.01, 1e-7);
    this->bench.setFloat(*m4, pre_04Ids::kOutputLevel, qvxSilenceDb);
    EXPECT_EQ(double(p4->m_outputGain), 0.0);
}

// Follows the switch through each place it has to reach: the stored word, the getter, the tone
// stack's flag and the part values computed from it. A flag that changed without new part values
// would pass all but the memcmp.
TYPED_TEST(PreampKinds, Pre04DeepSwitchDrivesTheToneStacksAlternateValues)
{
    auto [m, p] = this->template make<pre_04>("pre_04");
    this->bench.prepare(*m);
    EXPECT_FALSE(p->m_tonestack.alternateCircuit);
    // Taken by value, since the member is recomputed in place when the switch is thrown.
    const auto before = p->m_tonestack.sectionParams;
    ASSERT_TRUE(this->bench.setBool(*m, pre_04Ids::kDeepSwitch, true));
    EXPECT_EQ(imageOf(this->bench.record(*m)).intAt(516), QVX_SWITCH_ON);
    EXPECT_TRUE(this->bench.getBool(*m, pre_04Ids::kDeepSwitch));
    EXPECT_TRUE(p->m_tonestack.alternateCircuit);
    EXPECT_NE(std::memcmp(&before, &p->m_tonestack.sectionParams, sizeof(before)), 0) << "other part values";
    // Prepare sets the circuit up again, so it has to take the switch from the record and not fall
    // back to the normal values.
    this->bench.prepare(*m);
    EXPECT_TRUE(p->m_tonestack.alternateCircuit) << "prepare keeps the stored switch";
    this->bench.setBool(*m, pre_04Ids::kDeepSwitch, false);
    EXPECT_EQ(imageOf(this->bench.record(*m)).intAt(516), 0);
    EXPECT_FALSE(p->m_tonestack.alternateCircuit);
}

TYPED_TEST(PreampKinds, Pre05BrightSwitchPassesTheHighBandAroundThePot)
{
    const double fs = double(this->bench.internalRate());
    const std::vector<double> high = sine(size_t(fs / 10), fs, 12000.0, 1e-3);
    // A fresh module per run: prepare keeps the filters' histories.
    auto through = [&](bool bright, float gain) {
        // The knob and the switch are set before prepare, so the check on m_bright covers prepare
        // keeping the choice. The owner m lives until the render has returned its samples.
        auto [m, p] = this->template make<pre_05>("pre_05");
        this->bench.setFloat(*m, pre_05Ids::kGain1, gain);
        this->bench.setBool(*m, pre_05Ids::kBrightSwitch, bright);
        this->bench.prepare(*m);
        EXPECT_EQ(p->m_bright, bright);
        return this->bench.render(*m, high, 256);
    };
    // Gain 0 (mix 0.01): the capacitor lets the highs around the pot.
    const double brightLevel = toneLevel(through(true, 0.0f), fs, 12000.0, high.size() / 2);
    const double plainLevel = toneLevel(through(false, 0.0f), fs, 12000.0, high.size() / 2);
    // At knob 0 the pot alone passes about a hundredth of the signal, so a working bypass stands
    // far above it. The factor of 4 is a loose bound that does not pin the filter's exact
    // response.
    EXPECT_GT(brightLevel, 4.0 * plainLevel);
    // Gain 10 (mix 1): the switch makes no difference.
    const std::vector<double> a = through(true, 10.0f), b = through(false, 10.0f);
    for (size_t j = 0; j < a.size(); ++j)
        ASSERT_NEAR(a[j], b[j], 1e-5 * peak(a)) << j;

    // A loaded record's switch word acts before the next block.
    auto [m, p] = this->template make<pre_05>("pre_05");
    // The default record has the switch on, so loading a zero first makes the change visible. No
    // prepare stands between load and check: the load itself must update m_bright, in both
    // directions.
    Image im = imageOf(this->bench.record(*m));
    im.putInt(516, 0);
    this->bench.load(*m, im.bytes);
    EXPECT_FALSE(p->m_bright);
    EXPECT_FALSE(this->bench.getBool(*m, pre_05Ids::kBrightSwitch));
    im.putInt(516, QVX_SWITCH_ON);
    this->bench.load(*m, im.bytes);
    EXPECT_TRUE(p->m_bright);
}

// ---------------------------------------------------------------- pre_07, pre_08

namespace {

// The four stages and the signal I/O record both kinds share, at their
// offsets in each record.
void putFourTriodes(Image& im, const size_t stage[4], size_t io)
{
    // The stage offsets are passed in because the two layouts differ: pre_08's stages follow one
    // another every 180 bytes, while pre_07 leaves a gap after its first and second. The type's
    // values go in first and the table's words over them.
    for (int k = 0; k < 4; ++k)
        im.putRecord(stage[k], loaded(1));
    // The columns are the stages in signal order. The 39 in row 88 belongs to the third stage, so
    // it lands at 724 + 88 = 812 in pre_07 and at 364 + 88 = 452 in pre_08.
    struct Word {
        size_t at;
        float v[4];
    } words[] = {{24, {6, 45, 25, 10}},        {40, {402, 406, 406, 422}}, {72, {1, 1, 3, 1}},
                 {76, {1.1f, 1.2f, 1, 1}},     {88, {1.8f, 1.8f, 39, 1.8f}}, {92, {1, 1.65f, 1, 1}},
                 {96, {220, 100, 100, 220}},   {112, {1, 555, 320, 220}}};
    for (const Word& w : words)
        for (int k = 0; k < 4; ++k)
            im.putFloat(stage[k] + w.at, w.v[k]);
    im.putInt(stage[2] + 124, QVX_SWITCH_ON);
    // One level word, then six filters 36 bytes apart. Both kinds' records end 376 bytes after io,
    // and what follows the filters must keep the fill. The filters all have 0 dB of band gain, so
    // only their stored words tell them apart from empty ones.
    im.putFloat(io, 0.2f);
    putFilter(im, io + 4, 160, 0, 0.5f, 0, 2);
    putFilter(im, io + 40, 550, 0, 0.4f, 0, 1);
    putFilter(im, io + 76, 4250, 0, 0.5f, 0, 3);
    putFilter(im, io + 112, 50, 0, 0.5f, 0, 2);
    putFilter(im, io + 148, 750, 0, 0.4f, 0, 1);
    putFilter(im, io + 184, 4250, 0, 0.5f, 0, 3);
}

// Magnitude of a high shelf's first-order step against its closed form.
template <typename F>
void expectCutShelf(const F& f, double rate, double fp, double gp)
{
    // The shelf centres on fp: pole at fp C, zero at fp / C, C = level(gp / 2).
    const double C = std::exp(gp / 2 / 8.656);
    const double a1 = std::exp(-6.283 * fp * C / rate);
    const double z = std::exp(-6.283 * fp / C / rate);
    EXPECT_NEAR(double(f.m_frequency), fp, fp * 1e-4);
    EXPECT_NEAR(double(f.m_bandGainDb), gp, 1e-4);
    for (double hz : {20.0, 500.0, fp, 4000.0, 15000.0}) {
        const double w = 6.283185307179586 * hz / rate;
        const double num = std::hypot(1.0 - z * std::cos(w), z * std::sin(w));
        const double den = std::hypot(1.0 - a1 * std::cos(w), a1 * std::sin(w));
        // Scales the closed form to 1 at zero frequency, where num / den is (1 - z) / (1 - a1).
        // The measured side is divided by its value at 1 Hz for the same reason, so an overall
        // gain in the filter does not enter.
        const double dc = (1.0 - a1) / (1.0 - z);
        EXPECT_NEAR(firstOrderMagnitude(f, hz, rate) / firstOrderMagnitude(f, 1.0, rate),
                    num / den * dc, 2e-3) << hz;
    }
    // The code's decibel divides by 8.656, so a nominal -10 is 20 / (8.656 ln 10) times that in
    // true decibels, or -10.03. A sampled shelf does not quite reach its depth near half the rate
    // (about -9.8 dB for that case at 48 kHz), hence the 0.6 dB.
    EXPECT_NEAR(20 * std::log10(firstOrderMagnitude(f, rate * 0.49, rate) / firstOrderMagnitude(f, 1.0, rate)),
                gp * 20 / 8.656 / std::log(10.0), 0.6) << "the shelf's depth";
}

}  // namespace

TYPED_TEST(PreampKinds, Pre07And08DefaultsAreTheTables)
{
    auto [m7, p7] = this->template make<pre_07>("pre_07");
    auto [m8, p8] = this->template make<pre_08>("pre_08");
    Image i7(1788);
    // The stages do not adjoin here: 184 to 363 and 544 to 723 belong to no table line and must
    // still hold the fill.
    const size_t s7[4] = {4, 364, 724, 904};
    i7.putFloat(0, 5.0f);
    putFourTriodes(i7, s7, 1412);
    putTonestack(i7, 1264, 7, 7, 7, 5, 5);
    EXPECT_EQ(firstDifference(this->bench.record(*m7), i7.bytes), -1);
    Image i8(1252);
    const size_t s8[4] = {4, 184, 364, 544};
    // pre_08 has one word more than the shared layout, the presence at 872, between the tone stack
    // that starts at 724 and the signal I/O at 876.
    i8.putFloat(0, 5.0f).putFloat(872, 5.0f);
    putFourTriodes(i8, s8, 876);
    putTonestack(i8, 724, 7, 7, 7, 5, 6);
    EXPECT_EQ(firstDifference(this->bench.record(*m8), i8.bytes), -1);
}

TYPED_TEST(PreampKinds, Pre07And08LevelPotsAndPresence)
{
    auto [m7, p7] = this->template make<pre_07>("pre_07");
    auto [m8, p8] = this->template make<pre_08>("pre_08");
    this->bench.prepare(*m7);
    this->bench.prepare(*m8);
    const double fs = this->rate();
    // The level law is exp((level - 50) / 8.656), with no gain term. The gain is copied when the
    // tuple is built, while the pots are pointers to the live members. A corner of 1768.4 Hz
    // corresponds to 1 nF against the 90k of a pot at half travel.
    for (auto [gain, pot, master] : {std::tuple{double(p7->m_outputGain), &p7->m_gainPot, &p7->m_master},
                                    std::tuple{double(p8->m_outputGain), &p8->m_gainPot, &p8->m_master}}) {
        EXPECT_NEAR(gain, 0.0031000, 2e-7);   // exp(-50 / 8.656)
        EXPECT_NEAR(double(pot->m_mix), 0.1, 1e-6);
        EXPECT_EQ(double(master->m_mix), 1.0);
        EXPECT_NEAR(double(pot->m_filter.m_frequency), 1768.4, 0.2);
    }
    // The gain knob does not enter these laws.
    this->bench.setFloat(*m7, pre_07Ids::kGain1, 9.0f);
    this->bench.setFloat(*m8, pre_08Ids::kGain1, 9.0f);
    EXPECT_NEAR(double(p7->m_outputGain), 0.0031000, 2e-7);
    EXPECT_NEAR(double(p8->m_outputGain), 0.0031000, 2e-7);
    // 32 - 50 leaves -18, and exp(-18 / 8.656) is 0.124995. Even the highest level used here stays
    // well below a factor of 1.
    this->bench.setFloat(*m7, pre_07Ids::kPreampOutputLevel, 32.0f);
    EXPECT_NEAR(double(p7->m_outputGain), 0.124995, 1e-6);

    // Presence: -10, -7, -4 dB shelves from 2411.4, 1537.7, 1128.8 Hz.
    expectCutShelf(p8->m_presence, fs, 1537.7, -7.0);
    // With t = knob / 10, the shelf centres on 1 / (2 pi (22k + 25k t) 3 nF) with a gain of 6 t -
    // 10 dB. Knob 5 makes 34.5k, hence 1537.7 Hz and -7 dB. The default of 5 is checked above,
    // before any knob moves.
    const struct {
        int32_t id;
        float knob;
        double hz, dB;
    } presence[] = {{pre_08Ids::kPresence, 0.0f, 2411.4, -10.0},
                    {pre_08Ids::kAmpPresence, 10.0f, 1128.8, -4.0},
                    {pre_08Ids::kAmpPresence, 5.0f, 1537.7, -7.0}};
    for (const auto& c : presence) {
        ASSERT_TRUE(this->bench.setFloat(*m8, c.id, c.knob));
        // Two ids share one stored word, so a value set through either must read back through the
        // other. The cases use both ids as the setter.
        const int32_t other = c.id == pre_08Ids::kPresence ? pre_08Ids::kAmpPresence : pre_08Ids::kPresence;
        EXPECT_EQ(this->bench.getFloat(*m8, other), c.knob);
        expectCutShelf(p8->m_presence, fs, c.hz, c.dB);
    }

    // A NaN knob reaches the circuit as 0.5 and is stored sanitised by the
    // next prepare, which sends every knob again.
    this->bench.setFloat(*m8, pre_08Ids::kPresence, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(imageOf(this->bench.record(*m8)).floatAt(872)));
    // A knob of 0.5 means t = 0.05: 23.25k gives about 2282 Hz and -9.7 dB. The record still holds
    // the NaN at this point, so the circuit's value cannot have been taken from it unchecked.
    expectCutShelf(p8->m_presence, fs, 1.0 / (6.283185 * (22000 + 25000 * 0.05) * 3e-9), 6 * 0.05 - 10);
    this->bench.prepare(*m8);
    EXPECT_EQ(imageOf(this->bench.record(*m8)).floatAt(872), 0.5f);
}


// ---------------------------------------------------------------- pre_03

TYPED_TEST(PreampKinds, Pre03DefaultsAreTheTables)
{
    auto [m, p] = this->template make<pre_03>("pre_03");
    Image im(804);
    im.putFloat(0, 5.0f).putFloat(4, 5.0f);
    im.putRecord(8, loaded(1)).putRecord(188, loaded(1)).putRecord(368, loaded(1));
    // Channel II's stage comes first in the record, at 8, and channel I's follows at 188, so the
    // columns are in that order and not in channel order.
    struct Word {
        size_t at;
        float ch2, ch1, triode;
    } words[] = {{36, 0.75f, 0.75f, 0.75f}, {40, 360, 360, 380}, {88, 1.6f, 1.6f, 1},
                 {92, 10, 10, 0},           {96, 150, 100, 100}, {116, 0, -2, 0}};
    for (const Word& w : words)
        im.putFloat(8 + w.at, w.ch2).putFloat(188 + w.at, w.ch1).putFloat(368 + w.at, w.triode);
    im.putInt(8 + 28, 2).putInt(188 + 28, 5).putInt(368 + 28, 5);
    im.putFloat(368 + 80, 1.0f).putFloat(368 + 84, 0.75f).putFloat(368 + 112, 170.0f).putInt(368 + 124, QVX_SWITCH_ON);
    putTonestack(im, 548, 5, 5, 5, 0, 4);
    im.putFloat(696, 0.0f).putFloat(700, 6.0f).putFloat(704, 0.0f).putInt(720, QVX_SWITCH_ON);
    const std::vector<uint8_t> rec = this->bench.record(*m);
    EXPECT_EQ(firstDifference(rec, im.bytes), -1);
    // These two pin the channel order on their own. Byte 36 is the low byte of the first stage's
    // word 28, and 304 is the second stage's word 116 (188 + 116). Swapped stages would show 5 and
    // 0.
    EXPECT_EQ(rec[36], 2);
    EXPECT_EQ(imageOf(rec).floatAt(304), -2.0f);
}

// The law is exp((-32 - louder / 2) / 8.656) at level 0, where louder is the higher of the two
// gain knobs. Both at 5 give -34.5; 6 and 5 give -35, and lowering the 5 to 2 changes nothing.
TYPED_TEST(PreampKinds, Pre03LevelFollowsTheLouderChannel)
{
    auto [m, p] = this->template make<pre_03>("pre_03");
    this->bench.prepare(*m);
    EXPECT_NEAR(double(p->m_outputGain), 0.018580, 1e-6);   // exp(-34.5 / 8.656)
    this->bench.setFloat(*m, pre_03Ids::kGain2, 6.0f);
    EXPECT_NEAR(double(p->m_outputGain), std::exp(-35.0 / 8.656), 1e-7) << "the louder channel rose";
    this->bench.setFloat(*m, pre_03Ids::kGain1, 2.0f);
    EXPECT_NEAR(double(p->m_outputGain), std::exp(-35.0 / 8.656), 1e-7) << "the quieter one does not count";
    this->bench.setFloat(*m, pre_03Ids::kGain1, 10.0f);
    EXPECT_NEAR(double(p->m_volume1.m_mix), 1.0, 1e-6);
    EXPECT_NEAR(double(p->m_outputGain), std::exp(-37.0 / 8.656), 1e-7);
    this->bench.setFloat(*m, pre_03Ids::kGain2, 0.0f);
    EXPECT_NEAR(double(p->m_volume2.m_mix), 0.01, 1e-7);
}

TYPED_TEST(PreampKinds, Pre03TremoloDepthSpeedAndChannels)
{
    using T = typename TestFixture::T;
    auto [m, p] = this->template make<pre_03>("pre_03");
    // 48 kHz inside either engine (the double one runs at four times its host rate).
    this->bench.setRate(TestFixture::Q == 0 ? 48000.0f : 12000.0f);
    this->bench.prepare(*m);
    ASSERT_EQ(this->rate(), 48000.0);
    // The init-capture p = p is needed because a lambda could not capture a structured binding as
    // such before C++20. The range is taken over one whole cycle of the table, 256 entries.
    auto range = [&, p = p] {
        const T* t = p->m_tremolo.m_table.m_table;
        return std::pair{double(*std::min_element(t, t + 256)), double(*std::max_element(t, t + 256))};
    };
    EXPECT_EQ(range(), (std::pair{1.0, 1.0})) << "depth 0: channel II unmodulated";
    // The increment counts table entries per sample: 256 * 6 / 48000 = 0.032, and 256 / 0.032 =
    // 8000 samples. At 3 Hz it halves to 0.016.
    EXPECT_NEAR(double(p->m_tremolo.m_increment), 0.032, 1e-7) << "6 Hz: 8000 samples a cycle";

    ASSERT_TRUE(this->bench.setFloat(*m, pre_03Ids::kTremoloDepth, 10.0f));
    EXPECT_NEAR(range().first, 0.0, 1e-6) << "the knob swings as fully as the tremolo's own prepare";
    EXPECT_NEAR(range().second, 1.0, 1e-6);
    // The trough is 1 - depth / 10 and the crest stays at 1, so the tremolo only ever lowers the
    // signal. The second prepare catches a depth scaled one way by the knob and another way by
    // prepare.
    ASSERT_TRUE(this->bench.setFloat(*m, pre_03Ids::kTremoloDepth, 5.0f));
    EXPECT_NEAR(range().first, 0.5, 1e-6);
    this->bench.prepare(*m);
    EXPECT_NEAR(range().first, 0.5, 1e-6) << "and the prepare sets what the knob set";
    EXPECT_NEAR(range().second, 1.0, 1e-6);

    this->bench.setFloat(*m, pre_03Ids::kTremoloSpeed, 3.0f);
    EXPECT_NEAR(double(p->m_tremolo.m_increment), 0.016, 1e-7);

    // Mono, then stereo: channel II of the right channel takes up the left's phase.
    this->bench.render(*m, pluck(1000, 48000.0, 0.3), 256);
    std::vector<double> l = pluck(700, 48000.0, 0.3), r = l;
    this->bench.renderStereo(*m, l, r, 700);
    EXPECT_EQ(p->m_tremolo.m_phase[1], p->m_tremolo.m_phase[0]);
    EXPECT_NEAR(double(p->m_tremolo.m_phase[0]), std::fmod(1700 * 0.016, 256.0), 1e-3);
}

TYPED_TEST(PreampKinds, Pre03ChannelOneShelfFollowsTheRate)
{
    auto [m, p] = this->template make<pre_03>("pre_03");
    this->bench.prepare(*m);
    const double first = this->rate();
    EXPECT_EQ(double(p->m_channel1Shelf.m_sampleRate), first);
    // A shelf designed only once would keep the first rate and sit at the wrong frequency after a
    // change of rate. Its stored frequency and gain are design targets, so they must not move with
    // the rate.
    this->bench.setRate(96000.0f);
    this->bench.prepare(*m);
    EXPECT_EQ(double(p->m_channel1Shelf.m_sampleRate), this->rate()) << "designed again for the new rate";
    EXPECT_NEAR(double(p->m_channel1Shelf.m_frequency), 1540.0, 1e-3);
    EXPECT_NEAR(double(p->m_channel1Shelf.m_bandGainDb), -6.0, 1e-6);
    EXPECT_NEAR(double(p->m_inputShelf.m_frequency), 500.0, 1e-3);
}

// ---------------------------------------------------------------- diode tables

namespace {

// A diode's table built here from its curve (knee a, bend k): 8192 samples
// over 0..30, each (but the ends) the mean of up to ten neighbours either
// side, the last ten continuing the line, read by linear interpolation and
// extrapolated along the end slopes.
struct ReferenceDiode {
    std::vector<double> z;
    ReferenceDiode(double a, double k) : z(8192)
    {
        // The raw curve, one sample every 30 / 8192 = 0.00366. At the knee its value is a and its
        // slope is 1 on both sides, so only the curvature jumps there.
        std::vector<double> t(8192);
        for (int m = 0; m < 8192; ++m) {
            const double x = m * 30.0 / 8192;
            t[m] = x <= a ? x : a + std::log1p(k * (x - a)) / k;
        }
        for (int g = 0; g <= 8190; ++g) {
            // Near the start the window shrinks evenly on both sides, so the straight part below
            // the knee averages to itself and z[0] stays 0. A window cut on one side only would
            // lift the first entries.
            const int w = std::min(g, 10);
            double sum = 0;
            int n = 0;
            for (int j = -w; j <= w && g + j <= 8191; ++j, ++n)
                sum += t[size_t(g + j)];
            z[size_t(g)] = sum / n;
        }
        // From 8182 up the averages lack upper neighbours and would come out too low, and 8191 has
        // not been filled at all. Entries 8180 and 8181 are the last with full windows, so their
        // difference gives the slope of the continuation.
        const double d = z[8181] - z[8180];
        for (int i = 8182; i < 8192; ++i)
            z[size_t(i)] = z[size_t(i - 1)] + d;
    }
    double lookup(double v) const
    {
        // The last entry, 8191, stands at 29.996 and not at 30, so an input of 30 has position
        // 8192 and is already read along the end slope.
        const double pos = v * 8192.0 / 30.0;
        const double i = std::floor(pos);
        if (i < 0)
            return z[0] + pos * (z[1] - z[0]);
        if (i >= 8191)
            return z[8191] + (pos - 8191) * (z[8191] - z[8190]);
        const double f = pos - i;
        return (1 - f) * z[size_t(i)] + f * z[size_t(i) + 1];
    }
    // The table covers positive inputs only; negative ones are mirrored, which makes each diode
    // pair odd about zero.
    double symmetric(double v) const { return v < 0 ? -lookup(-v) : lookup(v); }
};

}  // namespace

TYPED_TEST(PreampKinds, DiodeStagesMatchTablesBuiltFromTheirCurves)
{
    auto [m2, p2] = this->template make<pre_02>("pre_02");
    auto [m6, p6] = this->template make<pre_06>("pre_06");
    this->bench.prepare(*m2);
    this->bench.prepare(*m6);
    // The comparison covers smoothing, interpolation and end slopes as well as the curve, which
    // the closed-form tests can do only away from the knees.
    const ReferenceDiode type6(0.4, 0.02), type7(0.8, 0.4), type11(1.6, 25.0);
    const double g = double(p6->m_headroomGain);
    // Float tables carry float rounding, most of all on their end slopes.
    const double tolerance = TestFixture::Q == 0 ? 2e-4 : 1e-6;
    // Through both knees, the table's edge at 30 and beyond it.
    for (double x = -40.0; x <= 40.0; x += 0.0173) {
        const double two = type7.symmetric(type6.symmetric(x + 0.4) - 0.4);
        EXPECT_NEAR(double(p2->diodeStage(x)), two, tolerance * (1 + std::fabs(two))) << x;
        const double six = g * type11.symmetric(x / g);
        EXPECT_NEAR(double(p6->diodeStage(x, 0)), six, tolerance * (1 + std::fabs(six))) << x;
    }
}

// ---------------------------------------------------------------- pre_06

namespace {

// The diode curve of type 11 (knee 1.6, bend 25): identity up to the knee,
// a + ln(1 + k (x - a)) / k above it.
double diodeCurve(double x)
{
    // The bend of 25 flattens the curve quickly: an input of 30 gives 1.6 + ln(711) / 25 = 1.863.
    // It covers inputs from zero up; callers apply the sign themselves.
    const double a = 1.6, k = 25.0;
    return x <= a ? x : a + std::log1p(k * (x - a)) / k;
}

}  // namespace

TYPED_TEST(PreampKinds, Pre06DefaultsAreTheTables)
{
    auto [m, p] = this->template make<pre_06>("pre_06");
    Image im(828);
    im.putFloat(0, 5.0f).putFloat(4, 10.0f);
    const qvxcTubeParams t = loaded(1);
    im.putRecord(8, t).putRecord(188, t).putRecord(368, t);
    struct Word {
        size_t at;
        float t0, t1, t2;
    } words[] = {{36, 0.25f, 0.25f, 0.25f}, {40, 320, 320, 320}, {84, 1, 0, 1},
                 {88, 2.7f, 1.7f, 1.5f},     {96, 100, 220, 150}, {112, 10, 100, 27}};
    for (const Word& w : words)
        im.putFloat(8 + w.at, w.t0).putFloat(188 + w.at, w.t1).putFloat(368 + w.at, w.t2);
    im.putFloat(8 + 24, 50.0f).putFloat(8 + 76, 0.5f).putFloat(8 + 92, 0.68f);
    // These two capacitances are added to the type's own values, here 22 pF and 47 pF, and do not
    // replace them. The sums are made in float because the stored bytes must match exactly.
    im.putFloat(8 + 108, t.gridPlateCap + 2.2e-11f).putFloat(368 + 104, t.gridCathodeCap + 4.7e-11f);
    im.putFloat(188 + 116, 0.0f).putInt(188 + 124, QVX_SWITCH_ON).putInt(368 + 124, QVX_SWITCH_ON);
    putTonestack(im, 552, 5, 5, 5, 5, 10);
    im.putFloat(700, -9.0f).putFloat(704, -6.0f);
    EXPECT_EQ(firstDifference(this->bench.record(*m), im.bytes), -1);
}

// The first pot's travel is 0.01 + 0.99 * knob / 10 and its mix is 10^(2 * travel - 2). Knob 5
// gives 0.505 and 0.10233; knob 0 gives 0.010471. The second knob's default of 10 is full travel.
TYPED_TEST(PreampKinds, Pre06LevelAndPots)
{
    auto [m, p] = this->template make<pre_06>("pre_06");
    this->bench.prepare(*m);
    EXPECT_NEAR(double(p->m_outputGain), 0.0098422, 1e-7);   // exp(-40 / 8.656)
    EXPECT_NEAR(double(p->m_split1.m_mix), 0.10233, 1e-5);    // travel 0.505
    EXPECT_NEAR(double(p->m_split2.m_mix), 1.0, 1e-6);
    this->bench.setFloat(*m, pre_06Ids::kGain1, 0.0f);
    EXPECT_NEAR(double(p->m_split1.m_mix), 0.010471, 1e-6) << "travel 0.01: never silent";
    this->bench.setFloat(*m, pre_06Ids::kGain2, 3.0f);
    EXPECT_NEAR(double(p->m_outputGain), 0.0098422, 1e-7) << "the knobs stay out of the level";
    EXPECT_NEAR(double(p->m_headroomGain), std::exp(-9.0 / 8.656), 1e-7);
    EXPECT_NEAR(double(p->m_feedbackGain), std::exp(-6.0 / 8.656), 1e-7);
}

TYPED_TEST(PreampKinds, Pre06DiodeStageFollowsTheCurveInUnitsOfTheHeadroom)
{
    auto [m, p] = this->template make<pre_06>("pre_06");
    this->bench.prepare(*m);
    // With -9 dB of headroom the gain is 0.35355, so the knee sits at an input of 0.566 and 0.5
    // passes unchanged. For 1.0 the curve is read at 2.828 and gives 1.738, which scales back to
    // 0.615.
    const struct {
        double in, out, tolerance;
    } cases[] = {{0.5, 0.5, 1e-6}, {0.6, 0.5829, 1e-4}, {1.0, 0.615, 1e-3}, {5.0, 0.647, 1e-3}, {10.0, 0.65766, 1e-5}};
    for (const auto& c : cases)
        for (double sign : {1.0, -1.0})
            EXPECT_NEAR(double(p->diodeStage(sign * c.in, 0)), sign * c.out, c.tolerance) << sign * c.in;

    // Away from the knee (where the table is smoothed) the stage is the curve
    // itself, scaled by the headroom gain.
    const double g = double(p->m_headroomGain);
    for (double x = 0.05; x < 9.0; x *= 1.3) {
        // Smoothing reaches ten entries, about 0.037, to either side of the knee. Leaving out 0.1
        // keeps the bare curve comparable.
        if (std::fabs(x / g - 1.6) < 0.1)
            continue;
        EXPECT_NEAR(double(p->diodeStage(x, 1)), g * diodeCurve(x / g), 2e-3 * g) << x;
        EXPECT_EQ(double(p->m_feedbackMemory[1]), double(p->diodeStage(x, 1))) << "kept for the feedback";
    }

    // 0 dB headroom: clipping from 1.6, towards 1.86.
    Image im = imageOf(this->bench.record(*m));
    // The headroom gain and its inverse are worked out from the record, so the edited word goes
    // through a load and a prepare before the stage is read.
    this->bench.load(*m, im.putFloat(700, 0.0f).bytes);
    this->bench.prepare(*m);
    EXPECT_NEAR(double(p->diodeStage(1.5, 0)), 1.5, 1e-5);
    EXPECT_NEAR(double(p->diodeStage(30.0, 0)), diodeCurve(30.0), 1e-3);
    // Silence as headroom silences the stage; as feedback it adds nothing.
    this->bench.load(*m, im.putFloat(700, qvxSilenceDb).putFloat(704, qvxSilenceDb).bytes);
    this->bench.prepare(*m);
    EXPECT_EQ(double(p->diodeStage(0.7, 0)), 0.0);
    // The inverse of a silent headroom would be a division by zero. It is held at 1, and the zero
    // gain on the way out is what silences the stage.
    EXPECT_EQ(double(p->m_headroomGainInv), 1.0);
    EXPECT_EQ(double(p->m_feedbackGain), 0.0);
}

// The feedback memory carries one sample's clipped output to the next, so a value left over from
// an earlier run would leak into a new one. The first check makes sure there was something for
// prepare to clear.
TYPED_TEST(PreampKinds, Pre06FeedbackIsPerChannelAndClearedByPrepare)
{
    auto [m, p] = this->template make<pre_06>("pre_06");
    this->bench.prepare(*m);
    this->bench.render(*m, pluck(2000, 48000.0, 0.5), 256);
    EXPECT_NE(double(p->m_feedbackMemory[0]), 0.0);
    EXPECT_EQ(double(p->m_feedbackMemory[1]), 0.0) << "mono leaves channel 1 alone";
    this->bench.prepare(*m);
    EXPECT_EQ(double(p->m_feedbackMemory[0]), 0.0);
    EXPECT_EQ(double(p->m_feedbackMemory[1]), 0.0);
}

// ---------------------------------------------------------------- pre_02

TYPED_TEST(PreampKinds, Pre02DefaultsAreTheTables)
{
    auto [m, p] = this->template make<pre_02>("pre_02");
    Image im(1404);
    im.putFloat(0, 6.0f).putFloat(4, 0.5f).putFloat(8, 0.0f);
    putTonestack(im, 12, 5, 5, 5, 0, 1);
    im.putRecord(160, loaded(1)).putRecord(340, loaded(5)).putRecord(520, loaded(5));
    im.putFloat(160 + 116, -12.0f);
    im.putFloat(340 + 80, 1.0f).putFloat(340 + 84, 0.1f).putFloat(340 + 112, 2.0f).putFloat(340 + 116, -8.0f);
    im.putFloat(520 + 40, 430.0f).putFloat(520 + 84, 1.0f).putFloat(520 + 112, 2.0f).putFloat(520 + 116, -24.0f);
    // Six filters 36 bytes apart. The third, at 1132, is the one the path test below shows to be
    // stored but never run. Bytes 700 to 1059 and those from 1276 on have no table line and must
    // keep the fill.
    putFilter(im, 1060, 145, 0, 0.7f, 0, 5);
    putFilter(im, 1096, 445, 0, 0.5f, 0, 5);
    putFilter(im, 1132, 245, 0, 0.7f, 0, 5);
    putFilter(im, 1168, 5645, 0, 0.7f, 0, 4);
    putFilter(im, 1204, 5745, 0, 0.7f, 0, 4);
    putFilter(im, 1240, 245, 8, 0.5f, 0, 2);
    EXPECT_EQ(firstDifference(this->bench.record(*m), im.bytes), -1);
}

TYPED_TEST(PreampKinds, Pre02TapersAndLevel)
{
    auto [m, p] = this->template make<pre_02>("pre_02");
    this->bench.prepare(*m);
    // 1 - ln(5 (1 - k / 10) + 1) / ln 6
    EXPECT_NEAR(double(p->m_cleanGain), 0.38685, 1e-5);
    EXPECT_NEAR(double(p->m_driveGain), 0.023753, 1e-6);
    EXPECT_NEAR(double(p->m_outputGain), 0.13896, 1e-5);   // exp((-16 - 6.5 / 6) / 8.656)
    this->bench.setFloat(*m, pre_02Ids::kGain2, 1.5f);
    EXPECT_NEAR(double(p->m_outputGain), std::exp((-16.0 - 7.5 / 6) / 8.656), 1e-6) << "1/6 dB per knob step";
    const struct {
        float knob;
        double taper;
    } tapers[] = {{0, 0}, {5, 1 - std::log(3.5) / std::log(6.0)}, {10, 1}, {12, 1}, {50, 1}, {-3, 0}};
    // Without the hold, a knob of 12 would make the logarithm's argument 5 * -0.2 + 1 = 0 and 50
    // would make it negative, giving an infinite or undefined gain.
    for (const auto& t : tapers) {
        this->bench.setFloat(*m, pre_02Ids::kGain1, t.knob);
        EXPECT_NEAR(double(p->m_cleanGain), t.taper, 1e-6) << t.knob << ": held to the knob's travel";
    }
}

TYPED_TEST(PreampKinds, Pre02DiodeStageFollowsItsTwoBiasedCurves)
{
    auto [m, p] = this->template make<pre_02>("pre_02");
    this->bench.prepare(*m);
    // The bias makes the stage lopsided: 5 gives 3.1755 but -5 gives -3.2014. The numbers are the
    // smoothed tables' own where that matters: at 1 the bare curves would give 0.98325, outside
    // the tolerance, and not 0.98316.
    const struct {
        double in, out, tolerance;
    // 60 lies beyond the tables, on their end slopes, which the float
    // tables know to a few parts in a thousand only.
    } cases[] = {{1, 0.98316, 2e-5},  {5, 3.1755, 2e-4},  {-5, -3.2014, 2e-4}, {60, 8.1257, 2e-3},
                 {-0.5, -0.5, 2e-6},  {-0.3, -0.3, 2e-6}, {0, 0, 1e-5},        {0.1, 0.0999, 2e-4}};
    for (const auto& c : cases)
        EXPECT_NEAR(double(p->diodeStage(c.in)), c.out, c.tolerance) << c.in;

    // Away from both knees the stage is the closed-form curves: diode 1
    // (knee 0.4, bend 0.02) on b + 0.4, diode 0 (knee 0.8, bend 0.4) on the
    // result less 0.4.
    auto curve = [](double x, double a, double k) {
        const double r = std::fabs(x), y = r <= a ? r : a + std::log1p(k * (r - a)) / k;
        return x < 0 ? -y : y;
    };
    // The points keep clear of both knees, so the bare curves hold within 2e-3. The last, 25,
    // still lies inside the tables, so no end slope comes in.
    for (double b : {-20.0, -9.0, -3.0, 2.0, 4.0, 12.0, 25.0}) {
        const double expected = curve(curve(b + 0.4, 0.4, 0.02) - 0.4, 0.8, 0.4);
        EXPECT_NEAR(double(p->diodeStage(b)), expected, 2e-3) << b;
    }
}

TYPED_TEST(PreampKinds, Pre02KnobsAtZeroSilenceTheirPathAndFilterFiveNeverRuns)
{
    const std::vector<double> x = pluck(4800, 48000.0, 0.4), quiet(4800, 0.0);
    // The tube stages settle from rest on their own, so a closed path is
    // told by the output not depending on the input.
    auto run = [&](float clean, float drive, float gf5Hz, const std::vector<double>& in) {
        // A new module for each run, so no filter or tube history from one render reaches the
        // next. That lets whole outputs be compared for exact equality.
        auto [m, p] = this->template make<pre_02>("pre_02");
        Image im = imageOf(this->bench.record(*m));
        im.putFloat(0, clean).putFloat(4, drive).putFloat(1132, gf5Hz);
        this->bench.load(*m, im.bytes);
        this->bench.prepare(*m);
        return this->bench.render(*m, in, 256);
    };
    EXPECT_EQ(run(6, 0.5f, 245, x), run(6, 0.5f, 3000, x)) << "the fifth filter is stored, never run";
    // Both renders still carry the tubes settling, so neither is silent. The next two checks open
    // one path at a time and show that the input does reach the output, without which this
    // equality would prove nothing.
    EXPECT_EQ(run(0, 0, 245, x), run(0, 0, 245, quiet)) << "both paths closed";
    EXPECT_NE(run(0, 5, 245, x), run(0, 5, 245, quiet)) << "the drive path alone";
    EXPECT_NE(run(5, 0, 245, x), run(5, 0, 245, quiet)) << "the clean path alone";
}

// ---------------------------------------------------------------- tweak boards

TYPED_TEST(PreampKinds, TweakBoardsListTheCircuitInSignalOrder)
{
    const int tube = QVX_TWEAK_TUBE_STAGE, stack = QVX_TWEAK_TONESTACK, image = QVX_TWEAK_IMAGE;
    // The page kind depends on the engine because a page points at live values, which are float in
    // one and double in the other.
    const int filter = TestFixture::Q == 0 ? QVX_TWEAK_GENFILTER_FLOAT : QVX_TWEAK_GENFILTER_DOUBLE;
    const int level = TestFixture::Q == 0 ? QVX_TWEAK_DB_FLOAT : QVX_TWEAK_DB_DOUBLE;
    // Turns an expected entry into the text form board.lines() yields, kind:label@column, so a
    // mismatch prints readably and covers kind, label, column and order at once.
    auto line = [](int kind, const char* label, int column) {
        return std::to_string(kind) + ":" + label + "@" + std::to_string(column);
    };
    const struct {
        const char* kind;
        std::vector<std::string> lines;
    } boards[] = {
        {"pre_01",
         {line(filter, "Pre-shape filter", 0), line(image, "", 1), line(tube, "Triode", 2), line(image, "", 3),
          line(image, "", 4), line(image, "", 5), line(tube, "Triode", 6), line(tube, "Triode", 7),
          line(image, "", 8), line(stack, "Tonestack", 9), line(filter, "Post filter", 10), line(image, "", 11)}},
        {"pre_02",
         {line(tube, "Input stage", 0), line(image, "", 1), line(filter, "Pre shape filter", 2),
          line(filter, "Pre shape filter", 2), line(tube, "Gain stage", 3), line(image, "Diode clipping circuit", 3),
          line(tube, "Gain stage", 4), line(filter, "Post shape filter", 4), line(filter, "Post shape filter", 5),
          line(filter, "Post shape filter", 5), line(image, "Signal merge", 6), line(stack, "Tonestack", 7),
          line(image, "", 8)}},
        {"pre_03",
         {line(tube, "Input stage (Channel I)", 0), line(tube, "Input stage (Channel II)", 0),
          line(tube, "Triode", 1), line(image, "", 2), line(stack, "Tonestack", 3)}},
        {"pre_04",
         {line(tube, "Input stage", 0), line(stack, "Tonestack", 1), line(tube, "Triode", 2), line(image, "", 3)}},
        {"pre_05", {line(tube, "Input stage", 0), line(stack, "Tonestack", 1), line(tube, "Triode", 2)}},
        {"pre_06",
         {line(tube, "Triode", 0), line(tube, "Triode", 1),
          line(level, "Clipping diode headroom. Greater value = less clipping.", 2),
          line(image, "Diode clipping circuit", 3), line(level, "Diode negative feedback.", 4),
          line(tube, "Triode", 5), line(stack, "Tonestack", 6)}},
        {"pre_07",
         {line(tube, "Input stage", 0), line(tube, "Triode", 1), line(tube, "Triode", 2), line(tube, "Triode", 3),
          line(image, "", 4), line(stack, "Tonestack (Orange)", 5), line(QVX_TWEAK_SIGNAL_IO, "Signal input / output", 6)}},
        {"pre_08",
         {line(tube, "Input stage", 0), line(tube, "Triode", 1), line(tube, "Triode", 2), line(tube, "Triode", 3),
          line(image, "", 4), line(stack, "Tonestack (Red)", 5), line(QVX_TWEAK_SIGNAL_IO, "Signal input / output", 6)}},
    };
    for (const auto& b : boards) {
        SCOPED_TRACE(b.kind);
        auto m = this->bench.create(b.kind);
        RecordingBoard board;
        EXPECT_EQ(m->fillTweakDialog(&board), 1);
        EXPECT_EQ(board.lines(), b.lines);
    }
    // The pages edit the records in place; the pictures; the pre-shape
    // filter's locks.
    auto [m, p] = this->template make<pre_01>("pre_01");
    RecordingBoard board;
    m->fillTweakDialog(&board);
    // The indices follow the pre_01 list above: 0 is the pre-shape filter, 7 the third triode, 9
    // the tone stack and 10 the post filter. Comparing addresses proves that the page edits the
    // stored record and the running filter and not copies.
    EXPECT_EQ(board.m_entries[0].pData, &p->state().preShapeSettings);
    EXPECT_EQ(board.m_entries[0].pComponent, &p->m_preShape);
    EXPECT_EQ(board.m_entries[7].pData, &p->state().triode3Params);
    EXPECT_EQ(board.m_entries[9].pData, &p->state().tonestackParams);
    EXPECT_EQ(board.m_entries[0].flags, 22);
    EXPECT_EQ(board.m_entries[4].picture, "tweak_gain.png");
    EXPECT_EQ(board.m_entries[10].flags, 0);
    auto [m6, p6] = this->template make<pre_06>("pre_06");
    RecordingBoard b6;
    m6->fillTweakDialog(&b6);
    EXPECT_EQ(b6.m_entries[3].picture, "tweak_jcm900diodes.png");
    EXPECT_EQ(b6.m_entries[2].pData, &p6->state().diodeHeadroomDb);
    EXPECT_EQ(b6.m_entries[2].pComponent, &p6->m_headroomGain);
    EXPECT_EQ(b6.m_entries[2].pData2, &p6->m_headroomGainInv) << "the headroom page writes the inverse too";
    EXPECT_EQ(b6.m_entries[4].pData, &p6->state().diodeFeedbackDb);
    EXPECT_EQ(b6.m_entries[4].pComponent, &p6->m_feedbackGain);
    // Feedback is only ever multiplied in, so its page has no inverse to keep in step.
    EXPECT_EQ(b6.m_entries[4].pData2, nullptr);
}

// ---------------------------------------------------------------- scope traces

// Last in the file: it switches the session log on for the process.
TEST(GenericPreampLog, PreparingTracesTheQualifiedOnPrepare)
{
    Bench<float, 0> floats;
    Bench<double, 1> doubles;
    // The log belongs to the process, so another test may have opened it already; it is started
    // only if it is not there.
    ASSERT_TRUE(qvxPBlogCreated() || qvxStartSessionLog("genericPreamps"));
    const std::string page = dataFolder() + "/Session.htm";
    // The page's length beforehand marks where this test's output begins. Searching from there
    // keeps scopes logged by earlier tests from passing the check.
    const size_t start = qvxTest::readFile(page).size();
    const char* kinds[] = {"pre_01", "pre_02", "pre_03", "pre_04", "pre_05", "pre_06", "pre_07", "pre_08"};
    for (const char* kind : kinds) {
        floats.prepare(*floats.create(kind));
        doubles.prepare(*doubles.create(kind));
    }
    const std::string logged = qvxTest::readFile(page).substr(start);
    for (const char* kind : kinds)
        for (const char* engine : {"&lt;float, 0>", "&lt;double, 1>"}) {
            // The log is an HTML page, so an opening angle bracket appears as its entity while the
            // closing one stands as it is. Both the entry and the exit are looked for, with the
            // engine's template arguments in the name.
            const std::string name = std::string(kind) + engine + "::OnPrepare";
            EXPECT_NE(logged.find("-> Entering scope \"" + name + "\""), std::string::npos) << name;
            EXPECT_NE(logged.find("&lt;- Leaving scope \"" + name + "\""), std::string::npos) << name;
        }
}
