// The Rostan preamp in both engines: its record, the pot models against their
// circuit formulas, the order of its preparation, its board, its audio (block
// and channel independence, float against double, the spring reverb) and what
// it makes of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;

namespace {

// The module with its derived values in view and its re-sent parameters
// recorded.
template <typename T, int Q>
class RostanProbe : public pre_tolvikRostan<T, Q> {
public:
    using pre_tolvikRostan<T, Q>::pre_tolvikRostan;
    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        sent.push_back(id);
        return pre_tolvikRostan<T, Q>::setParameter(id, f, i, b);
    }
    std::vector<int32_t> sent;
    using pre_tolvikRostan<T, Q>::m_normalGain;
    using pre_tolvikRostan<T, Q>::m_normalShelf;
    using pre_tolvikRostan<T, Q>::m_preGainRatio;
    using pre_tolvikRostan<T, Q>::m_preLowPass;
    using pre_tolvikRostan<T, Q>::m_postGain;
    using pre_tolvikRostan<T, Q>::m_outputGain;
    using pre_tolvikRostan<T, Q>::m_spring;
    using pre_tolvikRostan<T, Q>::m_springStage;
    using pre_tolvikRostan<T, Q>::m_tonestack;
    using pre_tolvikRostan<T, Q>::m_cleanOn;
};

template <typename E>
class Rostan : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Module = qvxcModuleCore<T, Q>;

    Rostan() { bench.setRate(48000.0f); }

    typename Bench<T, Q>::Owned made()
    {
        auto m = bench.create("pre_tolvikRostan");
        EXPECT_NE(m, nullptr);
        return m;
    }
    // A probe prepared at the bench's rate.
    std::unique_ptr<RostanProbe<T, Q>> probe()
    {
        auto p = std::make_unique<RostanProbe<T, Q>>(&bench.engine());
        bench.prepare(*p);
        return p;
    }
    std::vector<uint8_t> recordWithImpulse(Module& m, const char* name)
    {
        std::vector<uint8_t> r = bench.record(m);
        std::memset(&r[1592], 0, 256);
        std::memcpy(&r[1592], name, std::strlen(name));
        return r;
    }

    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Rostan, Engines);

}  // namespace

TYPED_TEST(Rostan, RecordDefaultsAndTheSupplyFactorOfPreparation)
{
    auto m = this->made();
    EXPECT_STREQ(m->getModuleName(), "pre_tolvikRostan");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 2300);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(firstDifference(this->bench.record(*m), tolvikImages::rostan(Image(2300)).bytes), -1);

    // Reset over a record full of 0xA5: every byte the defaults do not name stays.
    Image filled(2300, 0xA5);
    ASSERT_EQ(this->bench.load(*m, filled.bytes), 1);
    m->resetPreset();
    EXPECT_EQ(firstDifference(this->bench.record(*m), tolvikImages::rostan(filled).bytes), -1);

    // Preparing writes the supply's tube factor (1 - 0.1 / 2) into all seven tube blocks.
    m->resetPreset();
    this->bench.prepare(*m);
    const std::vector<uint8_t> r = this->bench.record(*m);
    for (size_t block : {16, 196, 380, 560, 740, 920, 1100}) {
        float f;
        std::memcpy(&f, &r[block + 36], 4);
        EXPECT_FLOAT_EQ(f, 0.95f) << block;
    }
}

TEST(RostanEngines, FloatStateLoadsIntoTheDoubleEngine)
{
    Bench<float, 0> fb;
    Bench<double, 1> db;
    auto f = fb.create("pre_tolvikRostan");
    auto d = db.create("pre_tolvikRostan");
    f->setParameterFloat(pre_tolvikRostanIds::kNormalVolume, 3.25f);
    f->setParameterBool(pre_tolvikRostanIds::kClean, false);
    f->setParameterFloat(pre_tolvikRostanIds::kReverbAmount, 40.0f);
    const std::vector<uint8_t> saved = fb.record(*f);
    ASSERT_EQ(db.load(*d, saved), 1);
    EXPECT_EQ(db.record(*d), saved);
    EXPECT_EQ(db.getFloat(*d, pre_tolvikRostanIds::kNormalVolume), 3.25f);
    EXPECT_FALSE(db.getBool(*d, pre_tolvikRostanIds::kClean));
    EXPECT_EQ(db.getFloat(*d, pre_tolvikRostanIds::kReverbAmount), 40.0f);
}

