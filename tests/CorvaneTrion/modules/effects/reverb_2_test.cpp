// The modulated reverb: its record, the values its defaults derive, the
// dry/wet ends, the pre-delay against the first echo, the sweep rebuilt at a
// new rate, setters before a prepare and absurd settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/effects/reverb_2.h"
#include "tests/CorvaneTrion/modules/effects/effectTestSupport.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using namespace reverb_2Ids;
using qvxPowerAmpBench::pluck;
using effectTestSupport::putFilter;

namespace {

// Built like a harness around one module per test: Engines supplies the sample type and Q, and
// reverb() gives the tests the concrete type, whose lines, taps and gains they compare with values
// worked out by hand.
template <typename E>
class Reverb2 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Module = reverb_2<T, Q>;
    Bench<T, Q> bench;
    // Created through the bench, which therefore has to be declared before it.
    typename Bench<T, Q>::Owned module = bench.create("reverb_2");

    Module& reverb() { return *dynamic_cast<Module*>(module.get()); }
    void prepareAt(float internalRate)
    {
        // The expected line lengths are counted at the module's internal rate, four times the
        // bench's when Q isn't 0; 48000 inside then means 12000 at the bench.
        bench.setRate(Q == 0 ? internalRate : internalRate / 4);
        bench.prepare(*module);
    }
    // How many samples a tap holds a value.
    static int delayOf(const qvxcAllpass<T, Q>& tap)
    {
        // The size is added so that a wrapped write position gives no negative result: write 0 and
        // read 884 in a tap of 2000 is a delay of 1116. Equal positions stand for the full size.
        const int d = (tap.m_inWritePos - tap.m_inReadPos + tap.m_size) % tap.m_size;
        return d == 0 ? tap.m_size : d;
    }
};
TYPED_TEST_SUITE(Reverb2, Engines);

Image defaults()
{
    // The words at 0, 4 and 8 are the reverb length in ms, the amount in percent and the pre-delay
    // in ms. Three filters of 36 bytes follow at 12, 48 and 84, then depth at 120 and damping at
    // 124. The 32 bytes from 128 on hold no setting.
    Image image(160);
    image.putFloat(0, 600).putFloat(4, 5).putFloat(8, 70);
    putFilter(image, 12, 170, 7, 0.7f, 2);
    putFilter(image, 48, 350, 3, 0.5f, 1);
    putFilter(image, 84, 1500, 6, 0.5f, 1);
    image.putFloat(120, 2).putFloat(124, 5);
    return image;
}

}  // namespace

TYPED_TEST(Reverb2, RecordDefaultsRoundTripAndReset)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 160);
    EXPECT_EQ(this->module->getCategory(), 1);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), defaults().bytes), -1);

    Image program(160);
    // Filling by offset gives the reserved bytes contents too, so a module that cleared them would
    // be caught. Byte 40 is 283 cut to 8 bits, 27.
    for (size_t at = 0; at < 160; ++at)
        program.bytes[at] = uint8_t(at * 7 + 3);
    program.putFloat(0, 1200).putFloat(4, 30).putFloat(8, 12).putFloat(120, 6).putFloat(124, 1);
    // The filters start at 12, 48 and 84 and get 400, 800 and 1200 Hz, so that swapping two of
    // them would show.
    for (int k = 0; k < 3; ++k)
        putFilter(program, 12 + 36 * size_t(k), 400.0f * float(k + 1), 2, 0.7f, 1);
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->prepareAt(48000);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);
    // The tolerance of 0 asks for the exact value stored at offset 120.
    EXPECT_NEAR(double(this->bench.getFloat(*this->module, kDepth)), 6.0, 0);

    // the defaults leave the filters' own words and the reserved bytes alone
    this->module->resetPreset();
    Image expected = defaults();
    effectTestSupport::keepFilterWords(expected, program, {12, 48, 84});
    std::copy(program.bytes.begin() + 128, program.bytes.end(), expected.bytes.begin() + 128);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), expected.bytes), -1);

    // a longer record than the module's is cut at its size
    std::vector<uint8_t> longer = program.bytes;
    longer.resize(400, 0xAB);
    // The reset above left the defaults in place, so the program can only come back through this
    // call.
    ASSERT_EQ(this->reverb().OnSetPreset(longer.data(), int32_t(longer.size())), 1);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);

    // Loading into the double engine and reading back must not disturb the bytes, whichever engine
    // the program came from.
    Bench<double, 1> doubles;
    auto d = doubles.create("reverb_2");
    ASSERT_EQ(doubles.load(*d, program.bytes), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), program.bytes);
}

