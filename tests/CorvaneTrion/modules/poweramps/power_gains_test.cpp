// What the power modules derive from their stored values: output, drive,
// input and feedback gains, checked against the decibel rule and the taper
// formula worked out here and against the figures they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/poweramps/power_01.h"
#include "CorvaneTrion/modules/poweramps/power_02.h"
#include "CorvaneTrion/modules/poweramps/power_03.h"
#include "CorvaneTrion/modules/poweramps/power_04.h"
#include "CorvaneTrion/modules/poweramps/power_05.h"
#include "CorvaneTrion/modules/poweramps/power_06.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikFernhold.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikHexan.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikRostan.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikHexan.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The values a prepared module derived, whatever its class.
struct Derived {
    double output = -1, feedback = -1, input = -1, drive = -1;
};

template <typename T, int Q>
Derived derived(qvxcModuleCore<T, Q>& m)
{
    Derived d;
    auto ltp = [&d](ltpPowerSection<T, Q>& p, double input) {
        d.output = p.m_outputGain;
        d.feedback = p.m_feedbackGain;
        d.input = input;
    };
    if (auto* p = dynamic_cast<power_tolvikHexan<T, Q>*>(&m)) {
        d.output = p->m_outputGain;
        d.feedback = p->m_feedbackGain;
    } else if (auto* p = dynamic_cast<power_tolvikFernhold<T, Q>*>(&m)) {
        d.output = p->m_outputGain;
        d.feedback = p->m_feedbackGain;
    } else if (auto* p = dynamic_cast<power_tolvikRostan<T, Q>*>(&m)) {
        d.output = p->m_outputGain;
    } else if (auto* p = dynamic_cast<power_01<T, Q>*>(&m)) {
        d.output = p->m_outputGain;
        d.drive = p->m_driveGain;
    } else if (auto* p = dynamic_cast<power_02<T, Q>*>(&m)) {
        d.output = p->m_outputGain;
        d.drive = p->m_driveGain;
    } else if (auto* p = dynamic_cast<power_03<T, Q>*>(&m)) {
        ltp(p->m_power, p->m_power.m_inputFactor * 100);
    } else if (auto* p = dynamic_cast<power_04<T, Q>*>(&m)) {
        ltp(p->m_power, p->m_power.m_inputFactor * 200);
    } else if (auto* p = dynamic_cast<power_05<T, Q>*>(&m)) {
        ltp(p->m_power, p->m_power.m_inputFactor * 4);
    } else if (auto* p = dynamic_cast<power_06<T, Q>*>(&m)) {
        ltp(p->m_power, p->m_driveNetwork.m_mix * 100);
    }
    return d;
}

double dB(double level) { return std::exp(level / 8.656); }

// Every kind takes its output level through the same two ids
// (power_tolvikRostan only through the panel's), and power_01 to power_06
// their drive through one: the walks over kinds name them once.
constexpr int32_t kOutputLevel = power_01Ids::kOutputLevel;
constexpr int32_t kOutputAdjust = power_01Ids::kOutputAdjust;
constexpr int32_t kDrive = power_01Ids::kDrive;

template <typename E>
class PowerGains : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;

    typename Bench<T, Q>::Owned prepared(const char* kind)
    {
        auto m = bench.create(kind);
        bench.setRate(48000);
        bench.prepare(*m);
        return m;
    }
};
TYPED_TEST_SUITE(PowerGains, Engines);

}  // namespace

