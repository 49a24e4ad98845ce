// amp_10: its stored record, what preparation writes back, the diode table
// against its curve worked out here, the level laws, both feedback loops one
// sample late, and its tweak board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_01.h"
#include "CorvaneTrion/modules/amps/amp_03.h"
#include "CorvaneTrion/modules/amps/amp_10.h"
#include "CorvaneTrion/modules/poweramps/feedbackPowerSection.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/CorvaneTrion/modules/amps/genericAmpTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;

namespace {

template <typename E>
class Amp10 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Amp10() { bench.setRate(48000.0f); }
    amp_10<T, Q>& amp(typename Bench<T, Q>::Owned& m) { return *dynamic_cast<amp_10<T, Q>*>(m.get()); }
    // A fresh module with some record words changed, prepared.
    typename Bench<T, Q>::Owned with(std::vector<std::pair<size_t, float>> words)
    {
        auto m = bench.create("amp_10");
        std::vector<uint8_t> r = bench.record(*m);
        for (auto [at, v] : words)
            qvxPutLEFloat(&r[at], v);
        EXPECT_EQ(bench.load(*m, r), 1);
        bench.prepare(*m);
        return m;
    }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Amp10, Engines);

Image factoryImage()
{
    Image g(1776);
    g.putFloat(0, 5).putFloat(4, 10).putFloat(8, 5).putFloat(1092, 0);
    qvxcTubeParams triode{}, pentode{};
    qvxcTubeTypes::loadTubeType(1, &triode);
    qvxcTubeTypes::loadTubeType(15, &pentode);
    for (size_t at : {12u, 192u, 372u, 552u, 732u})
        g.putRecord(at, triode).putFloat(at + 40, 320).putFloat(at + 84, 1);
    g.putRecord(912, pentode);
    g.putFloat(12 + 24, 50).putFloat(12 + 76, 0.5f).putFloat(12 + 88, 2.7f).putFloat(12 + 92, 0.68f);
    g.putFloat(12 + 96, 100).putFloat(12 + 108, triode.gridPlateCap + 2.2e-11f).putFloat(12 + 112, 10);
    g.putFloat(192 + 84, 0).putFloat(192 + 88, 1.7f).putFloat(192 + 96, 220).putFloat(192 + 112, 100);
    g.putFloat(192 + 116, 0).putInt(192 + 124, 2006);
    g.putFloat(372 + 88, 1.5f).putFloat(372 + 96, 150).putFloat(372 + 104, triode.gridCathodeCap + 4.7e-11f);
    g.putFloat(372 + 112, 27).putInt(372 + 124, 2006);
    for (size_t at : {552u, 732u}) {
        g.putFloat(at + 40, 340).putFloat(at + 88, 2).putFloat(at + 96, 100).putFloat(at + 112, 2);
        g.putFloat(at + 116, -3).putInt(at + 124, 2006);
    }
    g.putInt(912 + 28, 5).putFloat(912 + 40, 350).putInt(912 + 60, 2).putFloat(912 + 88, 0);
    g.putFloat(912 + 112, 2).putInt(912 + 124, 2006);
    g.putInt(1096, 5).putFloat(1104, 0.001f).putFloat(1108, 0.0008f).putFloat(1112, 25).putInt(1116, 2006);
    g.putFloat(1120, 0.1f);
    g.putInt(1176, 3).putFloat(1180, 10).putFloat(1184, 12000).putFloat(1188, 0.05f).putFloat(1192, -1);
    g.putFloat(1196, 0.0003f);
    g.putFloat(1252, 5).putFloat(1256, 5).putFloat(1260, 5).putFloat(1264, 5).putInt(1268, 10);
    g.putFloat(1400, 1).putFloat(1404, -9).putFloat(1408, -6);
    qvxcSignalIOParams io{};
    qvxcSignalIO<float, 0>::loadDefaults(&io);
    g.putRecord(1412, io).putFloat(1412, 0.125f);
    return g;
}

}  // namespace

TYPED_TEST(Amp10, IdentityRecordAndWhatPreparationWrites)
{
    auto& b = this->bench;
    auto m = b.create("amp_10");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_10");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 1776);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "British Collection/Flex 4x12/sx57 (off axis).ewav");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(QVX_SOURCE_DIR) + "/data/impulses/" +
                                                 m->getDefaultCabinet()));
    const std::vector<uint8_t> fresh = b.record(*m);
    Image expected = factoryImage();
    EXPECT_EQ(firstDifference(fresh, expected.bytes), -1);
    b.prepare(*m);
    for (size_t at : {12u, 192u, 372u, 552u, 732u, 912u})
        expected.putFloat(at + 36, 0.95f);
    EXPECT_EQ(firstDifference(b.record(*m), expected.bytes), -1);
    const std::vector<uint8_t> other = tolvikTest::garbage(1776, 13);
    ASSERT_EQ(b.load(*m, other), 1);
    EXPECT_EQ(b.record(*m), other);
}

