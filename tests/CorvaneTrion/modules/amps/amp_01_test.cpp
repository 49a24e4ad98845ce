// amp_01: its stored record, the knobs' derived gains and filter corners,
// what preparation writes back, and its tweak board; and the tone knobs of
// every generic amplifier with one stack.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_01.h"
#include "CorvaneTrion/modules/amps/amp_03.h"
#include "CorvaneTrion/modules/amps/amp_04.h"
#include "CorvaneTrion/modules/amps/amp_05.h"
#include "CorvaneTrion/modules/amps/amp_06.h"
#include "CorvaneTrion/modules/preamps/pre_01.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/CorvaneTrion/modules/amps/genericAmpTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;

namespace {

template <typename E>
class Amp01 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Amp01() { bench.setRate(48000.0f); }
    amp_01<T, Q>& amp(typename Bench<T, Q>::Owned& m) { return *dynamic_cast<amp_01<T, Q>*>(m.get()); }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Amp01, Engines);

void putFilter(Image& g, size_t at, float hz, float bandDb, float q, float gainDb, int32_t type)
{
    g.putFloat(at, hz).putFloat(at + 4, bandDb).putFloat(at + 8, q).putFloat(at + 12, gainDb).putInt(at + 16, type);
}

// The factory record, word by word from the module's table; component
// records by their own loaders.
Image factoryImage()
{
    Image g(1552);
    const float words[] = {10, 5, 10, 0, 5, 3, 3, 3};
    for (size_t k = 0; k < 8; ++k)
        g.putFloat(4 * k, words[k]);
    putFilter(g, 32, 1820, 18, 0.4f, -12, 1);
    putFilter(g, 68, 150, 0, 0.5f, 0, 5);
    putFilter(g, 104, 1800, 0, 0.5f, 0, 4);
    putFilter(g, 140, 5500, 0, 0.7f, 0, 4);
    putFilter(g, 176, 450, -16, 10, 0, 1);
    g.putFloat(212, 5).putFloat(216, 5).putFloat(220, 5).putFloat(224, 0).putInt(228, 0);
    putFilter(g, 360, 120, 6, 0.3f, -8, 2);
    putFilter(g, 396, 1000, 0, 0.5f, 0, 4);
    putFilter(g, 432, 1000, 0, 0.5f, 0, 4);
    g.putFloat(468, 0.1f).putFloat(472, 2.5f).putInt(476, 0).putInt(480, 4);
    qvxcTubeParams tube{};
    qvxcTubeTypes::loadTubeType(1, &tube);
    g.putRecord(548, tube).putRecord(728, tube).putFloat(728 + 84, 1.0f).putFloat(728 + 116, -16.0f);
    qvxcTubeParams pentode{};
    qvxcTubeTypes::loadTubeType(8, &pentode);
    g.putRecord(908, pentode);
    g.putInt(1088, 4).putFloat(1096, 0.02f).putFloat(1100, 0.0008f).putFloat(1104, 15).putInt(1108, 2006);
    g.putFloat(1112, 0.1f);
    g.putInt(1168, 5).putFloat(1172, 10).putFloat(1176, 12000).putFloat(1180, 0.05f).putFloat(1184, -1);
    g.putFloat(1188, 0.0003f);
    qvxcSignalIOParams io{};
    qvxcSignalIO<float, 0>::loadDefaults(&io);
    g.putRecord(1244, io).putFloat(1244, 1.0f);
    return g;
}

// A kind's tone knobs as its record keeps them and as its stack runs them.
struct ToneSides {
    const qvxcTonestackParams* stored = nullptr;
    const qvxcTonestackParams* stack = nullptr;
};

template <typename T, int Q>
ToneSides toneSides(qvxcModuleCore<T, Q>& m)
{
    if (auto* a = dynamic_cast<amp_01<T, Q>*>(&m))
        return {&a->state().tonestack, &a->m_toneStack.params};
    if (auto* a = dynamic_cast<amp_03<T, Q>*>(&m))
        return {&a->state().tonestack, &a->m_toneStack.params};
    if (auto* a = dynamic_cast<amp_04<T, Q>*>(&m))
        return {&a->state().tonestack, &a->m_tonestack.params};
    if (auto* a = dynamic_cast<amp_05<T, Q>*>(&m))
        return {&a->state().tonestack, &a->m_tonestack.params};
    if (auto* a = dynamic_cast<amp_06<T, Q>*>(&m))
        return {&a->state().tonestack, &a->m_toneStack.params};
    return {};
}

}  // namespace