TYPED_TEST(Rostan, PotModelsFollowTheirCircuits)
{
    using T = typename TestFixture::T;
    auto p = this->probe();
    const double tol = std::is_same_v<T, float> ? 2e-5 : 1e-7;   // the knob arrives as a float

    // Normal volume: 250 k log pot (0.3), lower leg loaded by 370 k, 680 k in series.
    for (float v : {0.0f, 5.0f, 10.0f, 7.5f}) {
        p->setParameterFloat(pre_tolvikRostanIds::kNormalVolume, v);
        const double pos = std::pow(0.3, 2.0 * (1.0 - v / 10.0));
        const double rl = 250000.0 * pos, ru = 250000.0 * (1.0 - pos);
        const double loaded = 1.0 / (1.0 / rl + 1.0 / 370000.0);
        const double k = loaded / (loaded + 680000.0 + ru);
        EXPECT_NEAR(double(p->m_normalGain), pos, tol * 10) << v;
        EXPECT_NEAR(double(p->m_normalShelf.m_bandGainDb), 8.656 * std::log(k), 1e-3) << v;
        EXPECT_NEAR(double(p->m_normalShelf.m_frequency), 450.0 + 520.0 * pos, 1e-2) << v;
    }
    p->setParameterFloat(pre_tolvikRostanIds::kNormalVolume, 5.0f);
    EXPECT_NEAR(double(p->m_normalShelf.m_bandGainDb), -23.27, 0.01);
    EXPECT_NEAR(double(p->m_normalShelf.m_frequency), 606.0, 0.01);

    // Pre gain: 1 M log pot (0.05) loaded by 2.2 M; 470 pF across its source resistance.
    struct Pre {
        float v;
        double ratio, corner;
    } pres[] = {{5.0f, 0.048943, 7283.0}, {0.0f, 0.0025, 136e3}, {10.0f, 1.0, -1}};
    for (const Pre& c : pres) {
        p->setParameterFloat(pre_tolvikRostanIds::kPreGain, c.v);
        const double pos = std::pow(0.05, 2.0 * (1.0 - c.v / 10.0));
        const double ru = 1e6 * (1.0 - pos), rl = 1.0 / (1.0 / (1e6 * pos) + 1.0 / 2.2e6);
        const double ratio = rl / (ru + rl);
        const double rs = ru > 0 ? 1.0 / (1.0 / ru + 1.0 / rl) : 1.0;
        const double corner = 1.0 / (2.0 * M_PI * rs * 4.7e-10);
        EXPECT_NEAR(double(p->m_preGainRatio), ratio, tol) << c.v;
        EXPECT_NEAR(double(p->m_preGainRatio), c.ratio, 5e-5) << c.v;
        const double limited = std::min(corner, 0.49 * this->bench.internalRate());
        EXPECT_NEAR(double(p->m_preLowPass.m_frequency), limited, limited * 1e-5) << c.v;
        if (c.corner > 0) {
            EXPECT_NEAR(corner, c.corner, c.corner * 1e-3) << c.v;
        }
    }

    // Post gain, output level, tone controls, boost.
    p->setParameterFloat(pre_tolvikRostanIds::kPostGain, 2.0f);
    EXPECT_NEAR(double(p->m_postGain), std::pow(0.3, 1.6), tol);
    EXPECT_NEAR(double(p->m_outputGain), std::exp(-44.0 / 8.656), 1e-7) << "the default output adjust";
    p->setParameterFloat(pre_tolvikRostanIds::kPowerampOutputLevel, 44.0f);
    EXPECT_EQ(p->m_outputGain, T(1));
    p->setParameterFloat(pre_tolvikRostanIds::kPowerampOutputLevel, qvxSilenceDb);
    EXPECT_EQ(p->m_outputGain, T(0));
    p->setParameterFloat(pre_tolvikRostanIds::kAmpMid, 2.5f);
    EXPECT_EQ(p->m_tonestack.params.mid, 2.5f);
    p->setParameterBool(pre_tolvikRostanIds::kBoost, true);
    EXPECT_TRUE(p->m_tonestack.alternateCircuit);
}