TYPED_TEST(Reverb2, DefaultsDeriveTheirGainsLinesAndTaps)
{
    this->prepareAt(44100);
    auto& m = this->reverb();
    // The amount is a percentage: 5 gives 0.05 wet, and dry is what remains to 1.
    EXPECT_NEAR(double(m.m_wet), 0.05, 1e-7);
    EXPECT_NEAR(double(m.m_dry), 0.95, 1e-7);
    // 70 ms at 44.1 samples per ms is 3087.
    EXPECT_EQ(m.m_preDelay[0].m_length, 3087);
    EXPECT_EQ(m.m_preDelay[1].m_length, 3087);
    // The corner falls by 950 Hz per step of the knob: 10000 - 950 * 5 = 5250.
    EXPECT_NEAR(double(m.m_damping.m_frequency), 5250, 0.01);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(double(m.m_channel[c].m_feedback), 0.7669, 5e-5);
        EXPECT_NEAR(double(m.m_channel[c].m_vibrato.m_depthFactor), 0.0375, 1e-6);
        // 25 ms would be 1102.5 samples; the fraction is dropped.
        EXPECT_EQ(m.m_channel[c].m_vibrato.m_length, 1102);
    }
    // The right channel's combs differ from the left's by 20 samples, longer and shorter in turn,
    // so the two channels don't echo alike.
    const int left[6] = {1116, 1188, 1277, 1356, 1422, 1491}, right[6] = {1136, 1168, 1297, 1336, 1442, 1471};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(this->delayOf(*m.m_channel[0].m_pComb[i]), left[i]);
        EXPECT_EQ(this->delayOf(*m.m_channel[1].m_pComb[i]), right[i]);
    }
    EXPECT_EQ(this->delayOf(*m.m_channel[1].m_pAllpass[2]), 361);

    // damping runs 10 kHz to 500 Hz; NaN acts as 0.5
    struct Case {
        float v;
        double hz;
    };
    // 10000 - 950 * 0.5 gives the 9525 Hz expected for NaN.
    for (const Case& c : {Case{0, 10000}, Case{10, 500}, Case{std::numeric_limits<float>::quiet_NaN(), 9525}}) {
        this->bench.setFloat(*this->module, kDamping, c.v);
        EXPECT_NEAR(double(m.m_damping.m_frequency), c.hz, 0.01) << c.v;
    }
}

// With the sweep at depth 0 the reverb's first sound is the shortest comb's
// echo behind the pre-delay; amount 0 is the input itself.
TYPED_TEST(Reverb2, AmountSetsDryAndWetAndThePreDelayLeadsTheFirstEcho)
{
    this->prepareAt(44100);
    const std::vector<double> x = pluck(6000, 44100, 0.5);
    this->bench.setFloat(*this->module, kReverbAmount, 0);
    // The comparison is exact, with the input first rounded to the engine's sample type: at amount
    // 0 not even a trace of the running reverb may leak in.
    EXPECT_EQ(this->bench.render(*this->module, x, 256), [&] {
        std::vector<double> f = x;
        for (double& v : f)
            v = double(typename TestFixture::T(v));
        return f;
    }());

    // The first module's lines still hold the pluck, which would sound before the impulse's echo;
    // this one starts silent.
    auto fresh = this->bench.create("reverb_2");
    this->bench.prepare(*fresh);
    // All wet, so the impulse itself doesn't come through at sample 0.
    this->bench.setFloat(*fresh, kReverbAmount, 100);
    this->bench.setFloat(*fresh, kDepth, 0);
    this->bench.setFloat(*fresh, kPreDelay, 10);
    std::vector<double> impulse(4000, 0.0);
    impulse[0] = 1;
    const std::vector<double> y = this->bench.render(*fresh, impulse, 256);
    // 10 ms of pre-delay is 441 samples and the shortest comb adds 1116, so the first 1557 samples
    // must be exactly zero.
    for (size_t n = 0; n < 441 + 1116; ++n)
        ASSERT_EQ(y[n], 0.0) << n;
    double later = 0;
    // The sum runs over 40 samples from the earliest possible echo, since the filters on the way
    // may spread it out and change its sign.
    for (size_t n = 441 + 1116; n < 441 + 1116 + 40; ++n)
        later += std::fabs(y[n]);
    EXPECT_GT(later, 1e-4);
}

