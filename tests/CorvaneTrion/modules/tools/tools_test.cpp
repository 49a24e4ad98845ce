// The tool modules on the module bench: records, the analyser tap's ring
// order, the level meters' ballistics and readings, the tube tool's levels and
// DC blocker, the tone-stack tool's controls and model, and what every tool
// does with bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/tools/utl_fanalyzer.h"
#include "CorvaneTrion/modules/tools/utl_levels.h"
#include "CorvaneTrion/modules/tools/utl_stereo_levels.h"
#include "CorvaneTrion/modules/tools/utl_tonestack.h"
#include "CorvaneTrion/modules/tools/utl_tube.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;
using qvxPowerAmpBench::pluck;

namespace {

// Runs five tool modules through a bench and checks their records, controls, readings and audio.
// The fixture's helper creates a module by name, sets the bench's rate and prepares it, in that
// order, and hands over a new module per call so that no state leaks between cases. Most checks
// set a parameter by id, render a known signal and compare the reading or the output with a
// hand-worked number. Where a value is derived inside a module, the test casts to the concrete
// type and reads its field. The last tests feed in bad values and compare the float engine with
// the double one.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const char* const kKinds[] = {"utl_fanalyzer", "utl_tube", "utl_levels", "utl_stereo_levels", "utl_tonestack"};

template <typename E>
class Tools : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;

    // The caller owns the module, which was created by the fixture's bench and so has to go before
    // it. A second call also sets the rate again, to the same 12000.
    typename Bench<T, Q>::Owned prepared(const char* kind)
    {
        auto m = bench.create(kind);
        bench.setRate(12000);
        bench.prepare(*m);
        return m;
    }
};
TYPED_TEST_SUITE(Tools, Engines);

}  // namespace

TEST(ToolRecords, DefaultsRoundTripsAndChannels)
{
    Bench<float, 0> bench;
    qvxcTubeParams triode;
    // The tube tool's default record embeds a whole set of tube parameters at offset 4. They are
    // loaded from the tube table instead of being spelled out, so the golden bytes follow the
    // table.
    qvxcTubeTypes::loadTubeType(1, &triode);
    struct Row {
        const char* kind;
        size_t size;
        Image golden;
        int32_t channels;
    };
    // Bytes not written here are expected to be zero. The integer at offset 16 of the tone stack's
    // record is its model, 1 by default.
    Row rows[] = {
        {"utl_fanalyzer", 80, Image(80).putFloat(0, 6).putFloat(4, 0).putInt(8, 0).putInt(12, 2006), 2},
        {"utl_tube", 252, Image(252).putFloat(0, 0).putRecord(4, triode).putFloat(184, -16), 2},
        {"utl_levels", 68, Image(68).putFloat(0, 0), 2},
        {"utl_stereo_levels", 72, Image(72).putFloat(0, 0).putFloat(4, 0), 2},
        {"utl_tonestack", 212,
         Image(212).putFloat(0, 5).putFloat(4, 5).putFloat(8, 5).putFloat(12, 5).putInt(16, 1), 1},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.kind);
        auto m = bench.create(r.kind);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->getStateSize(), int32_t(r.size));
        EXPECT_EQ(m->getCategory(), 6);
        EXPECT_EQ(m->getDefaultProcessChannels(), r.channels);
        EXPECT_EQ(firstDifference(bench.record(*m), r.golden.bytes), -1);
        Image other(r.size);
        // The arbitrary bytes make floats far outside the controls' ranges, yet they must come
        // back bit for bit. Loading therefore corrects nothing, and a module has to deal with bad
        // stored values when it uses them.
        for (size_t k = 0; k < r.size; ++k)
            other.bytes[k] = uint8_t(k * 13 + 7);
        EXPECT_EQ(bench.load(*m, other.bytes), 1);
        EXPECT_EQ(bench.record(*m), other.bytes);
        // One byte too many is refused: these records load at their exact size.
        other.bytes.push_back(0);
        EXPECT_EQ(bench.load(*m, other.bytes), 0);
    }
}