TYPED_TEST(Rostan, ParametersStoreRawAndAnswerSanitised)
{
    auto m = this->made();
    auto& b = this->bench;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min();
    // (id, sent, record offset, stored, read back)
    using namespace pre_tolvikRostanIds;
    struct Row {
        int32_t id;
        float sent;
        size_t at;
        float stored, answered;
    } rows[] = {{kNormalVolume, 7.0f, 4, 7.0f, 7.0f},
                {kPreGain, nan, 8, nan, 0.5f},
                {kPostGain, denormal, 12, denormal, 0.0f},
                {kAmpBass, 1.5f, 1280, 1.5f, 1.5f},
                {kAmpMid, 11.0f, 1284, 11.0f, 11.0f},
                {kAmpTreble, -1.0f, 1288, -1.0f, -1.0f},
                {kPowerampOutputLevel, 12.0f, 1512, 12.0f, 12.0f},
                {kReverbAmount, 37.5f, 1856, 3.75f, 37.5f}};
    for (const Row& r : rows) {
        ASSERT_TRUE(b.setFloat(*m, r.id, r.sent)) << r.id;
        const std::vector<uint8_t> bytes = b.record(*m);
        float stored;
        std::memcpy(&stored, &bytes[r.at], 4);
        if (std::isnan(r.stored))
            EXPECT_TRUE(std::isnan(stored)) << r.id;
        else
            EXPECT_EQ(stored, r.stored) << r.id;
        EXPECT_EQ(b.getFloat(*m, r.id), r.answered) << r.id;
    }
    // Switches: 2006 or 0 in the record.
    b.setBool(*m, pre_tolvikRostanIds::kClean, false);
    b.setBool(*m, pre_tolvikRostanIds::kBoost, true);
    const std::vector<uint8_t> bytes = b.record(*m);
    EXPECT_EQ(qvxGetLEInt32(&bytes[0]), 0);
    EXPECT_EQ(qvxGetLEInt32(&bytes[376]), 2006);
    EXPECT_FALSE(b.getBool(*m, pre_tolvikRostanIds::kClean));
    EXPECT_TRUE(b.getBool(*m, pre_tolvikRostanIds::kBoost));
    // An id the module does not handle (the stock "Power amp drive"):
    // refused, nothing written.
    bool answered = true;
    EXPECT_FALSE(b.setFloat(*m, 23, 1.0f));
    b.getFloat(*m, 23, &answered);
    EXPECT_FALSE(answered);
    EXPECT_EQ(b.record(*m), bytes);
}

TYPED_TEST(Rostan, PreparationResendsTheStoredControlsInOrder)
{
    auto p = this->probe();
    using namespace pre_tolvikRostanIds;
    EXPECT_EQ(p->sent, (std::vector<int32_t>{kNormalVolume, kPreGain, kPostGain, kClean, kBoost, kPowerampOutputLevel,
                                             kReverbAmount}));
    ASSERT_NE(p->m_spring, nullptr);
    // An unprepare lets the spring go; the next prepare makes it again.
    p->unprepare();
    EXPECT_EQ(p->m_spring, nullptr);
    p->sent.clear();
    this->bench.prepare(*p);
    ASSERT_NE(p->m_spring, nullptr);
    EXPECT_EQ(p->m_spring->m_order, 9);
}

