// The power modules' circuits on the module bench: silence, block and channel
// independence, the two engines against each other, the transformer's bypass,
// the supply's charge time, the shared records' preamp words, bad input and
// the tweak board.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "CorvaneTrion/modules/poweramps/power_01.h"
#include "CorvaneTrion/modules/poweramps/power_02.h"
#include "CorvaneTrion/modules/poweramps/power_03.h"
#include "CorvaneTrion/modules/poweramps/power_04.h"
#include "CorvaneTrion/modules/poweramps/power_05.h"
#include "CorvaneTrion/modules/poweramps/power_06.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikFernhold.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikHexan.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikRostan.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;
using qvxPowerAmpBench::pluck;

namespace {

const char* const kKinds[] = {"power_tolvikHexan", "power_tolvikFernhold", "power_tolvikRostan",
                              "power_01",          "power_02",             "power_03",
                              "power_04",          "power_05",             "power_06"};

// The feedback taps of a module with a loop, both channels; empty without one.
template <typename T, int Q>
std::vector<double> feedbackTaps(qvxcModuleCore<T, Q>& m)
{
    auto taps = [](const T* f) { return std::vector<double>{double(f[0]), double(f[1])}; };
    if (auto* p = dynamic_cast<power_tolvikHexan<T, Q>*>(&m))
        return taps(p->m_feedback);
    if (auto* p = dynamic_cast<power_tolvikFernhold<T, Q>*>(&m))
        return taps(p->m_feedback);
    if (auto* p = dynamic_cast<power_03<T, Q>*>(&m))
        return taps(p->m_power.m_feedback);
    if (auto* p = dynamic_cast<power_04<T, Q>*>(&m))
        return taps(p->m_power.m_feedback);
    if (auto* p = dynamic_cast<power_05<T, Q>*>(&m))
        return taps(p->m_power.m_feedback);
    if (auto* p = dynamic_cast<power_06<T, Q>*>(&m))
        return taps(p->m_power.m_feedback);
    return {};
}

// Where each kind keeps its transformer's first word and its feedback amount
// (0: no loop).
struct Layout {
    const char* kind;
    size_t transformer, feedback;
};
const Layout kLayouts[] = {
    {"power_tolvikHexan", 2244, 2236}, {"power_tolvikFernhold", 1864, 1852}, {"power_03", 632, 708},
    {"power_04", 548, 704},            {"power_05", 628, 852},               {"power_06", 632, 708},
};

template <typename E>
class PowerCircuit : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;

    typename Bench<T, Q>::Owned prepared(const char* kind, float rate = 48000)
    {
        auto m = bench.create(kind);
        bench.setRate(rate);
        bench.prepare(*m);
        return m;
    }
    double rate() { return bench.internalRate(); }
};
TYPED_TEST_SUITE(PowerCircuit, Engines);

}  // namespace

TYPED_TEST(PowerCircuit, SilenceSettlesToSilence)
{
    // The triode stages settle from their prepared state on the first
    // samples even with no input (the stage's own start, not the supply's),
    // so silence gives a short start-up transient and then dies away; the
    // loop settles with it.
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        auto m = this->prepared(kind);
        const size_t n = size_t(3 * this->rate());
        const std::vector<double> out = this->bench.render(*m, std::vector<double>(n, 0.0), 256);
        EXPECT_TRUE(allFinite(out));
        EXPECT_LT(peak(out, n - n / 3), 1e-4);
        for (double f : feedbackTaps(*m))
            EXPECT_LT(std::fabs(f), 1e-3);
    }
}

TYPED_TEST(PowerCircuit, BlockSizesDoNotChangeASample)
{
    const std::vector<double> x = pluck(3000, 48000, 0.8);
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        std::vector<double> reference;
        for (int32_t block : {1, 7, 64, 256, 511}) {
            auto m = this->prepared(kind);
            const std::vector<double> y = this->bench.render(*m, x, block);
            if (reference.empty()) {
                reference = y;
                EXPECT_GT(peak(y), 1e-4);
                EXPECT_TRUE(allFinite(y));
            } else {
                EXPECT_EQ(y, reference) << block;
            }
        }
    }
}

TYPED_TEST(PowerCircuit, ChannelsRunApartEachOnItsOwnSupply)
{
    const std::vector<double> x = pluck(4000, 48000, 1.0);
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        auto mono = this->prepared(kind);
        const std::vector<double> alone = this->bench.render(*mono, x, 128);

        // Two signals at once: each channel gives what it gives alone, on
        // its own supply, histories and loop.
        const std::vector<double> other = pluck(4000, 48000, 0.2);
        auto monoOther = this->prepared(kind);
        const std::vector<double> otherAlone = this->bench.render(*monoOther, other, 128);
        auto m = this->prepared(kind);
        std::vector<double> left = x, right = other;
        this->bench.renderStereo(*m, left, right, 128);
        EXPECT_EQ(left, alone);
        EXPECT_EQ(right, otherAlone);
        EXPECT_NE(left, right);
    }
}

