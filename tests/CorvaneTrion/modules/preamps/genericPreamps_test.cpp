// What every generic preamp answers alike, kind by kind in both engines: its
// frame (category, mono default, records in and out, alias ids, sanitising),
// block processing (block sizes, channels, engines agreeing) and bad input of
// every sort ending in finite output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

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
#include "tests/support/qvxPreampBench.h"

using namespace qvxModuleHarness;
using namespace qvxPreampBench;

namespace {

struct Kind {
    const char* name;
    int32_t size;
    size_t reservedAt, reservedSize;     // bytes no operation writes
    std::vector<int32_t> floatIds;       // every float id it answers
    std::vector<int32_t> boolIds;        // every switch id it answers
    std::vector<size_t> unbypassedLargeRk = {};   // tube records with an unbypassed 39k cathode
    double agreeWithin = 0.01;                   // float against double engine, relative RMS
};

// The tone and level ids every kind answers, then the kind's own.
std::vector<int32_t> floatIds(std::initializer_list<int32_t> own)
{
    using namespace qvxcGenericPreampIds;
    std::vector<int32_t> ids = {kBass, kMid, kTreble, kOutputLevel, kAmpBass, kAmpMid, kAmpTreble, kPreampOutputLevel};
    ids.insert(ids.end(), own);
    return ids;
}

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> k = {
        {"pre_01", 832, 768, 64, floatIds({pre_01Ids::kGain}), {}},
        {"pre_02", 1404, 1276, 128, floatIds({pre_02Ids::kGain1, pre_02Ids::kGain2}), {}, {}, 0.12},
        {"pre_03", 804, 740, 64,
         floatIds({pre_03Ids::kGain1, pre_03Ids::kGain2, pre_03Ids::kTremoloDepth, pre_03Ids::kTremoloSpeed}), {}},
        {"pre_04", 648, 520, 128, floatIds({pre_04Ids::kGain1}), {pre_04Ids::kDeepSwitch}},
        {"pre_05", 648, 520, 128, floatIds({pre_05Ids::kGain1}), {pre_05Ids::kBrightSwitch}},
        {"pre_06", 828, 708, 120, floatIds({pre_06Ids::kGain1, pre_06Ids::kGain2}), {}},
        {"pre_07", 1788, 1660, 128, floatIds({pre_07Ids::kGain1}), {}, {724}, 0.03},
        {"pre_08", 1252, 1124, 128, floatIds({pre_08Ids::kGain1, pre_08Ids::kPresence, pre_08Ids::kAmpPresence}), {},
         {364}, 0.03},
    };
    return k;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kDenormal = std::numeric_limits<float>::denorm_min();

template <typename E>
class GenericPreamps : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;

    typename Bench<T, Q>::Owned prepared(const char* kind, float hostRate = 48000.0f)
    {
        auto m = bench.create(kind);
        EXPECT_TRUE(m) << kind;
        bench.setRate(hostRate);
        if (m)
            bench.prepare(*m);
        return m;
    }
    double rate() { return bench.internalRate(); }
};
TYPED_TEST_SUITE(GenericPreamps, Engines);

}  // namespace

TYPED_TEST(GenericPreamps, FrameAnswersAndRecordsRoundTrip)
{
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        auto m = this->bench.create(k.name);
        ASSERT_TRUE(m);
        EXPECT_STREQ(m->getModuleName(), k.name);
        EXPECT_EQ(m->getCategory(), 0);
        EXPECT_EQ(m->getDefaultProcessChannels(), 1);
        EXPECT_EQ(m->getProcessChannels(), 1) << "created by name, a preamp starts mono";
        EXPECT_EQ(m->getStateSize(), k.size);

        // Defaults twice give the same bytes; over a filled record every byte
        // is either a default or left as it was, and the reserved bytes stay.
        const std::vector<uint8_t> defaults = this->bench.record(*m);
        Image filled(size_t(k.size), 0xA5);
        ASSERT_EQ(this->bench.load(*m, filled.bytes), 1);
        EXPECT_EQ(this->bench.record(*m), filled.bytes);
        m->resetPreset();
        const std::vector<uint8_t> over = this->bench.record(*m);
        for (size_t b = 0; b < over.size(); ++b)
            ASSERT_TRUE(over[b] == defaults[b] || over[b] == 0xA5) << "byte " << b;
        for (size_t b = k.reservedAt; b < k.reservedAt + k.reservedSize; ++b)
            ASSERT_EQ(over[b], 0xA5) << "reserved byte " << b;
        m->resetPreset();
        EXPECT_EQ(this->bench.record(*m), over);
        ASSERT_EQ(this->bench.load(*m, defaults), 1);
        m->resetPreset();
        EXPECT_EQ(this->bench.record(*m), defaults);

        // Any bytes come back unchanged through a blob.
        std::vector<uint8_t> any(size_t(k.size));
        for (size_t b = 0; b < any.size(); ++b)
            any[b] = uint8_t(13 * b + 5);
        ASSERT_EQ(this->bench.load(*m, any), 1);
        EXPECT_EQ(this->bench.record(*m), any);
    }
}