// A new module prepared beside the rack (as a program or an insert builds
// it) with its spring off: the spring it just made has heard nothing, so no
// clean one is loaded beside it, which doubled the prepare. It then plays as
// one prepared on the rack, which clears its spring in place, sample for
// sample, with the spring off and once it is switched on.
TYPED_TEST(Rostan, APrepareBesideTheRackLoadsTheSpringOnce)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    auto beside = std::make_unique<RostanProbe<T, Q>>(&this->bench.engine());
    beside->setOffRack(true);
    this->bench.prepare(*beside);
    ASSERT_NE(beside->m_spring, nullptr);
    EXPECT_EQ(beside->m_springStage.held(), nullptr) << "a second spring was loaded for a spring that heard nothing";
    beside->setOffRack(false);
    auto onRack = this->probe();

    std::vector<double> x(24000);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = double(i % 12000) / 48000.0;
        x[i] = 0.4 * std::exp(-t * 9.0) * std::sin(6.283 * 110.0 * t);
    }
    EXPECT_EQ(this->bench.render(*beside, x, 64), this->bench.render(*onRack, x, 64));
    for (auto* m : {beside.get(), onRack.get()})
        m->setParameterFloat(pre_tolvikRostanIds::kReverbAmount, 7.0f);
    EXPECT_EQ(this->bench.render(*beside, x, 64), this->bench.render(*onRack, x, 64));
}

TYPED_TEST(Rostan, TweakBoard)
{
    auto m = this->made();
    RecordingBoard board;
    board.m_column = 1;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    EXPECT_EQ(board.lines(), (std::vector<std::string>{
                                 "15:Input stage V1A@1", "11:Clean gain@2", "11:Pre gain@2", "11:@3",
                                 "15:Stage V2A@3", "11:@4", "15:Stage V2B@4", "11:@5", "11:Post gain@5",
                                 "15:Stage V1B@6", "16:Tonestack@7", "15:Stage V3A@8", "24:Signal input / output@9"}));
    const tolvikRostanPreset* state = &static_cast<pre_tolvikRostan<typename TestFixture::T, TestFixture::Q>*>(m.get())->state();
    EXPECT_EQ(board.m_entries[0].pData, &state->stageV1A);
    EXPECT_EQ(board.m_entries[10].pData, &state->tonestack);
}

TYPED_TEST(Rostan, SilenceBlocksAndChannels)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.12), rate);
    for (bool clean : {true, false}) {
        SCOPED_TRACE(clean ? "Normal channel" : "gain channel");
        // Components keep their history through a preparation: every run
        // starts from a new module. The spring stays off here: its stereo
        // path is the convolver's (see SpringReverb).
        auto fresh = [&] {
            auto m = this->made();
            b.setBool(*m, pre_tolvikRostanIds::kClean, clean);
            b.prepare(*m);
            return m;
        };
        // Silence in, silence out from the first sample: the tubes start at their
        // operating points, so a preparation leaves no thump to ring out.
        const std::vector<double> quiet = b.render(*fresh(), std::vector<double>(size_t(rate), 0.0), 256);
        ASSERT_TRUE(allFinite(quiet));
        double peak = 0;
        for (double v : quiet)
            peak = std::max(peak, std::fabs(v));
        EXPECT_LT(peak, sizeof(typename TestFixture::T) == 4 ? 1e-4 : 1e-9);

        const std::vector<double> whole = b.render(*fresh(), x, int32_t(x.size()));
        ASSERT_TRUE(allFinite(whole));
        EXPECT_GT(rms(whole), 1e-4);
        for (int32_t block : {1, 7, 64, 256, 511})
            EXPECT_EQ(b.render(*fresh(), x, block), whole) << block;
        // Stereo: each channel as its own mono run.
        const std::vector<double> y = pluck(x.size(), rate, 0.2, 99);
        const std::vector<double> monoY = b.render(*fresh(), y, 256);
        std::vector<double> left = x, right = y;
        b.renderStereo(*fresh(), left, right, 256);
        EXPECT_EQ(left, whole);
        EXPECT_EQ(right, monoY);
    }
}