TYPED_TEST(PowerGains, DefaultsGiveTheOutputAndInputGainsOfTheirOffsets)
{
    struct Case {
        const char* kind;
        double output, outputOffset;   // the figure, and the offset it comes from
        double input;                  // input factor x input constant; < 0: none
    } cases[] = {
        {"power_tolvikHexan", 0.031248, 30, -1},  {"power_tolvikRostan", 0.099208, 20, -1},
        {"power_tolvikFernhold", 0.15748, 16, -1}, {"power_01", 0.017537, 32 + 3, -1},
        {"power_02", 0.017537, 34 + 1, -1},        {"power_03", 0.0098422, 40, 100},
        {"power_04", 0.015624, 36, 100},           {"power_05", 0.011048, 39, 20},
        {"power_06", 0.031248, 30, 25.119},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto m = this->prepared(c.kind);
        const Derived d = derived(*m);
        EXPECT_NEAR(d.output, dB(-c.outputOffset), 1e-7);
        EXPECT_NEAR(d.output, c.output, 5e-5 * c.output);   // the figures carry five digits
        if (c.input > 0) {
            EXPECT_NEAR(d.input, c.input, 1e-3 * c.input);
        }
        // The silence level silences whatever the offset, through both ids.
        for (int32_t id : {kOutputLevel, kOutputAdjust}) {
            if (std::string(c.kind) == "power_tolvikRostan" && id == kOutputLevel)
                continue;
            ASSERT_TRUE(this->bench.setFloat(*m, id, qvxSilenceDb));
            EXPECT_EQ(derived(*m).output, 0.0);
            EXPECT_EQ(this->bench.getFloat(*m, id), qvxSilenceDb);
        }
    }
    // power_06's drive network: 0.1^(2 (1 - p)), full at 10, a hundredth at 0.
    auto m = this->prepared("power_06");
    EXPECT_NEAR(derived(*m).input, 100 * std::pow(0.1, 0.6), 1e-3);
    const double output = derived(*m).output;
    this->bench.setFloat(*m, power_06Ids::kDrive, 10.0f);
    EXPECT_NEAR(derived(*m).input, 100, 1e-4);
    this->bench.setFloat(*m, power_06Ids::kDrive, 0.0f);
    EXPECT_NEAR(derived(*m).input, 1, 1e-6);
    EXPECT_EQ(derived(*m).output, output);
}

TYPED_TEST(PowerGains, DriveFollowsTheLogTaperAndStaysFiniteOutsideTheKnob)
{
    // 1 - ln(5 (1 - d / 10) + 1) / ln 6, and the output level's drive term.
    auto taper = [](double d) { return 1 - std::log(5 * (1 - d / 10) + 1) / std::log(6.0); };
    auto p1 = this->prepared("power_01");
    EXPECT_NEAR(derived(*p1).drive, 0.16056, 1e-5);
    this->bench.setFloat(*p1, power_01Ids::kDrive, 5.0f);
    EXPECT_NEAR(derived(*p1).drive, 0.30082, 1e-5);
    auto p2 = this->prepared("power_02");
    EXPECT_NEAR(derived(*p2).drive, 0.10176, 1e-5);

    struct Case {
        float drive;
        double gain;        // drive gain
        double outputDb;    // level 0 minus the offset with the stored drive
    };
    for (auto [kind, offset, perDrive] : {std::tuple{"power_01", 32.0, 1.0}, std::tuple{"power_02", 34.0, 0.5}}) {
        SCOPED_TRACE(kind);
        auto m = this->prepared(kind);
        // A stored drive past the knob's ends is taken at the nearest end for
        // the taper (its logarithm has no value from 12 on); the record keeps it.
        for (Case c : {Case{0, 0, -offset}, Case{10, 1, -offset - 10 * perDrive},
                       Case{4, taper(4), -offset - 4 * perDrive},
                       Case{-1, 0, -offset + perDrive}, Case{11, 1, -offset - 11 * perDrive},
                       Case{20, 1, -offset - 20 * perDrive}}) {
            ASSERT_TRUE(this->bench.setFloat(*m, kDrive, c.drive));
            EXPECT_NEAR(derived(*m).drive, c.gain, 1e-6) << c.drive;
            EXPECT_NEAR(derived(*m).output, dB(c.outputDb), 1e-7) << c.drive;
            EXPECT_EQ(this->bench.getFloat(*m, kDrive), c.drive);
        }
        // Non-finite: stored, used as 0.5, and replaced by 0.5 at the next prepare.
        this->bench.setFloat(*m, kDrive, kNaN);
        EXPECT_NEAR(derived(*m).drive, taper(0.5), 1e-6);
        this->bench.prepare(*m);
        EXPECT_EQ(this->bench.getFloat(*m, kDrive), 0.5f);
    }
}