TYPED_TEST(GenericPreamps, FloatRecordsLoadIntoTheDoubleModule)
{
    Bench<float, 0> floats;
    Bench<double, 1> doubles;
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        auto f = floats.create(k.name);
        auto d = doubles.create(k.name);
        ASSERT_TRUE(f && d);
        EXPECT_EQ(floats.record(*f), doubles.record(*d)) << "one layout, one set of defaults";
        float v = 0.75f;
        for (int32_t id : k.floatIds)
            floats.setFloat(*f, id, v += 0.5f);
        for (int32_t id : k.boolIds)
            floats.setBool(*f, id, true);
        ASSERT_EQ(doubles.load(*d, floats.record(*f)), 1);
        EXPECT_EQ(doubles.record(*d), floats.record(*f));
        for (int32_t id : k.floatIds)
            EXPECT_EQ(doubles.getFloat(*d, id), floats.getFloat(*f, id)) << id;
        for (int32_t id : k.boolIds)
            EXPECT_TRUE(doubles.getBool(*d, id)) << id;
    }
}

TYPED_TEST(GenericPreamps, AliasesActAsTheirBaseIdsAndOtherIdsAreRefused)
{
    using namespace qvxcGenericPreampIds;
    const std::pair<int32_t, int32_t> aliases[] = {
        {kAmpBass, kBass}, {kAmpMid, kMid}, {kAmpTreble, kTreble}, {kPreampOutputLevel, kOutputLevel}};
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        auto a = this->bench.create(k.name);
        auto b = this->bench.create(k.name);
        for (auto [alias, base] : aliases) {
            ASSERT_TRUE(this->bench.setFloat(*a, alias, 2.25f + float(base)));
            ASSERT_TRUE(this->bench.setFloat(*b, base, 2.25f + float(base)));
            EXPECT_EQ(this->bench.getFloat(*a, base), 2.25f + float(base)) << alias;
            EXPECT_EQ(this->bench.getFloat(*b, alias), 2.25f + float(base)) << alias;
        }
        EXPECT_EQ(this->bench.record(*a), this->bench.record(*b));

        const std::vector<uint8_t> before = this->bench.record(*a);
        // Ids other generic preamps answer, stock ids none of them answers
        // (4, 5, 23, 248) and numbers that are no id at all.
        for (int32_t id : {-1, 4, 5, 23, 114 + 1000, pre_02Ids::kGain2, pre_03Ids::kTremoloDepth, pre_08Ids::kPresence,
                           pre_08Ids::kAmpPresence, 248, 299, 300}) {
            if (std::find(k.floatIds.begin(), k.floatIds.end(), id) != k.floatIds.end())
                continue;
            bool answered = true;
            EXPECT_FALSE(this->bench.setFloat(*a, id, 1.0f)) << id;
            this->bench.getFloat(*a, id, &answered);
            EXPECT_FALSE(answered) << id;
        }
        for (int32_t id : {pre_04Ids::kDeepSwitch, pre_05Ids::kBrightSwitch}) {
            if (std::find(k.boolIds.begin(), k.boolIds.end(), id) == k.boolIds.end()) {
                EXPECT_FALSE(this->bench.setBool(*a, id, true)) << id;
            }
        }
        EXPECT_EQ(this->bench.record(*a), before);
    }
}

TYPED_TEST(GenericPreamps, ParametersKeepWhatWasSentAndReadBackSanitised)
{
    struct Case {
        float sent, read;
    } cases[] = {{kNaN, 0.5f}, {kInf, 0.5f}, {-kInf, 0.5f}, {kDenormal, 0.0f}, {-0.0f, -0.0f}};
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        auto m = this->bench.create(k.name);
        for (int32_t id : k.floatIds)
            for (const Case& c : cases) {
                ASSERT_TRUE(this->bench.setFloat(*m, id, c.sent));
                EXPECT_EQ(this->bench.getFloat(*m, id), c.read) << id << " " << c.sent;
            }
    }
}

