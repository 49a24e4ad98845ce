// The stereo delay: its record, exact integer delays against the input, the
// line's cap, the ambiance's distance law, and setters before a prepare.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/effects/stereo_delay.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using namespace stereo_delayIds;
using qvxPowerAmpBench::pluck;

namespace {

// Every test below runs once for each engine type in Engines. The fixture gives each run a new
// bench and module, and leaves the module unprepared until the test calls prepareAt, because some
// checks need the state before that call.
template <typename E>
class StereoDelay : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Module = stereo_delay<T, Q>;
    // Must stay declared above the module: members initialise in order and the module comes from
    // this bench; on destruction the module goes first.
    Bench<T, Q> bench;
    typename Bench<T, Q>::Owned module = bench.create("stereo_delay");

    // The cast gives the tests the module's own fields, such as m_line and m_damping, which they
    // read directly.
    Module& delay() { return *dynamic_cast<Module*>(module.get()); }
    // The engine runs at the given internal rate (the double engine at four
    // times its host rate).
    void prepareAt(float internalRate)
    {
        // For 44100 the double engine's bench is set to 11025, so one table of expected sample
        // counts serves both engines.
        bench.setRate(Q == 0 ? internalRate : internalRate / 4);
        bench.prepare(*module);
    }
};
TYPED_TEST_SUITE(StereoDelay, Engines);

}  // namespace

TYPED_TEST(StereoDelay, RecordDefaultsRoundTripAndReset)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 156);
    EXPECT_EQ(this->module->getCategory(), 1);
    Image image(156);
    image.putInt(16, 2006);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), image.bytes), -1);

    // Steps of 5 modulo 256 do not repeat within 156 bytes, so a moved or dropped byte shows up as
    // a difference.
    Image program(156);
    for (size_t at = 0; at < 156; ++at)
        program.bytes[at] = uint8_t(at * 5 + 1);
    program.putFloat(0, -3.0f).putFloat(4, 2.0f).putFloat(8, 12.5f).putFloat(12, 80.0f).putInt(16, 0);
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->prepareAt(48000);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);
    EXPECT_FALSE(this->bench.getBool(*this->module, kAmbiance));
    this->module->resetPreset();
    // The reset restores only the first 20 bytes, the settings; the rest of the loaded record
    // survives, so the expected image takes its tail from the program.
    std::copy(program.bytes.begin() + 20, program.bytes.end(), image.bytes.begin() + 20);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), image.bytes), -1);

    // The same record must also pass unchanged through a double engine, whichever engine this run
    // is typed for.
    Bench<double, 1> doubles;
    auto d = doubles.create("stereo_delay");
    ASSERT_EQ(doubles.load(*d, program.bytes), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), program.bytes);
}

TYPED_TEST(StereoDelay, WithoutAmbianceEachSideIsItsInputDelayedExactly)
{
    this->prepareAt(44100);
    // The right side runs at twice the left side's time.
    struct Case {
        float ms;
        size_t left, right;
    };
    // Times become whole samples: 0.5 ms at 44100 Hz is 22.05, so 22. Zero and negative times
    // still give one sample. The right side's 200 ms would be 8820 samples but stops at the line's
    // 6615, which is 150 ms.
    for (const Case& c : {Case{10, 441, 882}, Case{0.5f, 22, 44}, Case{0, 1, 1}, Case{-20, 1, 1},
                          Case{100, 4410, 6615}, Case{200, 6615, 6615}}) {
        SCOPED_TRACE(c.ms);
        // A new module for each case, so that no sound left in the lines from the previous delay
        // reaches this one.
        auto fresh = this->bench.create("stereo_delay");
        this->bench.prepare(*fresh);
        this->bench.setBool(*fresh, kAmbiance, false);
        this->bench.setFloat(*fresh, kDelayLeft, c.ms);
        this->bench.setFloat(*fresh, kDelayRight, 2 * c.ms);
        // The sides get different signals, so crossed channels would fail. Rounding to float lets
        // the float engine carry each value without loss, which the exact comparison below needs.
        std::vector<double> left = pluck(8000, 44100, 0.7), right = pluck(8000, 30000, 0.4);
        for (double& v : left)
            v = double(float(v));
        for (double& v : right)
            v = double(float(v));
        const std::vector<double> x = left, z = right;
        this->bench.renderStereo(*fresh, left, right, 256);
        for (size_t i = 0; i < x.size(); ++i) {
            // Before the delay has passed the line gives its initial silence; testing that first
            // also keeps the unsigned index from wrapping below zero.
            ASSERT_EQ(left[i], i < c.left ? 0.0 : x[i - c.left]) << i;
            ASSERT_EQ(right[i], i < c.right ? 0.0 : z[i - c.right]) << i;
        }
    }
}