TYPED_TEST(Tools, AnalyserTapHandsOutItsRingOldestFirstThenNewestBack)
{
    auto m = this->prepared("utl_fanalyzer");
    std::vector<double> x(4096), y;
    // Each sample carries its own index, so a value read back tells its position. Whole numbers up
    // to 4095 are exact in float as well.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = double(i);
    std::vector<double> silence(4096, 0.0);
    // The audio passes bit-exact, in stereo as in mono.
    y = x;
    this->bench.renderStereo(*m, y, silence, 256);
    EXPECT_EQ(y, x);
    float v[4] = {-1, -1, -1, -1};
    // The first slot is the oldest sample, index 0. From there slot k holds 4096 - k, so slot 1 is
    // 4095, the newest, and slot 3 is 4093.
    EXPECT_TRUE(m->getParameterArrayLocked(utl_fanalyzerIds::kRing[0], v, 4));
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 4095.0f);
    EXPECT_EQ(v[2], 4094.0f);
    EXPECT_EQ(v[3], 4093.0f);
    // More than the ring holds: the ring, then the grown scratch's zeros.
    std::vector<float> big(5000, -1.0f);
    EXPECT_TRUE(m->getParameterArrayLocked(utl_fanalyzerIds::kRing[0], big.data(), 5000));
    // By the same count slot 4095 is sample 1, the last one taken from the ring; the zeros start
    // right behind it.
    EXPECT_EQ(big[4095], 1.0f);
    EXPECT_EQ(big[4096], 0.0f);
    EXPECT_EQ(big[4999], 0.0f);
    // Channel 1 held silence; unknown requests and absurd counts answer 0.
    EXPECT_TRUE(m->getParameterArrayLocked(utl_fanalyzerIds::kRing[1], v, 4));
    EXPECT_EQ(v[1], 0.0f);
    // The buffer has room for four values, so the refusal has to come before any write. The -1
    // shows that nothing was touched.
    for (int32_t count : {0, -5, 65537}) {
        v[0] = -1;
        EXPECT_FALSE(m->getParameterArrayLocked(utl_fanalyzerIds::kRing[0], v, count)) << count;
        EXPECT_EQ(v[0], -1.0f);
    }
    EXPECT_FALSE(m->getParameterArrayLocked(utl_fanalyzerIds::kSlow, v, 4));

    // Display settings are stored, not interpreted.
    EXPECT_TRUE(this->bench.setFloat(*m, utl_fanalyzerIds::kAlinearity, 10.0f));
    EXPECT_TRUE(this->bench.setBool(*m, utl_fanalyzerIds::kSlow, false));
    Image rec(80);
    rec.bytes = this->bench.record(*m);
    EXPECT_EQ(rec.floatAt(0), 10.0f);
    // Switching the setting off stores a whole integer 0 at offset 12, where the default is 2006.
    EXPECT_EQ(rec.intAt(12), 0);
    EXPECT_FALSE(this->bench.getBool(*m, utl_fanalyzerIds::kSlow));
    // The NaN is accepted by the setter, but reading the setting gives 0.5.
    EXPECT_TRUE(this->bench.setFloat(*m, utl_fanalyzerIds::kDbOffset, kNaN));
    EXPECT_EQ(this->bench.getFloat(*m, utl_fanalyzerIds::kDbOffset), 0.5f);
}