TYPED_TEST(GenericPreamps, BlockSizeAndChannelsDoNotChangeTheSound)
{
    const size_t n = 6000;
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        const std::vector<double> x = pluck(n, 48000.0, 0.4);
        std::vector<double> first;
        for (int32_t block : {4097, 1, 64, 256}) {
            auto m = this->prepared(k.name);
            const std::vector<double> y = this->bench.render(*m, x, block);
            if (first.empty()) {
                first = y;
                ASSERT_TRUE(allFinite(y));
                EXPECT_GT(rms(y), 1e-4) << "not silent";
                EXPECT_LT(peak(y), 1.0) << "not clipped";
            } else {
                EXPECT_EQ(y, first) << "block " << block;
            }
        }

        // Equal stereo inputs give equal outputs, each equal to the mono one.
        auto s = this->prepared(k.name);
        std::vector<double> l = x, r = x;
        this->bench.renderStereo(*s, l, r, 256);
        EXPECT_EQ(l, r);
        EXPECT_EQ(l, first);

        // Mono runs channel 0 alone: channel 1's buffer and history stay.
        auto mono = this->prepared(k.name);
        this->bench.render(*mono, x, 256);
        const std::vector<double> y = pluck(2000, 48000.0, 0.3);
        std::vector<double> l2 = y, r2 = y;
        this->bench.renderStereo(*mono, l2, r2, 256);
        auto fresh = this->prepared(k.name);
        EXPECT_EQ(r2, this->bench.render(*fresh, y, 256)) << "channel 1 starts from rest";

        // No frames or no channels: nothing touched.
        std::vector<double> keep = x;
        double* ch[2] = {keep.data(), keep.data()};
        mono->processDoubleBuffers(ch, 0, 1);
        mono->processDoubleBuffers(ch, 64, 0);
        EXPECT_EQ(keep, x);
    }
}

TYPED_TEST(GenericPreamps, BadInputEndsInFiniteOutput)
{
    // 12 and up once took pre_02's knob taper outside its logarithm.
    const float nasty[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, kDenormal, 12.0f, 50.0f};
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        // Bursts of NaN, infinity and denormals in the signal.
        auto m = this->prepared(k.name);
        std::vector<double> x = pluck(24000, 48000.0, 0.4);
        for (size_t j = 1000; j < 1100; ++j)
            x[j] = std::numeric_limits<double>::quiet_NaN();
        for (size_t j = 3000; j < 3010; ++j)
            x[j] = (j & 1) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        for (size_t j = 5000; j < 6000; ++j)
            x[j] = double(kDenormal) * double(j & 3);
        const std::vector<double> y = this->bench.render(*m, x, 256);
        EXPECT_TRUE(allFinite(std::vector<double>(y.begin() + 12000, y.end())));
        EXPECT_GT(rms(y, 12000), 1e-5) << "the module recovers, not silenced";

        // Every parameter at every nasty value.
        for (int32_t id : k.floatIds)
            for (float v : nasty) {
                auto p = this->prepared(k.name);
                this->bench.setFloat(*p, id, v);
                EXPECT_TRUE(allFinite(this->bench.render(*p, pluck(2400, 48000.0, 0.4), 256))) << id << " " << v;
                this->bench.prepare(*p);
                EXPECT_TRUE(allFinite(this->bench.render(*p, pluck(2400, 48000.0, 0.4), 256)))
                    << id << " " << v << " prepared again";
            }

        // Garbage records of the right size.
        std::mt19937 rng(7);
        for (int round = 0; round < 4; ++round) {
            std::vector<uint8_t> garbage(size_t(k.size));
            for (uint8_t& b : garbage)
                b = uint8_t(rng());
            auto g = this->bench.create(k.name);
            ASSERT_EQ(this->bench.load(*g, garbage), 1);
            this->bench.prepare(*g);
            EXPECT_TRUE(allFinite(this->bench.render(*g, pluck(2400, 48000.0, 0.4), 256))) << "round " << round;
        }
    }
}

TEST(GenericPreampEngines, FloatAndDoubleAgreeAtOneRate)
{
    // The double engine runs at four times its host rate: 48 kHz there is
    // 192 kHz in the float engine.
    Bench<float, 0> floats;
    Bench<double, 1> doubles;
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        auto f = floats.create(k.name);
        auto d = doubles.create(k.name);
        // The tube stage itself computes an unbypassed cathode with a large
        // Rk differently in its float and double forms (by far more than
        // rounding); such stages are bypassed here so that what is compared
        // is the module's own chain.
        Image rec(size_t(k.size));
        rec.bytes = floats.record(*f);
        for (size_t at : k.unbypassedLargeRk)
            rec.putInt(at + 124, 0);
        floats.load(*f, rec.bytes);
        doubles.load(*d, rec.bytes);
        floats.setRate(192000.0f);
        floats.prepare(*f);
        doubles.setRate(48000.0f);
        doubles.prepare(*d);
        ASSERT_EQ(floats.internalRate(), doubles.internalRate());
        const std::vector<double> x = pluck(9600, 192000.0, 0.4);
        const std::vector<double> yf = floats.render(*f, x, 256);
        const std::vector<double> yd = doubles.render(*d, x, 256);
        double err = 0;
        for (size_t j = 0; j < x.size(); ++j)
            err += (yf[j] - yd[j]) * (yf[j] - yd[j]);
        // Four gain stages in a row (pre_07, pre_08) carry the float
        // engine's rounding further than one or two; pre_02's second gain
        // stage runs deep into clipping, where the float and double tube
        // stages themselves part by several per cent.
        EXPECT_LT(std::sqrt(err / double(x.size())), k.agreeWithin * rms(yd));
    }
}
