// What every generic-series amplifier must do with audio, in both engines:
// the same samples for any block size, stereo as two mono runs, float and
// double alike at one rate, silence at the silence level, and finite output
// whatever record, value or sample it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_01.h"
#include "CorvaneTrion/modules/amps/amp_03.h"
#include "CorvaneTrion/modules/amps/amp_04.h"
#include "CorvaneTrion/modules/amps/amp_05.h"
#include "CorvaneTrion/modules/amps/amp_06.h"
#include "CorvaneTrion/modules/amps/amp_07.h"
#include "CorvaneTrion/modules/amps/amp_08.h"
#include "CorvaneTrion/modules/amps/amp_09.h"
#include "CorvaneTrion/modules/amps/amp_10.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "base/message/qvxLog.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;

namespace {

struct Kind {
    const char* name;
    size_t recordSize;
    std::vector<int32_t> knobs;   // float ids the kind answers
    double levelToleranceDb;      // float against double
    double errorTolerance;        // RMS of the difference over the RMS
};

const Kind kKinds[] = {
    {"amp_01", 1552,
     {qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble, amp_01Ids::kDrive,
      qvxcGenericAmpIds::kOutputLevel, amp_01Ids::kGain1, amp_01Ids::kGain2, amp_01Ids::kGain3, amp_01Ids::kBlend1,
      amp_01Ids::kBlend2, amp_01Ids::kBlend3}, 0.3, 0.05},
    {"amp_03", 1716,
     {qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble, amp_03Ids::kDrive,
      qvxcGenericAmpIds::kOutputLevel, amp_03Ids::kGain1, qvxcGenericAmpIds::kPresence,
      qvxcGenericAmpIds::kAmpPresence}, 0.3, 0.05},
    {"amp_04", 1532,
     {qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble, amp_04Ids::kDrive,
      qvxcGenericAmpIds::kOutputLevel, amp_04Ids::kGain1}, 0.3, 0.05},
    {"amp_05", 1884,
     {qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble, amp_05Ids::kDrive,
      qvxcGenericAmpIds::kOutputLevel, amp_05Ids::kGain1}, 0.3, 0.05},
    {"amp_10", 1776,
     {qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble, amp_10Ids::kDrive,
      qvxcGenericAmpIds::kOutputLevel, amp_10Ids::kGain1, amp_10Ids::kGain2, qvxcGenericAmpIds::kPresence,
      qvxcGenericAmpIds::kAmpPresence}, 0.3, 0.05},
    {"amp_06", 1752,
     {qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble, amp_06Ids::kDrive,
      qvxcGenericAmpIds::kOutputLevel, amp_06Ids::kGain1, amp_06Ids::kGain2, amp_06Ids::kTremoloDepth,
      amp_06Ids::kTremoloSpeed, qvxcGenericAmpIds::kPresence, qvxcGenericAmpIds::kAmpPresence}, 0.3, 0.05},
    // V2B's dynamic bias (amount 3, oversampled stage) runs apart in the two
    // engines: about 0.6 dB and a difference 12 dB below the signal; with
    // that amount at 0 they agree to 0.2 dB and 32 dB.
    {"amp_07", 2660,
     {qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble, amp_07Ids::kDrive,
      qvxcGenericAmpIds::kOutputLevel, amp_07Ids::kGain1, qvxcGenericAmpIds::kPresence,
      qvxcGenericAmpIds::kAmpPresence}, 1.0, 0.35},
    {"amp_08", 2116,
     {qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble, amp_08Ids::kDrive,
      qvxcGenericAmpIds::kOutputLevel, amp_08Ids::kGain1, qvxcGenericAmpIds::kAmpBass,
      qvxcGenericAmpIds::kOutputAdjust}, 0.3, 0.05},
    // The pair's negative half takes the mix unscaled and drives the EL84
    // push-pull stage to its ceiling, which that stage's prepare finds apart
    // in the two engines (grid range -127 V against -201 V, top 0.154
    // against 0.184): about 0.6 dB and a difference 22 dB below the signal;
    // with the Brilliant channel alone at 3 they agree to 0.02 dB and 47 dB.
    {"amp_09", 2492,
     {qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kTreble, qvxcGenericAmpIds::kOutputLevel, amp_09Ids::kGain1,
      amp_09Ids::kGain2, amp_09Ids::kGain3, amp_09Ids::kTremoloDepth, amp_09Ids::kTremoloSpeed,
      qvxcGenericAmpIds::kPresence, qvxcGenericAmpIds::kAmpPresence}, 1.0, 0.15},
};

template <typename E>
class GenericAmpAudio : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    GenericAmpAudio() { bench.setRate(48000.0f); }

    typename Bench<T, Q>::Owned fresh(const Kind& kind)
    {
        auto m = bench.create(kind.name);
        EXPECT_NE(m, nullptr) << kind.name;
        bench.prepare(*m);
        return m;
    }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(GenericAmpAudio, Engines);

}  // namespace