TYPED_TEST(Amp01, IdentityAndFactoryRecord)
{
    auto& b = this->bench;
    auto m = b.create("amp_01");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_01");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 1552);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "Default 4x12.ewav");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(QVX_SOURCE_DIR) + "/data/impulses/" +
                                                 m->getDefaultCabinet()));
    const std::vector<uint8_t> fresh = b.record(*m);
    EXPECT_EQ(firstDifference(fresh, factoryImage().bytes), -1);

    // The second preamp tube is the first but for clip softness and attenuation.
    std::vector<uint8_t> t1(fresh.begin() + 548, fresh.begin() + 728), t2(fresh.begin() + 728, fresh.begin() + 908);
    for (size_t at : {84u, 116u})
        std::memcpy(&t2[at], &t1[at], 4);
    EXPECT_EQ(t1, t2);

    // Defaults twice give the same bytes; a record loads and reads back
    // byte for byte; one longer than the block is cut at its size.
    m->OnSetPreset(nullptr, 0);
    EXPECT_EQ(b.record(*m), fresh);
    std::vector<uint8_t> changed = tolvikTest::garbage(1552, 3);
    ASSERT_EQ(b.load(*m, changed), 1);
    EXPECT_EQ(b.record(*m), changed);
    std::vector<uint8_t> longer = fresh;
    longer.resize(1552 + 64, 0xAB);
    EXPECT_EQ(m->OnSetPreset(longer.data(), int32_t(longer.size())), 1);
    EXPECT_EQ(b.record(*m), fresh);
}

TYPED_TEST(Amp01, KnobsSetGainsAndCorners)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_01");
    b.prepare(*m);
    auto& a = this->amp(m);
    // The laws' constants are single-precision in both engines.
    const double tol = 1e-6;

    EXPECT_NEAR(double(a.m_outputGain), std::exp(-32 / 8.656), tol);
    EXPECT_NEAR(double(a.m_outputGain), 0.024801, 5e-7);
    EXPECT_NEAR(double(a.m_driveGain), std::exp(37 / 8.656), 72 * tol);
    EXPECT_NEAR(double(a.m_driveGain), 71.844, 1e-3);

    // The tube path's corner follows the triodes' gain alone, and the mid
    // cut keeps its stored depth: what a preparation sets, a knob sets.
    b.setFloat(*m, amp_01Ids::kGain3, 7.0f);
    EXPECT_EQ(this->amp(m).state().preampLowPass.frequency, 3400.0f);
    EXPECT_EQ(a.m_preampLowPass.m_frequency, T(3400));
    b.setFloat(*m, amp_01Ids::kGain1, 3.0f);
    EXPECT_EQ(a.m_cleanGain, T(30));
    EXPECT_EQ(this->amp(m).state().preampLowPass.frequency, 3400.0f);
    EXPECT_EQ(a.m_preampLowPass.m_frequency, T(3400));
    b.setFloat(*m, amp_01Ids::kGain1, 10.0f);
    EXPECT_EQ(a.m_cleanGain, T(100));
    b.setFloat(*m, amp_01Ids::kGain3, 10.0f);
    EXPECT_EQ(this->amp(m).state().preampLowPass.frequency, 2500.0f);
    EXPECT_EQ(a.m_preampLowPass.m_frequency, T(2500));
    EXPECT_EQ(a.m_midCut.m_bandGainDb, T(-16));
    b.setFloat(*m, amp_01Ids::kGain2, 0.0f);
    EXPECT_EQ(a.m_diodeInputLowPass.m_frequency, T(6200));
    b.setFloat(*m, amp_01Ids::kGain2, 10.0f);
    EXPECT_EQ(a.m_diodeInputLowPass.m_frequency, T(2200));
    b.setFloat(*m, amp_01Ids::kBlend1, 3.0f);
    EXPECT_NEAR(double(a.m_cleanMix), 0.09, tol);
    b.setFloat(*m, amp_01Ids::kBlend3, 10.0f);
    EXPECT_NEAR(double(a.m_preampMix), 1.0, tol);
    b.setFloat(*m, qvxcGenericAmpIds::kOutputAdjust, -3.4028235e38f);
    EXPECT_EQ(a.m_outputGain, T(0));

    // A preparation sets what the knobs set.
    b.setFloat(*m, amp_01Ids::kGain3, 4.0f);
    b.setFloat(*m, amp_01Ids::kGain1, 2.0f);
    b.prepare(*m);
    EXPECT_EQ(a.m_preampLowPass.m_frequency, T(4300));
    EXPECT_EQ(this->amp(m).state().preampLowPass.frequency, 4300.0f);
    EXPECT_EQ(a.m_midCut.m_bandGainDb, T(-16));
    EXPECT_EQ(this->amp(m).state().midCut.bandGainDb, -16.0f);
}