TYPED_TEST(PowerGains, FeedbackGainIsTheNumeratorOverTheStageGainsTimesTheAmount)
{
    // With every stage's gain-factor switch on the stage gains are 1: the
    // feedback gain is numerator x factor / K x amount.
    struct Case {
        const char* kind;
        std::vector<size_t> tubes;   // the stages' records
        size_t amount;               // feedback amount
        double gain;                 // with the switches on, per unit amount
    } cases[] = {
        {"power_tolvikHexan", {1452, 1632, 1812}, 2236, 1.809},
        {"power_tolvikFernhold", {900, 1080, 1260}, 1852, 1.8877},
        {"power_03", {4, 184, 364}, 708, 0.9},
        {"power_04", {4, 184, 364}, 704, 0.45},
        {"power_05", {4, 184, 364}, 852, 1.8},
        {"power_06", {8, 188, 368}, 708, 0.675},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto m = this->bench.create(c.kind);
        Image r(size_t(m->getStateSize()));
        r.bytes = this->bench.record(*m);
        for (size_t t : c.tubes)
            r.putInt(t + 144, 2006);
        // A damaged record's amount beyond the page's 10 either way runs as 10.
        for (float amount : {1.0f, -0.5f, 0.0f, kInf, 10.0f, 6.7e7f, -9.7e24f}) {
            r.putFloat(c.amount, amount);
            this->bench.load(*m, r.bytes);
            this->bench.setRate(48000);
            this->bench.prepare(*m);
            const double used = std::isfinite(amount) ? std::clamp(double(amount), -10.0, 10.0) : 0.5;
            EXPECT_NEAR(derived(*m).feedback, c.gain * used, 2e-4 * std::max(1.0, std::abs(used))) << amount;
        }
        // Off (the defaults): the prepared stage gains set it, finite.
        m->resetPreset();
        this->bench.prepare(*m);
        EXPECT_TRUE(std::isfinite(derived(*m).feedback));
        EXPECT_NE(derived(*m).feedback, 0.0);
    }
    // power_04 forms K without the negative half: its switch alone changes nothing.
    auto m = this->bench.create("power_04");
    this->bench.setRate(48000);
    this->bench.prepare(*m);
    const double before = derived(*m).feedback;
    Image r(836);
    r.bytes = this->bench.record(*m);
    r.putInt(184 + 144, 2006);
    this->bench.load(*m, r.bytes);
    this->bench.prepare(*m);
    EXPECT_EQ(derived(*m).feedback, before);
}