TYPED_TEST(Amp10, GainsAndPots)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_10");
    b.prepare(*m);
    auto& a = this->amp(m);
    EXPECT_NEAR(double(a.m_power.m_outputGain), std::exp(-40 / 8.656), 1e-8);
    EXPECT_NEAR(double(a.m_headroomGain), 0.353546, 1e-6);
    EXPECT_NEAR(double(a.m_headroomInverse), 2.828485, 1e-5);
    EXPECT_NEAR(double(a.m_diodeFeedbackGain), 0.49999, 1e-5);
    b.setFloat(*m, qvxcGenericAmpIds::kOutputAdjust, 40.0f);
    EXPECT_EQ(a.m_power.m_outputGain, T(1));
    // The pot positions (0.99 v + 0.1) x 0.1 on a 0.1-based taper.
    for (auto [v, position] : {std::pair{0.0f, 0.01}, std::pair{10.0f, 1.0}}) {
        b.setFloat(*m, amp_10Ids::kGain1, v);
        b.setFloat(*m, amp_10Ids::kGain2, v);
        EXPECT_NEAR(double(a.m_preampPot.m_mix), std::pow(0.1, 2 * (1 - position)), 1e-6) << v;
        EXPECT_NEAR(double(a.m_diodePot.m_mix), std::pow(0.1, 2 * (1 - position)), 1e-6) << v;
    }
    EXPECT_EQ(a.m_power.m_outputGain, T(1)) << "the gains do not enter the level";
    // Presence lives in the tone stack's fourth word but never reaches the stack.
    const qvxcTonestackParams stack = a.m_tonestack.params;
    b.setFloat(*m, qvxcGenericAmpIds::kPresence, 8.0f);
    EXPECT_EQ(a.state().tonestack.control4, 8.0f);
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kAmpPresence), 8.0f);
    EXPECT_EQ(std::memcmp(&stack, &a.m_tonestack.params, sizeof stack), 0);
    for (int32_t id : {amp_03Ids::kCleanSwitch, amp_01Ids::kGain3, feedbackPowerSectionIds::kAmpResonance}) {
        bool answered = true;
        EXPECT_FALSE(b.setFloat(*m, id, 1.0f)) << id;
        b.getFloat(*m, id, &answered);
        EXPECT_FALSE(answered) << id;
    }
}

// Between a record's load and the next prepare the stack keeps its own copy
// of the knobs: a tone knob set then brings in that knob alone, sanitised,
// and the others wait for the prepare.
TYPED_TEST(Amp10, AToneKnobBeforeThePrepareBringsInThatKnobAlone)
{
    auto& b = this->bench;
    auto m = b.create("amp_10");
    b.prepare(*m);
    auto& a = this->amp(m);
    std::vector<uint8_t> r = b.record(*m);
    for (size_t at : {1252u, 1256u, 1260u})
        qvxPutLEFloat(&r[at], 1.0f);
    ASSERT_EQ(b.load(*m, r), 1);
    const qvxcTonestackParams& copy = a.m_tonestack.params;
    EXPECT_TRUE(b.setFloat(*m, qvxcGenericAmpIds::kAmpMid, std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(std::isinf(a.state().tonestack.mid));
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kMid), 0.5f);
    EXPECT_EQ(copy.bass, 5.0f);
    EXPECT_EQ(copy.mid, 0.5f);
    EXPECT_EQ(copy.treble, 5.0f);
    EXPECT_TRUE(b.setFloat(*m, qvxcGenericAmpIds::kTreble, 8.0f));
    EXPECT_EQ(copy.bass, 5.0f);
    EXPECT_EQ(copy.treble, 8.0f);
    b.prepare(*m);
    EXPECT_EQ(copy.bass, 1.0f);
    EXPECT_EQ(copy.treble, 8.0f);
}