// The sweep's line is 25 ms at the rate it was built for: a prepare at a new
// rate builds it again, so the 1.2 Hz sweep keeps its time.
TYPED_TEST(Reverb2, APrepareAtANewRateRebuildsTheSweep)
{
    // The first prepare leaves a line of 1102 samples, which the second has to replace and not
    // keep.
    this->prepareAt(44100);
    this->prepareAt(48000);
    for (auto& c : this->reverb().m_channel) {
        EXPECT_EQ(c.m_vibrato.m_length, 1200);
        // One sweep is 256 steps of phase. At 0.0064 a sample it takes 40000 samples, which is
        // 1/1.2 s at 48 kHz; the increment for 44100 would run too fast here.
        EXPECT_NEAR(double(c.m_vibrato.m_increment), 256 * 1.2 / 48000, 1e-9);
    }
    // The pre-delay follows the rate as well: 70 ms is now 3360 samples.
    EXPECT_EQ(this->reverb().m_preDelay[0].m_length, 3360);
}

TYPED_TEST(Reverb2, SettersBeforeThePrepareStoreAndUnknownIdsAreRefused)
{
    auto& m = this->reverb();
    EXPECT_TRUE(this->bench.setFloat(*this->module, kReverbLength, 1200));
    EXPECT_TRUE(this->bench.setFloat(*this->module, kPreDelay, 20));
    EXPECT_TRUE(this->bench.setFloat(*this->module, kDepth, 10));
    // No line exists yet, so the setter could only store its value.
    EXPECT_EQ(m.m_preDelay[0].m_length, 0);
    EXPECT_FALSE(m.m_channel[0].m_vibrato.m_configured);
    std::vector<double> x = pluck(1000, 44100, 0.5);
    EXPECT_TRUE(allFinite(this->bench.render(*this->module, x, 256)));
    this->prepareAt(44100);
    // 20 ms is 882 samples, taken from the record by the prepare.
    EXPECT_EQ(m.m_preDelay[0].m_length, 882);
    EXPECT_NEAR(double(m.m_channel[1].m_feedback), 0.8667, 5e-5);
    // Depth 10 gives five times the factor of the default depth 2, 0.0375.
    EXPECT_NEAR(double(m.m_channel[1].m_vibrato.m_depthFactor), 0.1875, 1e-6);
    // Unpreparing returns the module to the state where setters only store: the line is gone, and
    // the 30 ms set meanwhile appears as 1323 samples after the next prepare.
    this->module->unprepare();
    EXPECT_TRUE(this->bench.setFloat(*this->module, kPreDelay, 30));
    EXPECT_EQ(m.m_preDelay[0].m_length, 0);
    this->prepareAt(44100);
    EXPECT_EQ(m.m_preDelay[0].m_length, 1323);

    for (int32_t id : {0, kReverbLength - 1, kPreDelay + 1, 999}) {
        bool answered = true;
        // Ids just outside the module's range must be refused by the setter, and the getter must
        // clear a flag that went in as true.
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }
}