TYPED_TEST(Amp01, ParametersKeepWhatWasSentAndFeedItSanitised)
{
    auto& b = this->bench;
    auto m = b.create("amp_01");
    b.prepare(*m);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const int32_t ids[] = {qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble,
                           qvxcGenericAmpIds::kAmpBass, qvxcGenericAmpIds::kAmpMid, qvxcGenericAmpIds::kAmpTreble,
                           amp_01Ids::kDrive, qvxcGenericAmpIds::kOutputLevel, qvxcGenericAmpIds::kOutputAdjust,
                           amp_01Ids::kGain1, amp_01Ids::kGain2, amp_01Ids::kGain3, amp_01Ids::kBlend1,
                           amp_01Ids::kBlend2, amp_01Ids::kBlend3};
    for (int32_t id : ids) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(b.setFloat(*m, id, 7.25f));
        EXPECT_EQ(b.getFloat(*m, id), 7.25f);
        EXPECT_TRUE(b.setFloat(*m, id, inf));
        EXPECT_EQ(b.getFloat(*m, id), 0.5f);
        EXPECT_TRUE(b.setFloat(*m, id, std::numeric_limits<float>::denorm_min()));
        EXPECT_EQ(b.getFloat(*m, id), 0.0f);
    }
    b.setFloat(*m, qvxcGenericAmpIds::kBass, nan);
    EXPECT_TRUE(std::isnan(this->amp(m).state().tonestack.bass));
    EXPECT_EQ(this->amp(m).m_toneStack.params.bass, 0.5f);

    // Ids the amplifier does not answer (its neighbours', and the one past
    // its last blend) change nothing.
    const std::vector<uint8_t> before = b.record(*m);
    for (int32_t id : {pre_01Ids::kGain, amp_03Ids::kCleanSwitch, qvxcGenericAmpIds::kPresence,
                       qvxcGenericAmpIds::kAmpPresence, qvxcGenericPreampIds::kPreampOutputLevel,
                       amp_01Ids::kBlend3 + 1}) {
        bool answered = true;
        EXPECT_FALSE(b.setFloat(*m, id, 3.0f)) << id;
        b.getFloat(*m, id, &answered);
        EXPECT_FALSE(answered) << id;
    }
    EXPECT_EQ(b.record(*m), before);
}

// Each blend knob weighs its own path in the merge, by its travel squared.
TYPED_TEST(Amp01, EachBlendWeighsItsOwnPath)
{
    auto& b = this->bench;
    auto m = b.create("amp_01");
    b.prepare(*m);
    auto& a = this->amp(m);
    b.setFloat(*m, amp_01Ids::kBlend1, 2.0f);
    b.setFloat(*m, amp_01Ids::kBlend2, 5.0f);
    b.setFloat(*m, amp_01Ids::kBlend3, 9.0f);
    EXPECT_EQ(a.state().cleanBlend, 2.0f);
    EXPECT_EQ(a.state().diodeBlend, 5.0f);
    EXPECT_EQ(a.state().preampBlend, 9.0f);
    EXPECT_NEAR(double(a.m_cleanMix), 0.04, 1e-6);
    EXPECT_NEAR(double(a.m_diodeMix), 0.25, 1e-6);
    EXPECT_NEAR(double(a.m_preampMix), 0.81, 1e-6);
}