TEST(PowerCircuit, TheTwoEnginesAgreeAtOneRate)
{
    // The 64-bit engine runs at four times its host rate: a 12 kHz host gives
    // the float engine's 48 kHz.
    Bench<float, 0> floats;
    floats.setRate(48000);
    Bench<double, 1> doubles;
    doubles.setRate(12000);
    ASSERT_EQ(doubles.internalRate(), 48000.0f);
    const std::vector<double> x = pluck(9600, 48000, 0.5);
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        auto f = floats.create(kind);
        floats.prepare(*f);
        auto d = doubles.create(kind);
        doubles.prepare(*d);
        const std::vector<double> yf = floats.render(*f, x, 256);
        const std::vector<double> yd = doubles.render(*d, x, 256);
        double err = 0, ref = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            err += (yf[i] - yd[i]) * (yf[i] - yd[i]);
            ref += yd[i] * yd[i];
        }
        EXPECT_GT(ref, 0.0);
        // Hard-driven stages inside a feedback loop magnify rounding: measured
        // up to 1.3e-4 (power_02). A float stage that prepares other tables
        // than the double one shows far above it (power_05 was 2.1 % off
        // while the float pairs searched their cut-off in float).
        EXPECT_LT(std::sqrt(err / ref), 5e-4);
    }
}

TYPED_TEST(PowerCircuit, ABypassedTransformerFeedsNothingBack)
{
    // With the transformer's first word 0 the loop never takes a sample from
    // it: any feedback amount gives the same output.
    const std::vector<double> x = pluck(4000, 48000, 0.8);
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.kind);
        std::vector<std::vector<double>> outs;
        for (float amount : {1.0f, 0.0f, -3.0f}) {
            auto m = this->bench.create(l.kind);
            Image r(size_t(m->getStateSize()));
            r.bytes = this->bench.record(*m);
            r.putInt(l.transformer, 0).putFloat(l.feedback, amount);
            this->bench.load(*m, r.bytes);
            this->bench.setRate(48000);
            this->bench.prepare(*m);
            outs.push_back(this->bench.render(*m, x, 256));
            for (double f : feedbackTaps(*m))
                EXPECT_EQ(f, 0.0);
        }
        EXPECT_GT(peak(outs[0]), 1e-4);
        EXPECT_EQ(outs[1], outs[0]);
        EXPECT_EQ(outs[2], outs[0]);

        // With the transformer in, the amount is heard.
        auto a = this->prepared(l.kind);
        auto b = this->bench.create(l.kind);
        Image r(size_t(b->getStateSize()));
        r.bytes = this->bench.record(*b);
        r.putFloat(l.feedback, 0.0f);
        this->bench.load(*b, r.bytes);
        this->bench.prepare(*b);
        EXPECT_NE(this->bench.render(*a, x, 256), this->bench.render(*b, x, 256));
    }
}

TYPED_TEST(PowerCircuit, ThePreampsWordsOfASharedRecordAreNotHeard)
{
    struct Case {
        const char* kind;
        std::vector<std::pair<size_t, size_t>> preamp;   // byte ranges the preamp owns
    } cases[] = {
        // input switch, preamp tubes, gains, tone stack, post gains, channel words
        {"power_tolvikHexan", {{0, 1452}, {1992, 2148}, {2320, 2332}}},
        // preamp tubes, tone stacks and switches, master-less words, diode gate, reverb
        {"power_tolvikFernhold", {{0, 900}, {1440, 1764}, {1940, 1988}, {2232, 2504}}},
        // channel words, preamp stages, tone stack, loop coefficient, spring reverb
        {"power_tolvikRostan", {{0, 920}, {1280, 1428}, {1508, 1512}, {1592, 1928}}},
    };
    const std::vector<double> x = pluck(4000, 48000, 0.8);
    std::mt19937 noise(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto plain = this->prepared(c.kind);
        const std::vector<double> reference = this->bench.render(*plain, x, 256);

        auto m = this->bench.create(c.kind);
        std::vector<uint8_t> r = this->bench.record(*m);
        for (auto [from, to] : c.preamp)
            for (size_t k = from; k < to; ++k)
                r[k] = uint8_t(noise());
        this->bench.load(*m, r);
        this->bench.prepare(*m);
        EXPECT_EQ(this->bench.render(*m, x, 256), reference);
    }
}

TYPED_TEST(PowerCircuit, TheRostanSupplyStartsFullAndChargesFromEmptyIn28Milliseconds)
{
    // Prepared, the supply is full (silence draws nothing). Emptied, it
    // charges with the step 0.0008 x 44100 / rate: a time constant of
    // 1 / (0.0008 x 44100) s at every rate.
    const double tau = 1.0 / (0.0008 * 44100.0);
    EXPECT_NEAR(tau, 0.02834, 1e-5);
    for (float host : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(host);
        auto m = this->prepared("power_tolvikRostan", host);
        auto* p = dynamic_cast<power_tolvikRostan<typename TestFixture::T, TestFixture::Q>*>(m.get());
        EXPECT_EQ(double(p->m_supply.m_taps[0][0]), 1.0);
        p->m_supply.empty();
        const size_t n = size_t(std::lround(tau * this->rate()));
        this->bench.render(*m, std::vector<double>(n, 0.0), 256);
        EXPECT_NEAR(double(p->m_supply.m_taps[0][0]), 1 - std::exp(-1.0), 2e-3);
    }
}