TYPED_TEST(Tools, LevelMetersRiseAtOnceAndFallPerBlock)
{
    // Both kinds are driven with utl_levelsIds, so the stereo tool has to answer the same ids for
    // its first output level, its meters, the held maximum and the reset.
    for (const char* kind : {"utl_levels", "utl_stereo_levels"}) {
        SCOPED_TRACE(kind);
        auto m = this->prepared(kind);
        // Exact zeros: every reading is the silence level.
        this->bench.render(*m, std::vector<double>(64, 0.0), 64);
        for (int32_t id : {utl_levelsIds::kMeter1, utl_levelsIds::kMeter2, utl_levelsIds::kHeldMaximum})
            EXPECT_EQ(this->bench.getFloat(*m, id), qvxSilenceDb) << id;
        // A block of peak 0.8, then one of 0.4: 0.9 x 0.8 + 0.1 x 0.4 = 0.76.
        std::vector<double> loud(256, -0.8), half(256, 0.4);
        this->bench.render(*m, loud, 256);
        EXPECT_NEAR(this->bench.getFloat(*m, utl_levelsIds::kMeter1), 8.656 * std::log(0.8), 1e-4);
        this->bench.render(*m, half, 256);
        EXPECT_NEAR(this->bench.getFloat(*m, utl_levelsIds::kMeter1), 8.656 * std::log(0.76), 1e-4);
        // mono: copied
        EXPECT_NEAR(this->bench.getFloat(*m, utl_levelsIds::kMeter2), this->bench.getFloat(*m, utl_levelsIds::kMeter1),
                    0);
        // A meter at 1 then half a level: 0.95.
        this->bench.render(*m, std::vector<double>(64, 1.0), 64);
        this->bench.render(*m, std::vector<double>(64, 0.5), 64);
        EXPECT_NEAR(this->bench.getFloat(*m, utl_levelsIds::kMeter1), 8.656 * std::log(0.95), 1e-4);
        // Held maximum: the raw sample with its sign; only negative samples
        // after a reset leave it at 0.
        EXPECT_NEAR(this->bench.getFloat(*m, utl_levelsIds::kHeldMaximum), 0.0, 1e-6);
        // Writing the parameter is what resets, even with the value 0.
        EXPECT_TRUE(this->bench.setFloat(*m, utl_levelsIds::kResetHeldMaximum, 0.0f));
        this->bench.render(*m, loud, 256);
        EXPECT_EQ(this->bench.getFloat(*m, utl_levelsIds::kHeldMaximum), qvxSilenceDb);
        // Output level 6: output and meter follow, the held maximum does not.
        // The stored level survives a preparation, which clears the meters.
        this->bench.setFloat(*m, utl_levelsIds::kOutputLevel, 6.0f);
        this->bench.prepare(*m);
        const std::vector<double> y = this->bench.render(*m, half, 256);
        // 6 dB is a factor of exp(6 / 8.656) = 2.00, so 0.4 leaves as 0.8. Had the meter not been
        // cleared, it would fall from 0.95 to 0.9 x 0.95 + 0.1 x 0.8 = 0.935 instead of reading
        // 0.8.
        EXPECT_NEAR(y[0], 0.4 * std::exp(6 / 8.656), 1e-6);
        EXPECT_NEAR(this->bench.getFloat(*m, utl_levelsIds::kMeter1), 8.656 * std::log(0.4) + 6, 1e-3);
        // The held maximum is taken ahead of the output level: it reads -7.93 dB while the meter
        // reads -1.93 dB.
        EXPECT_NEAR(this->bench.getFloat(*m, utl_levelsIds::kHeldMaximum), 8.656 * std::log(0.4), 1e-3);
        // The lowest finite float as a level must give a gain of exactly 0, hence the exact
        // comparison.
        this->bench.setFloat(*m, utl_levelsIds::kOutputLevel, -3.4028235e38f);
        EXPECT_EQ(peak(this->bench.render(*m, half, 256)), 0.0);
    }
    // Stereo levels: a gain and a held maximum per channel.
    auto m = this->prepared("utl_stereo_levels");
    this->bench.setFloat(*m, utl_stereo_levelsIds::kOutputLevel2, 6.0f);
    std::vector<double> l(64, 0.25), r(64, 0.5);
    this->bench.renderStereo(*m, l, r, 64);
    // The first channel's level is 0 dB, a gain of exactly 1, so its samples must come through
    // unchanged while the second channel doubles to about 1.0.
    EXPECT_EQ(l[0], 0.25);
    EXPECT_NEAR(r[0], 0.5 * std::exp(6 / 8.656), 1e-6);
    // Both maxima are read ahead of the gains, about -12 dB and -6 dB, so the second channel's 6
    // dB does not appear.
    EXPECT_NEAR(this->bench.getFloat(*m, utl_stereo_levelsIds::kHeldMaximum1), 8.656 * std::log(0.25), 1e-4);
    EXPECT_NEAR(this->bench.getFloat(*m, utl_stereo_levelsIds::kHeldMaximum2), 8.656 * std::log(0.5), 1e-4);
    this->bench.setFloat(*m, utl_stereo_levelsIds::kResetHeldMaxima, 1.0f);
    EXPECT_EQ(this->bench.getFloat(*m, utl_stereo_levelsIds::kHeldMaximum1), qvxSilenceDb);
    EXPECT_EQ(this->bench.getFloat(*m, utl_stereo_levelsIds::kHeldMaximum2), qvxSilenceDb);
}