TYPED_TEST(GenericAmpAudio, BlocksAndChannels)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.1), rate);
    const std::vector<double> y = pluck(x.size(), rate, 0.2, 99);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<double> whole = b.render(*this->fresh(kind), x, int32_t(x.size()));
        ASSERT_TRUE(allFinite(whole));
        EXPECT_GT(rms(whole), 1e-4);
        for (int32_t block : {1, 64, 256, 4097})
            EXPECT_EQ(b.render(*this->fresh(kind), x, block), whole) << block;
        // Two channels share nothing but a start ramp that runs on across
        // them (amp_07): once it has risen (silence first), each is its own mono run.
        const std::vector<double> rest(2048, 0.0);
        auto stereo = this->fresh(kind);
        std::vector<double> left = rest, right = rest;
        b.renderStereo(*stereo, left, right, 256);
        left = x, right = y;
        b.renderStereo(*stereo, left, right, 256);
        auto monoAfterRest = [&](const std::vector<double>& in) {
            auto mono = this->fresh(kind);
            b.render(*mono, rest, 256);
            return b.render(*mono, in, 256);
        };
        EXPECT_EQ(left, monoAfterRest(x));
        EXPECT_EQ(right, monoAfterRest(y));
        // No frames change nothing, not even the histories.
        auto m = this->fresh(kind);
        m->processDoubleBuffers(nullptr, 0, 1);
        EXPECT_EQ(b.render(*m, x, 256), b.render(*this->fresh(kind), x, 256));
        // The silence level silences.
        b.setFloat(*m, qvxcGenericAmpIds::kOutputLevel, -3.4028235e38f);
        const std::vector<double> muted = b.render(*m, x, 256);
        EXPECT_EQ(*std::max_element(muted.begin(), muted.end()), 0.0);
        EXPECT_EQ(*std::min_element(muted.begin(), muted.end()), 0.0);
    }
}

TEST(GenericAmpEngines, FloatAndDoubleAgreeAtOneRate)
{
    // The float engine at 192 kHz and the 64-bit engine at 48 kHz both run
    // the module at 192 kHz; the tubes' top-cut draw is seeded alike.
    Bench<float, 0> fb;
    Bench<double, 1> db;
    fb.setRate(192000.0f);
    db.setRate(48000.0f);
    ASSERT_EQ(fb.internalRate(), db.internalRate());
    const size_t settle = 192000 / 4;
    std::vector<double> x(settle, 0.0);
    const std::vector<double> played = pluck(size_t(192000 * 0.1), 192000.0);
    x.insert(x.end(), played.begin(), played.end());
    for (const Kind& kind : kKinds) {
        auto f = fb.create(kind.name);
        auto d = db.create(kind.name);
        fb.prepare(*f);
        db.prepare(*d);
        const std::vector<double> yf = fb.render(*f, x, 256);
        const std::vector<double> yd = db.render(*d, x, 256);
        const double levelF = rms(yf, settle), levelD = rms(yd, settle);
        ASSERT_GT(levelD, 1e-4);
        std::vector<double> difference(yf.size());
        for (size_t k = 0; k < yf.size(); ++k)
            difference[k] = yf[k] - yd[k];
        const double error = rms(difference, settle) / levelD;
        EXPECT_LT(std::fabs(20.0 * std::log10(levelF / levelD)), kind.levelToleranceDb) << kind.name;
        EXPECT_LT(error, kind.errorTolerance) << kind.name;
        std::printf("%s: level %.3f dB apart, difference %.1f dB below the signal\n", kind.name,
                    20.0 * std::log10(levelF / levelD), 20.0 * std::log10(error));
    }
}

TYPED_TEST(GenericAmpAudio, BadInputGivesFiniteOutput)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.03), rate);
    const float inf = std::numeric_limits<float>::infinity();
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            auto m = b.create(kind.name);
            ASSERT_EQ(b.load(*m, garbage(kind.recordSize, seed)), 1);
            b.prepare(*m);
            EXPECT_TRUE(allFinite(b.render(*m, x, 64))) << seed;
        }
        auto zeroed = b.create(kind.name);
        ASSERT_EQ(b.load(*zeroed, std::vector<uint8_t>(kind.recordSize, 0)), 1);
        b.prepare(*zeroed);
        EXPECT_TRUE(allFinite(b.render(*zeroed, x, 64)));
        for (int32_t id : kind.knobs)
            for (float v : {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f,
                            std::numeric_limits<float>::denorm_min()}) {
                auto m = this->fresh(kind);
                b.setFloat(*m, id, v);
                ASSERT_TRUE(allFinite(b.render(*m, x, 256))) << id << " " << v;
                b.prepare(*m);
                ASSERT_TRUE(allFinite(b.render(*m, x, 256))) << id << " " << v << " prepared";
            }
        // Non-finite and denormal samples in the input: the output is finite
        // again soon after, and the amplifier plays on.
        auto played = this->fresh(kind);
        std::vector<double> hostile = x;
        hostile[100] = std::numeric_limits<double>::quiet_NaN();
        hostile[200] = std::numeric_limits<double>::infinity();
        hostile[300] = -std::numeric_limits<double>::infinity();
        for (size_t k = 400; k < 500; ++k)
            hostile[k] = std::numeric_limits<double>::denorm_min();
        const std::vector<double> during = b.render(*played, hostile, 256);
        EXPECT_TRUE(allFinite(std::vector<double>(during.begin() + 400, during.end())));
        const std::vector<double> after = b.render(*played, x, 256);
        EXPECT_TRUE(allFinite(after));
        EXPECT_GT(rms(after), 1e-4);
    }
}

TEST(GenericAmpCabinet, AChainInsertAsksForItsCabinet)
{
    Bench<float, 0> b;
    ASSERT_TRUE(qvxPBlogCreated() || qvxStartSessionLog("generic amplifiers"));
    const std::string page = dataFolder() + "/Session.htm";
    for (const Kind& kind : kKinds) {
        const size_t start = qvxTest::readFile(page).size();
        auto& e = b.engine();
        const int32_t index = e.findModuleCore(kind.name);
        ASSERT_GE(index, 0) << kind.name;
        e.insertModuleLast(index);
        ASSERT_GT(e.getModuleCount(), 0);
        auto probe = b.create(kind.name);
        const std::string wish = "Module wishes to load cabinet " + probe->getDefaultCabinet();
        EXPECT_NE(qvxTest::readFile(page).substr(start).find(wish), std::string::npos) << kind.name;
    }
}