// Every amplifier with one stack: each tone knob, sent as the stock row or
// as the amplifier's, reaches its own word of the record and of the stack
// and no other, and presence (the stack's fourth word) stays where it was.
TYPED_TEST(Amp01, EachToneRowMovesItsOwnKnobOnly)
{
    using namespace qvxcGenericAmpIds;
    auto& b = this->bench;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::array<int32_t, 3> rows[] = {{kBass, kMid, kTreble}, {kAmpBass, kAmpMid, kAmpTreble}};
    for (const char* kind : {"amp_01", "amp_03", "amp_04", "amp_05", "amp_06"})
        for (const std::array<int32_t, 3>& ids : rows) {
            SCOPED_TRACE(std::string(kind) + " from id " + std::to_string(ids[0]));
            auto m = b.create(kind);
            b.prepare(*m);
            const ToneSides t = toneSides(*m);
            ASSERT_NE(t.stack, nullptr);
            const float storedPresence = t.stored->control4, stackPresence = t.stack->control4;
            for (int32_t k = 0; k < 3; ++k)
                ASSERT_TRUE(b.setFloat(*m, ids[size_t(k)], float(k + 1)));
            for (const qvxcTonestackParams* side : {t.stored, t.stack}) {
                EXPECT_EQ(side->bass, 1.0f);
                EXPECT_EQ(side->mid, 2.0f);
                EXPECT_EQ(side->treble, 3.0f);
            }
            b.setFloat(*m, ids[1], nan);
            EXPECT_TRUE(std::isnan(t.stored->mid));
            EXPECT_EQ(t.stack->mid, 0.5f);
            for (const qvxcTonestackParams* side : {t.stored, t.stack}) {
                EXPECT_EQ(side->bass, 1.0f);
                EXPECT_EQ(side->treble, 3.0f);
            }
            EXPECT_EQ(t.stored->control4, storedPresence);
            EXPECT_EQ(t.stack->control4, stackPresence);
        }
}

TYPED_TEST(Amp01, PreparationWritesTheSupplyFactorIntoThePreampTubes)
{
    auto& b = this->bench;
    auto m = b.create("amp_01");
    const std::vector<uint8_t> fresh = b.record(*m);
    b.prepare(*m);
    std::vector<uint8_t> prepared = b.record(*m);
    Image expected = factoryImage();
    expected.putFloat(548 + 36, 0.95f).putFloat(728 + 36, 0.95f);
    // The gain knobs' re-send writes their corners; kGain3 after kGain1.
    expected.putFloat(396, 2200 + 400 * 5).putFloat(432, 2500);
    EXPECT_EQ(firstDifference(prepared, expected.bytes), -1);
    // Twice is once.
    b.prepare(*m);
    EXPECT_EQ(b.record(*m), prepared);
}

// The supply and the transformer sit in the board's own column (-1).
TYPED_TEST(Amp01, Board)
{
    const std::vector<std::string> expected = {
        "11:@0", "11:@0", "15:Preamp stage 1@0", "11:Clean@1", "11:Diode clipping circuit@1",
        "15:Preamp stage 2@1", "11:Signal merge@2", "11:@3", "16:Tonestack@4", "15:Poweramp pentode@5", "11:@6",
        std::string(sizeof(typename TestFixture::T) == 4 ? "1" : "22") + ":Character@7", "14:Power supply@-1",
        "18:Output transformer@-1", "24:Signal input / output@8"};
    genericAmpTest::expectBoard(this->bench, "amp_01", expected);
}

TYPED_TEST(Amp01, SagStaysWithinTheSupplyAtFullScale)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    const double rate = b.internalRate();
    // The supply's level after half a second of silence and of a full-scale
    // sine into a hard-driven power stage: the load must pull it down, and
    // never out of 0..1.
    T settled[2];
    for (double amplitude : {0.0, 1.0}) {
        auto m = b.create("amp_01");
        b.setFloat(*m, amp_01Ids::kDrive, 30.0f);
        b.prepare(*m);
        auto& a = this->amp(m);
        std::vector<double> x(256);
        for (int block = 0; block < int(rate * 0.5 / 256); ++block) {
            for (size_t k = 0; k < x.size(); ++k)
                x[k] = amplitude * std::sin(2 * M_PI * 110 * double(block * 256 + int(k)) / rate);
            x = b.render(*m, x, 256);
            const T level = a.m_powerSupply.m_taps[0][0];
            ASSERT_GE(level, T(0));
            ASSERT_LE(level, T(1));
        }
        settled[amplitude > 0] = a.m_powerSupply.m_taps[0][0];
    }
    EXPECT_GT(settled[0], T(0.99));
    EXPECT_LT(settled[1], settled[0] - T(0.01));
}