// The clipper's table against its curve worked out here: the knee at 1.6,
// the logarithm above it, a 21-point moving average, a straight tail.
TYPED_TEST(Amp10, DiodeTableFollowsItsCurve)
{
    auto& b = this->bench;
    auto m = b.create("amp_10");
    b.prepare(*m);
    const auto& lut = this->amp(m).m_diode.m_table;
    const double a = 1.6, k = 25;
    auto f = [&](double x) { return x <= a ? x : a + std::log1p(k * (x - a)) / k; };
    EXPECT_NEAR(f(30), 1.86266, 1e-5);
    const int n = 8192;
    std::vector<double> raw(n), smooth(n);
    for (int i = 0; i < n; ++i)
        raw[size_t(i)] = f(double(i) * 30 / n);
    for (int i = 0; i < n - 1; ++i) {
        const int h = std::min(i, 10);
        double sum = 0;
        int count = 0;
        for (int j = i - h; j <= std::min(i + h, n - 1); ++j, ++count)
            sum += raw[size_t(j)];
        smooth[size_t(i)] = sum / count;
    }
    const double d = smooth[8181] - smooth[8180];
    for (int i = 8182; i < n; ++i)
        smooth[size_t(i)] = smooth[size_t(i - 1)] + d;
    EXPECT_EQ(double(lut.tables[0][0]), 0.0);
    double worst = 0;
    for (int i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(double(lut.tables[0][i]) - smooth[size_t(i)]));
    EXPECT_LT(worst, 1e-5);
    // Far below the knee an entry is its input; beyond the table the line goes on.
    EXPECT_NEAR(double(lut.tables[0][200]), 200 * 30.0 / n, 1e-6);
    EXPECT_NEAR(double(lut.lookup(40, 0)), smooth[8191] + (40 * n / 30.0 - 8191) * d, 1e-4);
}

// Both loops carry their signal to the next sample: the first output sample
// an impulse reaches has heard neither.
TYPED_TEST(Amp10, BothFeedbackLoopsActOneSampleLate)
{
    auto& b = this->bench;
    std::vector<double> impulse(64, 0.0);
    impulse[0] = 1.0;
    const float silence = -3.4028235e38f;
    const std::vector<double> open = b.render(*this->with({{1400, 0.0f}, {1408, silence}}), impulse, 64);
    const size_t first = genericAmpTest::firstReached(open);
    ASSERT_LT(first, size_t(8));
    for (auto words : {std::vector<std::pair<size_t, float>>{{1408, silence}},   // global loop only
                       std::vector<std::pair<size_t, float>>{{1400, 0.0f}}}) {  // diode loop only
        const std::vector<double> closed = b.render(*this->with(words), impulse, 64);
        genericAmpTest::expectHeardAfter(closed, open, first, (open.size() - first - 1) / 2,
                                         std::to_string(words[0].first));
    }
}

// A headroom at the silence level gives gain 0 and inverse 1 (not 1/0): the
// clipper passes nothing, so the amplifier plays what it plays on silence
// (the supply charging up), whatever comes in.
TYPED_TEST(Amp10, HeadroomAtSilenceSilencesTheClipper)
{
    using T = typename TestFixture::T;
    auto m = this->with({{1404, -3.4028235e38f}});
    auto& a = this->amp(m);
    EXPECT_EQ(a.m_headroomGain, T(0));
    EXPECT_EQ(a.m_headroomInverse, T(1));
    const double rate = this->bench.internalRate();
    const std::vector<double> x = tolvikTest::pluck(size_t(rate * 0.05), rate);
    const std::vector<double> y = this->bench.render(*m, x, 256);
    EXPECT_TRUE(allFinite(y));
    auto quiet = this->with({{1404, -3.4028235e38f}});
    EXPECT_EQ(y, this->bench.render(*quiet, std::vector<double>(x.size(), 0.0), 256));
}

// The supply, transformer and feedback loop sit in the board's own column (-1).
TYPED_TEST(Amp10, Board)
{
    const std::string db = sizeof(typename TestFixture::T) == 4 ? "20" : "23";
    const std::vector<std::string> expected = {
        "15:Triode@0", "15:Triode@1", db + ":Clipping diode headroom. Greater value = less clipping.@2",
        "11:Diode clipping circuit@3", db + ":Diode negative feedback.@4", "15:Triode@5", "16:Tonestack@6", "11:@7",
        "15:LTP (Positive input)@8", "15:LTP (Negative input)@8", "11:@9", "15:Output stage@10",
        "14:Power supply@-1", "18:Output transformer@-1", "19:Feedback loop (NFB)@-1",
        "24:Signal input / output@11"};
    genericAmpTest::expectBoard(this->bench, "amp_10", expected);
}