TYPED_TEST(Tools, TubeToolLevelsAndDcBlocker)
{
    using Tube = utl_tube<typename TestFixture::T, TestFixture::Q>;
    auto m = this->prepared("utl_tube");
    // A reference cast throws on a wrong type, so a mismatch fails here and not at a later field
    // access.
    auto& k = dynamic_cast<Tube&>(*m);
    EXPECT_NEAR(double(k.m_outputGain), std::exp(-16 / 8.656), 1e-6);
    // The plain number backs up the formula above: -16 dB is 0.1575.
    EXPECT_NEAR(double(k.m_outputGain), 0.1575, 1e-4);
    EXPECT_NEAR(double(k.m_inputGain), 1.0, 1e-7);
    // The blocker's pole: exp(-6.283 x 25 / fs).
    const double fs = this->bench.internalRate();
    // At an internal rate of 48000 this is exp(-0.00327) = 0.9967. The closer the pole lies to 1,
    // the slower a constant dies away.
    EXPECT_NEAR(double(k.m_dcBlocker.m_foA1), std::exp(-6.283 * 25 / fs), 1e-6);
    // A constant input dies away behind the stage.
    const std::vector<double> y = this->bench.render(*m, std::vector<double>(size_t(fs), 0.3), 256);
    EXPECT_GT(peak(y), 1e-3);
    EXPECT_LT(peak(y, y.size() - 100), 1e-3 * peak(y));
    // Stereo: the same stage, each channel with its own state.
    auto s = this->prepared("utl_tube");
    std::vector<double> a = pluck(4000, fs, 0.5), b = a;
    // Equal inputs have to give equal outputs; with state shared between the channels the second
    // would see what the first left behind.
    this->bench.renderStereo(*s, a, b, 256);
    EXPECT_EQ(a, b);
    this->bench.setFloat(*s, utl_tubeIds::kOutputLevel, -3.4028235e38f);
    EXPECT_EQ(peak(this->bench.render(*s, pluck(4000, fs, 0.5), 256)), 0.0);

    RecordingBoard board;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    ASSERT_EQ(board.m_entries.size(), 1u);
    EXPECT_EQ(board.m_entries[0].label, "Single tube stage");
}

TYPED_TEST(Tools, ToneStackControlsActAtOnceTheModelAtPrepare)
{
    using Stack = utl_tonestack<typename TestFixture::T, TestFixture::Q>;
    // A generic lambda, so that it takes whatever owning pointer the bench returns; the reference
    // cast throws if the type is wrong.
    auto stack = [](auto& module) -> Stack& { return dynamic_cast<Stack&>(*module); };
    const std::vector<double> x = pluck(4000, this->bench.internalRate(), 0.5);
    auto m = this->prepared("utl_tonestack");
    EXPECT_EQ(stack(m).m_stack.params.modelId, 1);
    const std::vector<double> before = this->bench.render(*m, x, 256);
    auto again = this->prepared("utl_tonestack");
    // The bass knob has to change the sound without a preparation, while the model id in the stack
    // stays as it was.
    this->bench.setFloat(*again, utl_tonestackIds::kBass, 9.0f);  // no prepare
    EXPECT_NE(this->bench.render(*again, x, 256), before);
    EXPECT_EQ(stack(again).m_stack.params.modelId, 1);

    // A model stored in the record waits for the next prepare.
    auto model = this->prepared("utl_tonestack");
    Image rec(212);
    rec.bytes = this->bench.record(*model);
    // Offset 16 holds the model. After the load the record already says 2 but the running stack
    // still says 1, so the two may differ until the next preparation.
    rec.putInt(16, 2);
    this->bench.load(*model, rec.bytes);
    EXPECT_EQ(stack(model).m_stack.params.modelId, 1);
    this->bench.prepare(*model);
    EXPECT_EQ(stack(model).m_stack.params.modelId, 2);
    EXPECT_EQ(this->bench.record(*model), rec.bytes);

    // NaN reaches the stack as 0.5 and stays NaN in the record.
    this->bench.setFloat(*m, utl_tonestackIds::kMid, kNaN);
    EXPECT_EQ(stack(m).m_stack.params.mid, 0.5f);
    EXPECT_EQ(this->bench.getFloat(*m, utl_tonestackIds::kMid), 0.5f);
    Image after(212);
    after.bytes = this->bench.record(*m);
    // Offset 4 is the mid knob. It is tested with isnan because a NaN never equals itself.
    EXPECT_TRUE(std::isnan(after.floatAt(4)));

    std::vector<double> a = x, b = x;
    auto st = this->prepared("utl_tonestack");
    this->bench.renderStereo(*st, a, b, 256);
    EXPECT_EQ(a, b);
    RecordingBoard board;
    EXPECT_EQ(st->fillTweakDialog(&board), 1);
    ASSERT_EQ(board.m_entries.size(), 1u);
    EXPECT_EQ(board.m_entries[0].label, "Tonestack");
}

