// The delay modules (four and two delayed taps): their records, parameters and
// tap tempo on a clock of the test's, and a click through the tap chain
// against the taps' cookbook filters built here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/modulation/delay2.h"
#include "tests/CorvaneTrion/modules/modulation/modulationTestSupport.h"

using namespace qvxModuleHarness;
using namespace modulationTest;
using namespace delayIds;

namespace {

// At this rate the default 300 ms delay is a whole 13230 samples, so the expected click needs no
// interpolation between samples.
constexpr double kRate = 44100;

// The delay's defaults for tap slots 0..last.
Image defaultsUpTo(Image image, int last)
{
    // Five low-pass slots of 36 bytes run from 28 to 208 and five high-pass slots from 208 to 388,
    // where the depth and then the mix follow. These four words stand outside the tap rule.
    image.putFloat(20, 3.0f).putFloat(24, 300.0f).putFloat(388, 1.5f).putFloat(392, 25.0f);
    for (int t = 0; t <= last; ++t) {
        // Tap t has gain 4^-t, a low pass that halves in frequency per tap and a high pass that
        // rises by half. Slot 2, for example, holds 0.0625, 4000 Hz and 90 Hz.
        image.putFloat(size_t(4 * t), std::pow(4.0f, -float(t)));
        const size_t f1 = 28 + 36 * size_t(t), f2 = 208 + 36 * size_t(t);
        image.putFloat(f1, 16000.0f / float(1 << t)).putFloat(f1 + 8, 0.7f).putInt(f1 + 16, 4);
        image.putFloat(f2, 40.0f * std::pow(1.5f, float(t))).putFloat(f2 + 8, 0.7f).putInt(f2 + 16, 5);
    }
    return image;
}

// Second-order high pass with every coefficient already divided by a0. The three b terms sum to
// zero, so a constant input settles to nothing.
Biquad highPass(double rate, double hz, double q)
{
    const double w = 2 * M_PI * hz / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0 = (1 + c) / 2 / a0;
    f.b1 = -(1 + c) / a0;
    f.b2 = f.b0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

// x through the biquads in order.
std::vector<double> through(std::vector<double> x, std::initializer_list<Biquad> filters)
{
    // Each biquad is taken by value and run over the whole signal before the next one starts, so
    // its memory carries from sample to sample but never back to the caller's filter.
    for (Biquad f : filters)
        for (double& v : x)
            v = f(v);
    return x;
}

// What a click gives at mix 100 and depth 0, the defaults otherwise: each tap
// k (of `taps` delayed taps) k x 13230 samples late at 4^-k through its low
// pass at 16000 / 2^k and high pass at 40 x 1.5^k Hz; the delayed taps also
// through the wobble's two anti-alias low passes (its delay is 0 at depth 0).
// The last tap is scaled by the feedback 0.3 and returns one sample later as
// the next direct tap.
std::vector<double> expectedClick(int taps, size_t n)
{
    const size_t spacing = 13230;
    std::vector<double> out(n, 0.0);
    // Adds a scaled copy of x starting at sample `at`, cut off at n so that late taps cannot write
    // past the end.
    auto add = [&](const std::vector<double>& x, size_t at, double scale) {
        for (size_t k = 0; at + k < n; ++k)
            out[at + k] += scale * x[k];
    };
    // Both anti-alias passes sit at 0.375 of the rate, 16537.5 Hz here. The direct tap skips them
    // because it takes the click itself.
    const Biquad aa = Biquad::lowPass(kRate, 0.375 * kRate, 0.7);
    const std::vector<double> wobbled = through(click(n), {aa, aa});
    auto tap = [&](int t, const std::vector<double>& x) {
        return through(x, {Biquad::lowPass(kRate, 16000.0 / (1 << t), 0.7),
                           highPass(kRate, 40.0 * std::pow(1.5, t), 0.7)});
    };
    add(tap(0, click(n)), 0, 1.0);
    for (int t = 1; t < taps; ++t)
        add(tap(t, wobbled), spacing * size_t(t), std::pow(0.25, t));
    // The default feedback of 3 is a gain of 0.3. With four taps the last one arrives at sample
    // 52920 at 0.3 / 256, about 0.0012.
    add(tap(taps, wobbled), spacing * size_t(taps), 0.3 * std::pow(0.25, taps));
    // The returning click is scaled by the feedback alone, without the last tap's 4^-k gain or
    // filters, and then passes the direct tap's filters. Its own delayed taps would start another
    // 13230 samples on, so the sum holds only while n ends before that.
    add(tap(0, wobbled), spacing * size_t(taps) + 1, 0.3);
    return out;
}

// Time in milliseconds for the tap-tempo test. It is global because the clock is handed over as a
// plain function pointer, which can carry no state.
int64_t g_now = 0;
int64_t testClock() { return g_now; }

template <typename E>
class DelayModuleTest : public ::testing::Test {
public:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    Bench<T, Q> bench;

    // The rate is set on the bench before the module is created. Callers still have to prepare the
    // module before they render.
    typename Bench<T, Q>::Owned make(const char* kind, double rate = kRate)
    {
        setInternalRate(bench, rate);
        auto m = bench.create(kind);
        EXPECT_TRUE(m);
        return m;
    }
    // Gives the tests access to the module's own fields. The cast is to a reference, so a module
    // of another type throws instead of yielding null.
    static delay<T, Q>& kind(qvxcModuleCore<T, Q>& m) { return dynamic_cast<delay<T, Q>&>(m); }
};
TYPED_TEST_SUITE(DelayModuleTest, Engines);

TEST(DelayRecord, DefaultsFollowTheTapRuleAndBothKindsStartAlike)
{
    Bench<float, 0> bench;
    auto four = bench.create("delay");
    auto two = bench.create("delay2");
    ASSERT_TRUE(four && two);
    EXPECT_EQ(four->getStateSize(), 460);
    EXPECT_EQ(two->getStateSize(), 460);
    EXPECT_EQ(four->getCategory(), 5);
    EXPECT_EQ(four->getDefaultProcessChannels(), 1);
    const Image golden = defaultsUpTo(Image(460), 4);
    EXPECT_EQ(firstDifference(bench.record(*four), golden.bytes), -1);
    EXPECT_EQ(firstDifference(bench.record(*two), golden.bytes), -1);

    // Every byte a delay2 is given comes back, its unused tap slots too.
    std::vector<uint8_t> stored(460);
    // Seven is odd, so any 256 neighbouring bytes all differ and a byte stored in the wrong place
    // nearby shows up as a difference.
    for (size_t k = 0; k < stored.size(); ++k)
        stored[k] = uint8_t(k * 7 + 1);
    ASSERT_EQ(bench.load(*two, stored), 1);
    EXPECT_EQ(firstDifference(bench.record(*two), stored), -1);

    RecordingBoard board4, board2;
    four->fillTweakDialog(&board4);
    two->fillTweakDialog(&board2);
    // The entry counts fit two filters for the direct tap and for each delayed tap except the
    // last: 2 x 4 for delay and 2 x 2 for delay2. Index 3 is therefore tap 1's second filter.
    EXPECT_EQ(board4.m_entries.size(), 8u);
    EXPECT_EQ(board4.columns(), 4);
    ASSERT_EQ(board2.m_entries.size(), 4u);
    EXPECT_EQ(board2.m_entries[3].label, "Tap 1 filter (2nd)");
}

TYPED_TEST(DelayModuleTest, ParametersStoreWhatTheyAreSentAndTapIdsFollowTheTapCount)
{
    using T = typename TypeParam::Sample;
    auto m = this->make("delay");
    auto& d = this->kind(*m);
    // The stored word and the value read back are listed apart because they can differ: tap levels
    // are stored as a tenth of what is sent, and a NaN is stored as it came but reads as 0.5.
    struct Case {
        int32_t id;
        float sent, stored, readBack;
        size_t offset;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN feedback has to stay last, since the gain check after the loop expects the 0.5 that
    // stands in for it.
    const Case cases[] = {{kMix, 40.0f, 40.0f, 40.0f, 392},      {kFeedback, 7.0f, 7.0f, 7.0f, 20},
                          {kDepth, 4.0f, 4.0f, 4.0f, 388},        {kDelay, 450.0f, 450.0f, 450.0f, 24},
                          {kDirectTap, 5.0f, 0.5f, 5.0f, 0},      {kTap3, 2.0f, 0.2f, 2.0f, 12},
                          {kFeedback, nan, nan, 0.5f, 20}};
    for (const Case& c : cases) {
        ASSERT_TRUE(this->bench.setFloat(*m, c.id, c.sent)) << c.id;
        EXPECT_FLOAT_EQ(this->bench.getFloat(*m, c.id), c.readBack) << c.id;
        const std::vector<uint8_t> r = this->bench.record(*m);
        // Compared as bytes because a NaN never equals itself, so a float comparison would fail on
        // the last case.
        EXPECT_EQ(std::memcmp(r.data() + c.offset, &c.stored, 4), 0) << "id " << c.id;
    }
    // The product is formed in the engine's own sample type, as 0.1f is not exactly a tenth and
    // the comparison is exact.
    EXPECT_EQ(d.m_feedbackGain, T(0.5f) * T(0.1f));
    this->bench.setFloat(*m, kFeedback, 1e30f);
    EXPECT_EQ(d.m_feedbackGain, T(10) * T(0.1f)) << "held to the control's range";
    this->bench.setFloat(*m, kFeedback, 0.5f);
    // The mix is still the 40 sent by the first case.
    EXPECT_EQ(d.m_wetGain, T(40) * T(0.01f));

    auto m2 = this->make("delay2");
    for (int32_t id : {kTap2, kTap3}) {
        const std::vector<uint8_t> before = this->bench.record(*m2);
        EXPECT_FALSE(this->bench.setFloat(*m2, id, 3.0f)) << id;
        // Starts true so that only the call itself can turn it false.
        bool answered = true;
        this->bench.getFloat(*m2, id, &answered);
        EXPECT_FALSE(answered) << id;
        EXPECT_EQ(this->bench.record(*m2), before);
    }
    EXPECT_TRUE(this->bench.setFloat(*m2, kTap1, 3.0f));
    EXPECT_FALSE(this->bench.setFloat(*m, kTap3 + 1, 1.0f));   // no fourth tap
    EXPECT_FALSE(this->bench.setFloat(*m, kFeedback + 1, 1.0f));

    // The depth knob gives half a prepare's wobble for the same value.
    this->bench.prepare(*m);
    // The depth is already 4 from the cases above, so this prepare and the knob below scale the
    // same value and differ only in the route taken.
    const T prepared = d.m_modulation[0].m_depthScaled;
    this->bench.setFloat(*m, kDepth, 4.0f);
    EXPECT_NEAR(double(d.m_modulation[0].m_depthScaled), 0.5 * double(prepared), 1e-6);
}

TYPED_TEST(DelayModuleTest, AClickReturnsAtEveryTapThroughItsFilters)
{
    for (auto [kind, taps] : {std::pair{"delay", 4}, std::pair{"delay2", 2}}) {
        auto m = this->make(kind);
        this->bench.setFloat(*m, kMix, 100.0f);
        this->bench.setFloat(*m, kDepth, 0.0f);
        this->bench.prepare(*m);
        // The extra 4000 samples let the last tap and the returning click ring out, yet end well
        // before that click's next tap, which expectedClick leaves out.
        const size_t n = 13230 * size_t(taps) + 4000;
        const std::vector<double> out = this->bench.render(*m, click(n), 256);
        const std::vector<double> expected = expectedClick(taps, n);
        double worst = 0;
        size_t at = 0;
        for (size_t k = 0; k < n; ++k)
            if (std::fabs(out[k] - expected[k]) > worst) {
                worst = std::fabs(out[k] - expected[k]);
                at = k;
            }
        // the filters design with the system's 6.283 for 2 pi
        EXPECT_LT(worst, 1e-4) << kind << " at " << at;
        // The first 100 samples of tap 1, whose gain is 0.25, must hold a clear peak, so agreement
        // on near silence is not enough.
        EXPECT_GT(peakAbs(std::vector<double>(out.begin() + 13230, out.begin() + 13330)), 0.1) << kind;
    }
}

TYPED_TEST(DelayModuleTest, MixZeroIsExactAndDelayTimesAreHeldInTheLine)
{
    auto m = this->make("delay");
    auto& d = this->kind(*m);
    this->bench.setFloat(*m, kMix, 0.0f);
    this->bench.prepare(*m);
    std::vector<double> in = sine(5000, 440, kRate);
    // Rounds the input to the engine's sample type first; otherwise the float engine could not
    // return it bit for bit.
    for (double& v : in)
        v = double(typename TypeParam::Sample(v));
    EXPECT_EQ(this->bench.render(*m, in, 256), in);

    // delay in samples: 0.01 ms one sample, 2000 ms the whole second; damaged
    // values stay inside the line.
    struct Case {
        float ms;
        int32_t samples;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // At 44.1 samples per millisecond, 0.01 ms is 0.441 samples and is raised to one. The
    // non-finite values act as 0.5 ms, which is 22.05 samples and gives 22.
    for (Case c : {Case{0.01f, 1}, Case{2000.0f, 44100}, Case{1e6f, 44100}, Case{-5.0f, 1}, Case{nan, 22},
                   Case{INFINITY, 22}}) {
        this->bench.setFloat(*m, kDelay, c.ms);
        const auto& line = d.m_lines[2];
        // The length is added before the remainder because the read position may lie ahead of the
        // write position, and C++ would then give a negative result. Equal positions mean a lag of
        // the whole line, not of zero.
        const int32_t lag = (line.m_writePos - line.m_readPos + line.m_length) % line.m_length;
        EXPECT_EQ(lag == 0 ? line.m_length : lag, c.samples) << c.ms;
    }
}

TYPED_TEST(DelayModuleTest, TapTempoAveragesTapsLessThanASecondApart)
{
    auto m = this->make("delay");
    auto& d = this->kind(*m);
    d.setClock(&testClock);
    this->bench.prepare(*m);
    struct Step {
        int64_t now;
        float delayAfter;
    };
    // The first tap after a prepare only marks its time; 400 ms against 300
    // set 350; 1200 ms is too long; a clock that stands or goes back is ignored.
    const Step steps[] = {{5000, 300.0f}, {5400, 350.0f}, {6600, 350.0f}, {6600, 350.0f},
                          {6000, 350.0f}, {6200, 275.0f}};
    for (const Step& s : steps) {
        g_now = s.now;
        EXPECT_TRUE(this->bench.setBool(*m, kTapTempo, true));
        EXPECT_FLOAT_EQ(this->bench.getFloat(*m, kDelay), s.delayAfter) << s.now;
    }
    bool flag = false;
    EXPECT_TRUE(this->bench.getBool(*m, kTapTempo, &flag) && flag);
    this->bench.prepare(*m);
    // Had the tap at 6200 been remembered, this 300 ms gap would have moved the delay to 287.5.
    g_now += 300;
    this->bench.setBool(*m, kTapTempo, true);
    EXPECT_FLOAT_EQ(this->bench.getFloat(*m, kDelay), 275.0f) << "a prepare forgets the last tap";
}

TYPED_TEST(DelayModuleTest, BlocksStereoDamagedValuesAndRecovery)
{
    for (const char* kind : {"delay", "delay2"}) {
        auto m = this->make(kind, 48000);
        // 20 ms is 960 samples at 48 kHz, so even four taps feed back after about 3840 samples and
        // the 12000-sample render goes round the loop several times at a gain of 0.8.
        this->bench.setFloat(*m, kDelay, 20.0f);
        this->bench.setFloat(*m, kFeedback, 8.0f);
        this->bench.prepare(*m);
        const std::vector<double> in = sine(12000, 196, 48000);
        const std::vector<double> whole = this->bench.render(*m, in, 4096);
        EXPECT_TRUE(allFinite(whole));
        for (int32_t block : {1, 7, 256}) {
            // Each run is prepared afresh so that no tail from the previous one remains. The match
            // is exact, so block size may not alter even the rounding.
            this->bench.prepare(*m);
            EXPECT_EQ(this->bench.render(*m, in, block), whole) << kind << " " << block;
        }
        std::vector<double> l = in, r = in;
        this->bench.renderStereo(*m, l, r, 256);
        EXPECT_TRUE(allFinite(l) && allFinite(r));

        for (int32_t id : {kMix, kFeedback, kDepth, kDelay, kDirectTap, kTap1})
            for (float bad : {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, 1e30f, -1e30f})
                this->bench.setFloat(*m, id, bad);
        // This output is not checked. It runs the damaged settings through the module before NaN
        // audio follows, so the reload and prepare below have something to recover from.
        this->bench.render(*m, in, 256);
        this->bench.render(*m, std::vector<double>(300, std::numeric_limits<double>::quiet_NaN()), 64);
        // The reloaded record is the default one except for a delay of 1e6 ms, so recovery is
        // tried together with a time far beyond the line.
        this->bench.load(*m, defaultsUpTo(Image(460), 4).putFloat(24, 1e6f).bytes);
        this->bench.prepare(*m);
        const std::vector<double> after = this->bench.render(*m, in, 256);
        EXPECT_TRUE(allFinite(after)) << kind;
        // Finite output alone would also be met by silence, so some signal has to come through.
        EXPECT_GT(peakAbs(after), 0.05);
    }
}

}  // namespace

TEST(DelayEngines, FloatAndDoubleAgree)
{
    Bench<float, 0> f;
    Bench<double, 1> d;
    setInternalRate(f, kRate);
    setInternalRate(d, kRate);
    auto a = f.create("delay");
    auto b = d.create("delay");
    // At 30 ms the taps are 1323 samples apart and the fourth feeds back after about 5292, so
    // 20000 samples cover three trips in which rounding differences can build up. The depth keeps
    // its default, so the wobble is compared as well.
    f.setFloat(*a, kDelay, 30.0f);
    d.setFloat(*b, kDelay, 30.0f);
    f.prepare(*a);
    d.prepare(*b);
    const std::vector<double> in = sine(20000, 330, kRate);
    const std::vector<double> x = f.render(*a, in, 256), y = d.render(*b, in, 256);
    double worst = 0;
    for (size_t k = 0; k < in.size(); ++k)
        worst = std::max(worst, std::fabs(x[k] - y[k]));
    EXPECT_LT(worst, 1e-3);
    EXPECT_GT(peakAbs(x), 0.1);
}