TYPED_TEST(Rostan, SpringReverb)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    std::vector<double> x = pluck(size_t(rate * 0.2), rate);
    x.resize(size_t(rate * 0.6), 0.0);   // then 0.4 s of silence
    auto gainChannel = [&](float amount, const char* impulse) {
        auto m = this->made();
        b.setBool(*m, pre_tolvikRostanIds::kClean, false);
        b.setFloat(*m, pre_tolvikRostanIds::kReverbAmount, amount);
        if (impulse) {
            EXPECT_EQ(b.load(*m, this->recordWithImpulse(*m, impulse)), 1);
        }
        Messages::record();
        b.prepare(*m);
        return m;
    };

    // Amount 0: nothing from the spring, with or without the impulse file.
    const std::vector<double> dry = b.render(*gainChannel(0.0f, nullptr), x, 256);
    auto missing = gainChannel(0.0f, "Amps/no such spring.ewav");
    size_t told = 0;
    for (const std::string& text : Messages::texts())
        if (text.rfind("Could not load file ", 0) == 0) {
            ++told;
            EXPECT_NE(text.find("/reverbs/Amps/no such spring.ewav"), std::string::npos) << text;
        }
    EXPECT_EQ(told, 1u);
    EXPECT_EQ(b.render(*missing, x, 256), dry);

    // Amount 50: a tail rings on after the input stops, well above what the
    // dry chain leaves; with the file missing the chain plays dry.
    const std::vector<double> wet = b.render(*gainChannel(50.0f, nullptr), x, 256);
    ASSERT_TRUE(allFinite(wet));
    const size_t tailFrom = size_t(rate * 0.3), tailTo = size_t(rate * 0.5);
    std::vector<double> spring(wet.size());
    for (size_t k = 0; k < wet.size(); ++k)
        spring[k] = wet[k] - dry[k];
    EXPECT_GT(rms(spring, tailFrom, tailTo), 1e-3 * rms(dry, 0, tailFrom));
    EXPECT_GT(rms(spring, tailFrom, tailTo), 2.0 * rms(dry, tailFrom, tailTo));
    const std::vector<double> wetMissing = b.render(*gainChannel(50.0f, "Amps/no such spring.ewav"), x, 256);
    EXPECT_LT(relativeError(wetMissing, dry), 1e-6);
    // Down to 0.2 the spring is off.
    EXPECT_EQ(b.render(*gainChannel(0.2f, nullptr), x, 256), dry);
}

// The spring's tail as the engine reads it: the chain idles once the
// module's output has stayed below -80 dBFS for the reported tail, so nothing
// may sound above that after it (the tail was 0, and a chain idled on a spring
// still ringing at -76 dBFS). A loud burst through the gain channel at unity
// output with the spring at its most, then silence; switched off the spring
// holds nothing.
TYPED_TEST(Rostan, TheSpringReportsTheTailItRings)
{
    using namespace pre_tolvikRostanIds;
    auto& b = this->bench;
    const double rate = b.internalRate();
    auto m = this->made();
    b.setBool(*m, kClean, false);
    b.setFloat(*m, kPreGain, 10.0f);
    b.setFloat(*m, kPowerampOutputLevel, 44.0f);
    b.setFloat(*m, kReverbAmount, 100.0f);
    b.prepare(*m);
    const int64_t tail = m->getTailSamples();
    const size_t rings = samplesRingingAfterABurst(b, *m, tail);
    EXPECT_GT(double(rings), 0.3 * rate);
    EXPECT_LT(int64_t(rings), tail);
    // and not so far beyond that a quiet chain keeps running for nothing
    EXPECT_LT(double(tail), 2.5 * double(rings) + 0.5 * rate);

    b.setFloat(*m, kReverbAmount, 0.0f);
    EXPECT_EQ(m->getTailSamples(), 0);
    EXPECT_EQ(this->made()->getTailSamples(), 0);   // not yet prepared: no spring
}