TYPED_TEST(PowerCircuit, BadRecordsAndValuesGiveFiniteOutput)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    std::vector<double> x = pluck(3000, 48000, 2.0);
    x[100] = std::numeric_limits<double>::quiet_NaN();
    x[200] = std::numeric_limits<double>::infinity();
    x[300] = -std::numeric_limits<double>::infinity();
    x[400] = 1e-310;
    std::mt19937 noise(11);
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        // Garbage records: random bytes, and every float word non-finite.
        for (int round = 0; round < 3; ++round) {
            auto m = this->bench.create(kind);
            std::vector<uint8_t> r(size_t(m->getStateSize()));
            for (uint8_t& b : r)
                b = uint8_t(noise());
            if (round == 1)
                for (size_t k = 0; k + 4 <= r.size(); k += 4)
                    qvxPutLEFloat(r.data() + k, k % 8 ? nan : -inf);
            this->bench.load(*m, r);
            this->bench.setRate(48000);
            this->bench.prepare(*m);
            EXPECT_TRUE(allFinite(this->bench.render(*m, x, 256))) << round;
        }
        // Nonsense parameter values, the drive beyond the knob's ends included,
        // on every id some power kind answers.
        auto m = this->prepared(kind);
        for (float v : {inf, -inf, nan, tiny, -1.0f, 11.0f, 20.0f, 1e30f, -1e30f})
            for (int32_t id : {power_01Ids::kDrive, power_01Ids::kOutputLevel, power_01Ids::kOutputAdjust,
                               power_tolvikHexanIds::kAmpPresence, power_tolvikHexanIds::kAmpResonance,
                               power_03Ids::kPresence})
                this->bench.setFloat(*m, id, v);
        this->bench.setFloat(*m, power_01Ids::kDrive, 20.0f);
        EXPECT_TRUE(allFinite(this->bench.render(*m, x, 256)));
        this->bench.prepare(*m);
        EXPECT_TRUE(allFinite(this->bench.render(*m, x, 64)));
    }
}

TYPED_TEST(PowerCircuit, EachBoardListsItsStagesInSignalOrder)
{
    const std::string tube = std::to_string(QVX_TWEAK_TUBE_STAGE), image = std::to_string(QVX_TWEAK_IMAGE);
    const std::string filter = std::to_string(TestFixture::Q ? QVX_TWEAK_GENFILTER_DOUBLE : QVX_TWEAK_GENFILTER_FLOAT);
    const std::string tail = "14:Power supply@-1,18:Output transformer@-1";
    const std::string loop = tail + ",19:Feedback loop (NFB)@-1";
    auto ltp = [&](const char* between) {
        return tube + ":LTP (Positive input)@0," + tube + ":LTP (Negative input)@0," + between + tube +
               ":Output stage@" + (between[0] ? "2," : "1,") + loop;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"power_tolvikHexan", ltp("") + ",24:Signal input / output@2"},
        {"power_tolvikFernhold", tube + ":Triode (V3A)@0," + tube + ":Triode (V3B)@1," + image + ":Master Volume@2," +
                                     tube + ":Output stage@3," + loop + ",24:Signal input / output@4"},
        {"power_tolvikRostan",
         tube + ":Driver stage V3B@0," + tube + ":Output stage@2," + loop + ",24:Signal input / output@3"},
        {"power_01", tube + ":Input stage@0," + image + ":@1," + tube + ":Triode@2," + tube + ":Output stage@3," +
                         filter + ":Character@4," + filter + ":Character@5," + tail},
        {"power_02", filter + ":\"Clean\" filter@0," + filter + ":\"Normal\" filter@0," + tube + ":Input Triode@1," +
                         image + ":@2," + image + ":@3," + image + ":@4," + tube + ":Triode@5," + tube +
                         ":Push-Pull Pentodes@6," + filter + ":Shape@7," + tail},
        {"power_03", ltp("")},
        {"power_04", ltp("")},
        {"power_05", ltp((image + ":@1,").c_str())},
        {"power_06", ltp("")},
    };
    for (const auto& [kind, expected] : cases) {
        SCOPED_TRACE(kind);
        auto m = this->prepared(kind);
        RecordingBoard board;
        EXPECT_EQ(m->fillTweakDialog(&board), 1);
        std::string joined;
        for (const std::string& line : board.lines())
            joined += (joined.empty() ? "" : ",") + line;
        EXPECT_EQ(joined, expected);
    }
}