TYPED_TEST(PowerGains, EachKindAnswersItsOwnIdsAndKeepsWhatItIsSent)
{
    struct Case {
        const char* kind;
        std::vector<int32_t> ids;       // handled float ids
        std::vector<int32_t> refused;   // the neighbours', the Tolvik preamps' reverb and switches among them
    } cases[] = {
        {"power_tolvikHexan",
         {power_tolvikHexanIds::kOutputLevel, power_tolvikHexanIds::kOutputAdjust, power_tolvikHexanIds::kAmpPresence,
          power_tolvikHexanIds::kAmpResonance},
         {power_01Ids::kDrive, pre_tolvikFernholdIds::kReverbAmount, power_03Ids::kPresence,
          pre_tolvikHexanIds::kLowInput}},
        {"power_tolvikFernhold",
         {power_tolvikFernholdIds::kOutputLevel, power_tolvikFernholdIds::kOutputAdjust,
          power_tolvikFernholdIds::kAmpPresence, power_tolvikFernholdIds::kAmpResonance},
         {pre_tolvikFernholdIds::kReverbAmount, pre_tolvikFernholdIds::kCleanChannel, power_01Ids::kDrive}},
        {"power_tolvikRostan",
         {power_tolvikRostanIds::kOutputAdjust},
         {power_01Ids::kOutputLevel, pre_tolvikRostanIds::kReverbAmount, power_03Ids::kAmpPresence}},
        {"power_01",
         {power_01Ids::kDrive, power_01Ids::kOutputLevel, power_01Ids::kOutputAdjust},
         {power_02Ids::kClean, power_03Ids::kAmpPresence}},
        {"power_02",
         {power_02Ids::kDrive, power_02Ids::kOutputLevel, power_02Ids::kOutputAdjust},
         {power_03Ids::kAmpPresence, power_03Ids::kPresence}},
        {"power_03",
         {power_03Ids::kDrive, power_03Ids::kOutputLevel, power_03Ids::kOutputAdjust, power_03Ids::kPresence,
          power_03Ids::kAmpPresence},
         {power_tolvikHexanIds::kAmpResonance, power_02Ids::kClean}},
        {"power_04",
         {power_04Ids::kDrive, power_04Ids::kOutputLevel, power_04Ids::kOutputAdjust},
         {power_03Ids::kPresence, power_03Ids::kAmpPresence}},
        {"power_05",
         {power_05Ids::kMaster, power_05Ids::kOutputLevel, power_05Ids::kOutputAdjust, power_05Ids::kPresence,
          power_05Ids::kAmpPresence},
         {power_tolvikHexanIds::kAmpResonance}},
        {"power_06",
         {power_06Ids::kDrive, power_06Ids::kOutputLevel, power_06Ids::kOutputAdjust, power_06Ids::kPresence,
          power_06Ids::kAmpPresence},
         {power_tolvikHexanIds::kAmpResonance}},
    };
    const float denormal = std::numeric_limits<float>::denorm_min();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto m = this->prepared(c.kind);
        const std::vector<uint8_t> before = this->bench.record(*m);
        for (int32_t id : c.refused) {
            bool answered = true;
            EXPECT_FALSE(this->bench.setFloat(*m, id, 3.0f)) << id;
            this->bench.getFloat(*m, id, &answered);
            EXPECT_FALSE(answered) << id;
        }
        EXPECT_EQ(this->bench.record(*m), before);
        for (int32_t id : c.ids) {
            for (auto [sent, read] : {std::pair{2.5f, 2.5f}, {kInf, 0.5f}, {kNaN, 0.5f}, {denormal, 0.0f}}) {
                ASSERT_TRUE(this->bench.setFloat(*m, id, sent)) << id;
                EXPECT_EQ(this->bench.getFloat(*m, id), read) << id;
            }
        }
    }
    // The two output-level ids share one field; the two presence ids another.
    auto m = this->prepared("power_03");
    this->bench.setFloat(*m, power_03Ids::kOutputAdjust, -7.0f);
    EXPECT_EQ(this->bench.getFloat(*m, power_03Ids::kOutputLevel), -7.0f);
    this->bench.setFloat(*m, power_03Ids::kPresence, 3.0f);
    EXPECT_EQ(this->bench.getFloat(*m, power_03Ids::kAmpPresence), 3.0f);
}

TYPED_TEST(PowerGains, ADriveChangeReappliesTheStoredOutputLevelWhereTheFamilySaysSo)
{
    // A non-finite stored level is replaced by 0.5 when the drive re-applies
    // it; power_06's drive leaves the level alone.
    for (auto [kind, at, reapplies] : {std::tuple{"power_03", size_t(628), true}, {"power_04", size_t(544), true},
                                       {"power_05", size_t(544), true}, {"power_06", size_t(628), false},
                                       {"power_01", size_t(4), true}, {"power_02", size_t(4), true}}) {
        SCOPED_TRACE(kind);
        auto m = this->prepared(kind);
        Image r(size_t(m->getStateSize()));
        r.bytes = this->bench.record(*m);
        r.putFloat(at, kNaN);
        this->bench.load(*m, r.bytes);
        this->bench.setFloat(*m, kDrive, 6.0f);
        r.bytes = this->bench.record(*m);
        if (reapplies)
            EXPECT_EQ(r.floatAt(at), 0.5f);
        else
            EXPECT_TRUE(std::isnan(r.floatAt(at)));
    }
}

TYPED_TEST(PowerGains, CleanSwitchIsAStoredWordReadAsABool)
{
    auto m = this->prepared("power_02");
    EXPECT_TRUE(this->bench.getBool(*m, power_02Ids::kClean));
    ASSERT_TRUE(this->bench.setBool(*m, power_02Ids::kClean, false));
    Image r(988);
    r.bytes = this->bench.record(*m);
    EXPECT_EQ(r.intAt(700), 0);
    EXPECT_FALSE(this->bench.getBool(*m, power_02Ids::kClean));
    r.putInt(700, 1);   // anything but the switch word means normal mode
    this->bench.load(*m, r.bytes);
    EXPECT_FALSE(this->bench.getBool(*m, power_02Ids::kClean));
    this->bench.prepare(*m);
    auto* p = dynamic_cast<power_02<typename TestFixture::T, TestFixture::Q>*>(m.get());
    EXPECT_FALSE(p->m_cleanMode);
}