TYPED_TEST(Tools, BlocksAndBadInput)
{
    const std::vector<double> x = pluck(9000, 48000, 0.8);
    // The tools' float settings, each kind's and the others'.
    const int32_t settings[] = {utl_tonestackIds::kBass,       utl_tonestackIds::kMid,
                                utl_tonestackIds::kTreble,     utl_tubeIds::kOutputLevel,
                                utl_fanalyzerIds::kAlinearity, utl_fanalyzerIds::kDbOffset,
                                utl_tubeIds::kInputLevel,      utl_stereo_levelsIds::kOutputLevel2};
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        // The lambda supplies a newly prepared module, so a run does not inherit the state of
        // another block size.
        qvxPowerAmpBench::sameOutputForEveryBlockSize(this->bench, [&] { return this->prepared(kind); }, x);
        for (int32_t id : settings) {
            for (float v : {kNaN, kInf, -1e30f, 1e30f}) {
                auto bad = this->prepared(kind);
                this->bench.setFloat(*bad, id, v);
                EXPECT_TRUE(allFinite(this->bench.render(*bad, x, 256))) << id << " " << v;
                // The bad value is still stored, so a preparation derives the module's settings
                // from it again; the second render covers that path.
                this->bench.prepare(*bad);
                EXPECT_TRUE(allFinite(this->bench.render(*bad, x, 256))) << id << " " << v;
            }
        }
        auto nan = this->prepared(kind);
        // NaN audio can lodge in a filter's or a meter's state. Nothing is asked of this output;
        // the demand is that a preparation clears the state so that the next signal comes out
        // finite.
        this->bench.render(*nan, std::vector<double>(512, std::numeric_limits<double>::quiet_NaN()), 256);
        this->bench.prepare(*nan);
        EXPECT_TRUE(allFinite(this->bench.render(*nan, x, 256)));
    }
}

TEST(ToolEngines, AgreeAtOneRate)
{
    Bench<float, 0> floats;
    // The double engine with Q = 1 runs at four times the rate it is given, so 48000 and 12000
    // both mean 48000 inside and the outputs can be compared sample by sample.
    floats.setRate(48000);
    Bench<double, 1> doubles;
    doubles.setRate(12000);
    const std::vector<double> x = pluck(9600, 48000, 0.5);
    for (const char* kind : kKinds) {
        auto f = floats.create(kind);
        floats.prepare(*f);
        auto d = doubles.create(kind);
        doubles.prepare(*d);
        const std::vector<double> yf = floats.render(*f, x, 256), yd = doubles.render(*d, x, 256);
        double err = 0, ref = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            err += (yf[i] - yd[i]) * (yf[i] - yd[i]);
            ref += yd[i] * yd[i];
        }
        // A silent module would pass the comparison without proving anything, and would also
        // divide by zero below.
        EXPECT_GT(ref, 0.0) << kind;
        // The limit is on the RMS error relative to the double engine's output, one part in a
        // thousand or -60 dB.
        EXPECT_LT(std::sqrt(err / ref), 1e-3) << kind;
    }
}