TEST(RostanEngines, FloatAndDoubleAgreeAtOneRate)
{
    // The float engine at 192 kHz and the 64-bit engine at 48 kHz both run
    // the module at 192 kHz.
    Bench<float, 0> fb;
    Bench<double, 1> db;
    fb.setRate(192000.0f);
    db.setRate(48000.0f);
    ASSERT_EQ(fb.internalRate(), db.internalRate());
    const std::vector<double> x = pluck(size_t(192000 * 0.1), 192000.0);
    for (bool clean : {true, false}) {
        auto f = fb.create("pre_tolvikRostan");
        auto d = db.create("pre_tolvikRostan");
        fb.setBool(*f, pre_tolvikRostanIds::kClean, clean);
        db.setBool(*d, pre_tolvikRostanIds::kClean, clean);
        fb.setFloat(*f, pre_tolvikRostanIds::kPowerampOutputLevel, 44.0f);
        db.setFloat(*d, pre_tolvikRostanIds::kPowerampOutputLevel, 44.0f);
        fb.prepare(*f);
        db.prepare(*d);
        const std::vector<double> yf = fb.render(*f, x, 256);
        const std::vector<double> yd = db.render(*d, x, 256);
        // The float engine's tube tables and filters round to 24 bits; the
        // worst sample stays within 0.5 % of the signal's RMS.
        EXPECT_LT(relativeError(yf, yd), 5e-3) << (clean ? "Normal" : "gain");
    }
}

TYPED_TEST(Rostan, BadInputGivesFiniteOutput)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.05), rate);
    const float inf = std::numeric_limits<float>::infinity();
    // Garbage records of the full size, with hostile names in the impulse field.
    const char* names[] = {"../x", "C:\\a\\x.ewav", nullptr};
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        auto m = this->made();
        std::vector<uint8_t> r = garbage(2300, seed);
        qvxPutLEInt32(&r[16], 9999);   // tube type out of the table
        qvxPutLEInt32(&r[1280 + 16], 999);   // tone-stack model out of the list
        if (const char* name = names[seed % 3]) {
            std::memset(&r[1592], 0, 256);
            std::memcpy(&r[1592], name, std::strlen(name));
        }   // else: an unterminated random name
        ASSERT_EQ(b.load(*m, r), 1);
        b.prepare(*m);
        const std::vector<double> y = b.render(*m, x, 64);
        EXPECT_TRUE(allFinite(y));
    }
    // Zeroed tube blocks, knobs beyond their ends, non-finite and denormal values.
    auto m = this->made();
    std::vector<uint8_t> r = b.record(*m);
    for (size_t block : {16, 196, 380, 560, 740})
        std::memset(&r[block], 0, 180);
    b.load(*m, r);
    b.setBool(*m, pre_tolvikRostanIds::kClean, false);
    using namespace pre_tolvikRostanIds;
    for (int32_t id :
         {kNormalVolume, kPreGain, kPostGain, kAmpBass, kAmpMid, kAmpTreble, kPowerampOutputLevel, kReverbAmount})
        for (float v : {-1.0f, 11.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::denorm_min()}) {
            b.setFloat(*m, id, v);
            b.prepare(*m);
            ASSERT_TRUE(allFinite(b.render(*m, x, 256))) << id << " " << v;
        }
    // Non-finite and denormal samples in.
    b.prepare(*m);
    std::vector<double> bad = x;
    bad[10] = std::numeric_limits<double>::quiet_NaN();
    bad[20] = std::numeric_limits<double>::infinity();
    bad[30] = 1e-310;
    const std::vector<double> y = b.render(*m, bad, 256);
    EXPECT_TRUE(std::isfinite(y.back()));
}