TYPED_TEST(Reverb2, BlocksAgreeAndAbsurdSettingsStayFinite)
{
    this->prepareAt(48000);
    this->bench.setFloat(*this->module, kReverbAmount, 60);
    const std::vector<double> x = pluck(9000, 48000, 0.6);
    std::vector<double> first;
    for (int32_t block : {1, 7, 256, 4096}) {
        // Echoes of an earlier render would carry over, so each block size starts from a new
        // module.
        auto fresh = this->bench.create("reverb_2");
        this->bench.prepare(*fresh);
        this->bench.setFloat(*fresh, kReverbAmount, 60);
        std::vector<double> y = this->bench.render(*fresh, x, block);
        if (first.empty())
            first = y;
        // Bit for bit, which the sweep only allows if its phase advances by samples and not by
        // blocks.
        EXPECT_EQ(y, first) << "block " << block;
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (auto [id, v] : {std::pair{kReverbLength, -1e30f}, {kReverbLength, 1e30f}, {kPreDelay, -1e30f},
                         {kPreDelay, 1e30f}, {kDepth, -1e30f}, {kDepth, inf}, {kReverbAmount, 1e30f},
                         {kDamping, -1e30f}, {kDamping, 1e30f}}) {
        // A new module for each pair keeps one absurd value from hiding or causing another's
        // failure.
        auto odd = this->bench.create("reverb_2");
        this->bench.prepare(*odd);
        this->bench.setFloat(*odd, id, v);
        // renderStereo works in place, so both copies of the input hold output when they are
        // checked.
        std::vector<double> l = x, r = x;
        this->bench.renderStereo(*odd, l, r, 256);
        EXPECT_TRUE(allFinite(l) && allFinite(r)) << id << " = " << v;
    }
}

// The engines compute the same reverb; only the rounding differs.
TEST(Reverb2Engines, FloatAndDoubleAgree)
{
    // All wet, because at the default 5 percent the dry signal would dominate the peak and hide
    // differences in the reverb.
    const auto [peak, err] = effectTestSupport::floatAgainstDouble(
        "reverb_2", [](auto& bench, auto& m) { bench.setFloat(m, kReverbAmount, 100); });
    // Without a lower bound on the peak, silence from both engines would look like agreement.
    EXPECT_GT(peak, 1e-3);
    EXPECT_LT(err, 5e-3 * peak);
}

TYPED_TEST(Reverb2, TweakDialogOffersTheThreeCharacterFilters)
{
    RecordingBoard board;
    EXPECT_EQ(this->module->fillTweakDialog(&board), 1);
    ASSERT_EQ(board.m_entries.size(), 6u);
    EXPECT_EQ(board.m_entries[0].label, "Allpass taps");
    EXPECT_EQ(board.m_entries[1].label, "Comb taps");
    EXPECT_EQ(board.m_entries[2].column, 2);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(board.m_entries[3 + k].label, "Character " + std::to_string(k + 1) + " control");
        // The dialog must be handed the filters inside the module's state, in record order.
        EXPECT_EQ(board.m_entries[3 + k].pData, &this->reverb().m_state.colour[k]);
        EXPECT_EQ(board.m_entries[3 + k].column, 3);
    }
}

// A stored pre-delay is taken into the "Delay" knob's 0 .. 100 ms when the
// line is built, from a loaded record as from the setter; the record keeps
// the word it holds. (A damaged 1e6 ms built a ten-second line.)
TYPED_TEST(Reverb2, AStoredPreDelayBuildsNoLineTheKnobCannotSet)
{
    struct Case {
        float ms;
        int32_t samples;   // at 44100 Hz
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 101 ms and a million both stop at 100 ms, 4410 samples, and a negative time at 0. NaN acts
    // as 0.5 ms: 22.05 samples, cut to 22.
    for (const Case& c : {Case{40, 1764}, Case{100, 4410}, Case{1e6f, 4410}, Case{101, 4410}, Case{-50, 0}, Case{nan, 22}}) {
        SCOPED_TRACE(c.ms);
        Image image = defaults();
        // Offset 8 is the pre-delay's word; writing it directly goes round the setter.
        image.putFloat(8, c.ms);
        ASSERT_EQ(this->bench.load(*this->module, image.bytes), 1);
        this->prepareAt(44100);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(this->reverb().m_preDelay[ch].m_length, c.samples);
        // Comparing bytes and not floats lets the NaN case pass, as NaN is unequal to itself.
        EXPECT_EQ(firstDifference(this->bench.record(*this->module), image.bytes), -1);
        // Going through 0 first changes the line, so the length checked below must come from the
        // setter and can't be left over from the prepare.
        this->bench.setFloat(*this->module, kPreDelay, 0);
        this->bench.setFloat(*this->module, kPreDelay, c.ms);
        EXPECT_EQ(this->reverb().m_preDelay[0].m_length, c.samples);
    }
}