TYPED_TEST(StereoDelay, AmbianceFollowsTheDistanceLaw)
{
    this->prepareAt(44100);
    auto& m = this->delay();
    struct Case {
        float ms;
        double damping, hz;
    };
    // Damping is exp(-0.03 ms) and the corner is 15000 Hz times it: 10 ms gives 0.7408 and 11112
    // Hz. The setter alone must update both, with no new prepare.
    for (const Case& c : {Case{0, 1.0, 15000}, Case{10, 0.7408, 11112}, Case{50, 0.2231, 3347}, Case{100, 0.0498, 747}}) {
        SCOPED_TRACE(c.ms);
        this->bench.setFloat(*this->module, kDelayLeft, c.ms);
        EXPECT_NEAR(double(m.m_damping[0]), c.damping, 5e-5);
        EXPECT_NEAR(double(m.m_ambiance[0].m_frequency), c.hz, 0.5);
    }
    // At the defaults each side comes out one sample late through the low pass at unity gain.
    auto fresh = this->bench.create("stereo_delay");
    this->bench.prepare(*fresh);
    std::vector<double> dc(4000, 0.25);
    const std::vector<double> y = this->bench.render(*fresh, dc, 256);
    EXPECT_EQ(y[0], 0.0);
    EXPECT_NEAR(y.back(), 0.25, 1e-6);

    // The lowest float must give a gain of exactly zero, not merely a small one.
    this->bench.setFloat(*this->module, kLevelLeft, -3.4028235e38f);
    EXPECT_EQ(double(m.m_levelGain[0]), 0.0);
    this->bench.setFloat(*this->module, kLevelRight, 6.0f);
    EXPECT_NEAR(double(m.m_levelGain[1]), std::exp(6.0 / 8.656), 1e-6);
    for (int32_t id : {0, kDelayLeft + 1, kDelayRight + 1, 999}) {
        // Starts true so that the check passes only if the getter itself reports the id as
        // unknown.
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }
}

TYPED_TEST(StereoDelay, SettersBeforeThePrepareOnlyStoreAndOneChannelLeavesTheRightAlone)
{
    // A new module has empty lines: the times are kept for the prepare.
    EXPECT_TRUE(this->bench.setFloat(*this->module, kDelayLeft, 10.0f));
    EXPECT_TRUE(this->bench.setFloat(*this->module, kDelayRight, 20.0f));
    EXPECT_EQ(this->delay().state().delay[0], 10.0f);
    EXPECT_EQ(this->delay().m_line[0].m_length, 0);
    this->prepareAt(44100);
    const auto& line = this->delay().m_line[0];
    EXPECT_EQ(line.m_length, 6615);
    // Adding the length before the remainder keeps the distance positive when the write position
    // has wrapped behind the read position. The 10 ms stored earlier gives 441 samples.
    EXPECT_EQ((line.m_writePos - line.m_readPos + line.m_length) % line.m_length, 441);

    std::vector<double> x = pluck(3000, 44100, 0.5);
    this->bench.render(*this->module, x, 256);
    const auto& right = this->delay().m_line[1];
    // A one-channel render must not advance the right line or feed its low pass.
    EXPECT_EQ(right.m_writePos, 0);
    EXPECT_EQ(double(this->delay().m_ambiance[1].m_proc.y1[1]), 0.0);

    // Absurd settings stay finite.
    for (auto [id, v] : {std::pair{kDelayLeft, -1e30f}, {kDelayLeft, 1e30f}, {kLevelLeft, 1e30f}, {kLevelRight, -1e30f},
                         {kDelayRight, std::numeric_limits<float>::quiet_NaN()}}) {
        // Each value gets its own module, so a failure points to that setting alone; both sides
        // are rendered because the settings belong to either one.
        auto odd = this->bench.create("stereo_delay");
        this->bench.prepare(*odd);
        this->bench.setFloat(*odd, id, v);
        std::vector<double> l = x, r = x;
        this->bench.renderStereo(*odd, l, r, 256);
        EXPECT_TRUE(allFinite(l) && allFinite(r)) << id << " = " << v;
    }
}
