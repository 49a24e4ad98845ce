// The tube stage: its model, preparation, filters and steps, each against the
// stage's equations computed here independently, and the bad records it must
// survive.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/qvxFlushDenormals.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxNonFinite.h"
#include "tube_test_util.h"

namespace {

// The plate-current equations, in double, written from the model's definition.
double koren(bool triode, const qvxcTubeParams& p, double Ep, double x)
{
    if (triode) {
        const double E1 = Ep / p.kp * std::log(1 + std::exp(p.kp * (1 / double(p.mu) + x / std::sqrt(p.kvb + Ep * Ep))));
        return std::pow(E1, double(p.ex)) / p.kg1;
    }
    const double Eg2 = 0.95 * Ep;
    const double E1 = Eg2 / p.kp * std::log(1 + std::exp(p.kp * (x / Eg2 + 1 / double(p.mu))));
    return std::pow(E1, double(p.ex)) / p.kg1 * std::atan(Ep / p.kvb);
}

// Every float field of the record (all words but the integers and switches).
void setAllFloats(qvxcTubeParams& p, float v)
{
    const int ints[] = {0, 28, 44, 48, 60, 120, 124, 144};
    for (int offset = 4; offset < 152; offset += 4)
        if (std::find(std::begin(ints), std::end(ints), offset) == std::end(ints))
            std::memcpy(reinterpret_cast<char*>(&p) + offset, &v, 4);
}

qvxcTubeParams tubeRecord(int type)
{
    qvxcTubeParams p;
    qvxcTubeTypes::loadTubeType(type, &p);
    return p;
}

template <typename T>
class TubeStage : public ::testing::Test
{
};

struct FloatStage
{
    using T = float;
    using Stage = qvxcTube3<float, 0>;
};
struct DoubleStage
{
    using T = double;
    using Stage = qvxcTube3<double, 1>;
};
using StageTypes = ::testing::Types<FloatStage, DoubleStage>;
TYPED_TEST_SUITE(TubeStage, StageTypes);

template <typename Stage>
std::unique_ptr<Stage> preparedStage(const qvxcTubeParams& p, double rate = 44100)
{
    qvxcTubeParams copy = p;
    auto stage = std::make_unique<Stage>();
    stage->prepare(typename std::remove_reference_t<decltype(stage->m_sampleRate)>(rate), &copy);
    return stage;
}

} // namespace

TYPED_TEST(TubeStage, PlateCurrentModels)
{
    using T = typename TypeParam::T;
    // the model runs in double in both engines; float rounds its result
    // (it lost 1e-3 in ln(1 + small) below the knee when it ran in float)
    const double tolerance = std::is_same_v<T, float> ? 1e-6 : 1e-12;
    struct Case { int type; double Ep, grid, published; };
    const Case cases[] = {
        {1, 250, 0, 2.0876e-3}, {1, 250, -2, 2.919e-4}, {1, 250, -5, 5.108e-9},
        {15, 245, 0, 0.11502},  {15, 245, -30, 4.463e-5}, {5, 180, -1.5, 0}, {9, 400, -20, 0},
    };
    for (const Case& c : cases) {
        typename TypeParam::Stage stage;
        stage.m_params = tubeRecord(c.type);
        stage.m_triode = qvxcTubeTypes::isTriode(c.type);
        stage.m_plateVolt = T(c.Ep);
        const double expected = koren(stage.m_triode, stage.m_params, c.Ep, c.grid);
        const double got = stage.transfer(T(c.grid));
        EXPECT_NEAR(got / expected, 1.0, tolerance) << c.type << " at " << c.grid;
        if (c.published != 0) {
            EXPECT_NEAR(got / c.published, 1.0, std::max(tolerance, 3e-4)) << c.type << " at " << c.grid;
        }
    }
}

TYPED_TEST(TubeStage, PentodeFarBelowCutOffIsExactlyZeroAndTriodeNotBelowMinus10)
{
    using T = typename TypeParam::T;
    typename TypeParam::Stage stage;
    stage.m_params = tubeRecord(15);
    stage.m_triode = false;
    stage.m_plateVolt = T(245);
    EXPECT_EQ(stage.transfer(T(-400)), T(0));

    // The triode's current goes negative only with a broken record: a
    // negative kg1, or an integral exponent that a negative plate voltage
    // meets. Far below -10 it is held at -10; just below 0 it is left alone.
    struct Case { float kg1, ex; double Ep, x, expected; };
    const Case cases[] = {
        {-1e-3f, 1.4f, 250, 0, -10},            // -(E1 ^ 1.4) / 1e-3
        {1e-3f, 1.0f, -250, 0, -10},            // E1 < 0 to the power 1
        {1060.0f, 1.0f, -250, 0, std::nan("")}, // the same over type 1's kg1: about -2.4e-3
    };
    stage.m_triode = true;
    for (const Case& c : cases) {
        stage.m_params = tubeRecord(1);
        stage.m_params.kg1 = c.kg1;
        stage.m_params.ex = c.ex;
        stage.m_plateVolt = T(c.Ep);
        const double unclamped = koren(true, stage.m_params, c.Ep, c.x);
        const double got = double(stage.transfer(T(c.x)));
        if (std::isnan(c.expected)) {
            ASSERT_LT(unclamped, 0.0);
            ASSERT_GT(unclamped, -10.0);
            EXPECT_NEAR(got / unclamped, 1.0, 1e-5) << c.Ep;
        } else {
            ASSERT_LT(unclamped, -10.0) << c.Ep;
            EXPECT_EQ(got, c.expected) << c.Ep;
        }
    }
}

TYPED_TEST(TubeStage, PlateFollowerOperatingPoint)
{
    using T = typename TypeParam::T;
    typename TypeParam::Stage stage;
    stage.m_params = tubeRecord(1);
    stage.m_row = 0;
    stage.operatingPoint();
    stage.updateEffectiveSupply();
    EXPECT_NEAR(double(stage.m_plateCurrent), 250.0 / (1000 * (100 + 62.5 + 101)), 1e-9);
    EXPECT_NEAR(double(stage.m_plateCurrent), 9.4877e-4, 1e-8);
    EXPECT_NEAR(double(stage.m_plateVolt), 155.12, 0.01);
    EXPECT_EQ(stage.m_clipCurrent, T(250));

    stage.m_row = 1; // the sagged-supply table
    stage.operatingPoint();
    stage.updateEffectiveSupply();
    const double supply = 250.0 * double(0.85f);
    EXPECT_NEAR(double(stage.m_supplyVolt), supply, 1e-4);
    EXPECT_NEAR(double(stage.m_plateCurrent), supply / (1000 * 263.5), 1e-9);
}

TYPED_TEST(TubeStage, OperatingPointByConfiguration)
{
    using T = typename TypeParam::T;
    typename TypeParam::Stage stage;
    stage.m_row = 0;
    stage.m_params = tubeRecord(15);
    stage.operatingPoint();
    stage.updateEffectiveSupply();
    EXPECT_EQ(stage.m_plateCurrent, T(1001)); // push-pull: prepare sets it
    EXPECT_NEAR(double(stage.m_clipCurrent), 2.0 * 250 / (1000.0 + 100), 1e-6);
    EXPECT_NEAR(double(stage.m_plateVolt), 0.98 * 250, 1e-4);

    stage.m_params.configuration = 3;
    stage.m_params.cathodeResistor = 0.13f;
    stage.operatingPoint();
    const double Rk = 0.13f;
    EXPECT_NEAR(double(stage.m_plateCurrent), 250 / (1000 * (1.7f + Rk * 12)), 1e-6);
    EXPECT_NEAR(double(stage.m_clipCurrent), 2.0 * 250 / (1000 * Rk * 12 + 100), 1e-5);
    stage.m_params.forceBias = 2006;
    stage.operatingPoint();
    EXPECT_EQ(stage.m_plateCurrent, T(1001));
}

TYPED_TEST(TubeStage, BiasShiftTimeRepairStaysInTheCallersRecord)
{
    using T = typename TypeParam::T;
    struct Case { float given, stored; };
    const Case cases[] = {{0, 25}, {0.02f, 25}, {-3, 25}, {1e-40f, 25}, {0.03f, 0.03f}, {40, 40}, {NAN, NAN}};
    for (const Case& c : cases) {
        qvxcTubeParams p = tubeRecord(1);
        p.biasShiftTime = c.given;
        typename TypeParam::Stage stage;
        stage.prepare(T(44100), &p);
        if (std::isnan(c.stored)) {
            EXPECT_TRUE(std::isnan(p.biasShiftTime));
        } else {
            EXPECT_EQ(p.biasShiftTime, c.stored) << c.given;
        }
        // the copy keeps the old value
        EXPECT_EQ(std::memcmp(&stage.m_params.biasShiftTime, &c.given, 4), 0) << c.given;
    }
    // a repaired record behaves as one with 25
    qvxcTubeParams a = tubeRecord(1), b = tubeRecord(1);
    a.biasShiftTime = 0;
    typename TypeParam::Stage sa, sb;
    sa.prepare(T(44100), &a);
    sb.prepare(T(44100), &b);
    for (int i = 0; i < 2000; ++i) {
        const T x = T(2 * std::sin(i * 0.05));
        ASSERT_EQ(sa.processSample(x, T(1), 0), sb.processSample(x, T(1), 0)) << i;
    }
}

TYPED_TEST(TubeStage, CutOffSearch)
{
    // type 1: the first whole grid voltage without current, less one
    auto s = preparedStage<typename TypeParam::Stage>(tubeRecord(1));
    EXPECT_LT(double(s->m_inputLow), -5);
    EXPECT_GT(double(s->m_inputLow), -60);
    EXPECT_EQ(s->m_inputLow, std::floor(s->m_inputLow));

    // a triode without current at 0 V stops at once
    qvxcTubeParams dead = tubeRecord(1);
    dead.mu = -0.001f; // exp underflows: no current anywhere
    s = preparedStage<typename TypeParam::Stage>(dead);
    EXPECT_EQ(s->m_inputLow, -1);
    EXPECT_TRUE(s->m_disabled); // and nothing usable is left of it

    // a pentode that conducts down to -199 V
    qvxcTubeParams open = tubeRecord(15);
    open.mu = 0.01f;
    typename TypeParam::Stage stage;
    stage.m_params = open;
    stage.prepare(typename TypeParam::T(44100), &open);
    EXPECT_EQ(stage.m_inputLow, -201);
}

TYPED_TEST(TubeStage, TriodeTableSlopeAtBiasIsTheStageGain)
{
    for (int type : {0, 1, 2, 4, 5, 6, 11, 12, 16, 17}) {
        qvxcTubeParams p = tubeRecord(type);
        auto s = preparedStage<typename TypeParam::Stage>(p);
        const double mu = p.mu, Rp = p.plateLoad, ra = p.plateResistance;
        const double A = mu * Rp / (Rp + ra);
        const double b = s->m_bias[0][0];
        const double slope = (s->m_table.lookup(b + 0.01, 0) - s->m_table.lookup(b - 0.01, 0)) / 0.02;
        EXPECT_NEAR(slope / A, 1.0, 1e-3) << type;
        EXPECT_NEAR(double(s->m_maxGain) / A, 1.0, 1e-6) << type;
        // the triode bias is the cathode voltage of the idle current
        EXPECT_NEAR(b, double(p.cathodeResistor) * s->m_idleCurrent * 1000, 1e-6) << type;
    }
}

TYPED_TEST(TubeStage, HardClipIsFlatAndSoftClipKeepsRising)
{
    qvxcTubeParams p = tubeRecord(1);
    p.clipLimit = 0.5f; // 125 V: well inside the table
    auto hard = preparedStage<typename TypeParam::Stage>(p);
    p.clipSoftness = 1;
    auto soft = preparedStage<typename TypeParam::Stage>(p);

    const double limit = 0.5 * 250; // table 0: the full supply
    const auto* th = hard->m_table.rows[0].data;
    int first = 0;
    while (first < 4096 && !(th[first] > limit))
        ++first;
    ASSERT_LT(first, 4000);
    for (int i = first + 1; i < 4096; ++i)
        ASSERT_EQ(th[i], th[first]) << i;

    const auto* ts = soft->m_table.rows[0].data;
    const double k = std::sqrt(0.99);
    int firstSoft = 0;
    while (!(ts[firstSoft] > limit))
        ++firstSoft;
    const double rise = ts[firstSoft] - ts[firstSoft - 1];
    EXPECT_NEAR(double(ts[firstSoft + 1] - ts[firstSoft]), rise * k, std::abs(rise) * 1e-4);
    EXPECT_GT(ts[4095], ts[firstSoft]);
}

TYPED_TEST(TubeStage, PushPullTablesPassThroughZeroAtTheBias)
{
    for (int type : {3, 7, 8, 9, 10, 13, 14, 15}) {
        auto s = preparedStage<typename TypeParam::Stage>(tubeRecord(type));
        for (int row = 0; row < 2; ++row) {
            const double at = s->m_table.lookup(s->m_bias[row][0], row);
            const double span = s->m_table.rows[row].data[4095] - s->m_table.rows[row].data[0];
            EXPECT_NEAR(at / span, 0.0, 1e-3) << type << " row " << row;
        }
        EXPECT_EQ(s->m_idleOutput[0], s->m_table.lookup(s->m_bias[0][0], 0));
    }
}

TYPED_TEST(TubeStage, SagFactorOneGivesEqualTables)
{
    qvxcTubeParams p = tubeRecord(8);
    p.saggedSupplyFactor = 1;
    auto s = preparedStage<typename TypeParam::Stage>(p);
    EXPECT_EQ(std::memcmp(s->m_table.rows[0].data, s->m_table.rows[1].data,
                          4096 * sizeof(typename TypeParam::T)),
              0);
    p.saggedSupplyFactor = 0.7f;
    s = preparedStage<typename TypeParam::Stage>(p);
    EXPECT_NE(s->m_table.rows[0].data[4000], s->m_table.rows[1].data[4000]);
}

TYPED_TEST(TubeStage, DisabledStageIsAnInvertingBypass)
{
    using T = typename TypeParam::T;
    for (int type : {1, 15}) {
        qvxcTubeParams p = tubeRecord(type);
        p.disabled = 2006;
        p.configuration = type == 1 ? 0 : 3;
        auto s = preparedStage<typename TypeParam::Stage>(p);
        EXPECT_TRUE(s->m_disabled);
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(s->m_bias[row][0], T(0));
            EXPECT_EQ(s->m_table.rows[row].data[0], s->m_inputLow);
            EXPECT_NEAR(double(s->m_table.lookup(T(3.25), row)), 3.25, 1e-4);
        }
        EXPECT_EQ(s->m_maxGain, T(1));
        EXPECT_EQ(s->m_attenuation, T(1));
        EXPECT_EQ(s->m_outputScale, T(1));
        EXPECT_EQ(s->m_idleCurrent, T(0));
        EXPECT_EQ(s->m_idleGrid, T(0));
        EXPECT_EQ(s->getGainFactor(), T(1));
        // no grid-current limit either: loud signals pass unchanged
        for (int i = 0; i < 3000; ++i) {
            const T x = T(20 * std::sin(i * 0.03));
            ASSERT_NEAR(double(s->processSample(x, T(0.7), 1)), -double(x), 1e-4 * 20) << type << " " << i;
        }
        p.configuration = 2;
        s = preparedStage<typename TypeParam::Stage>(p);
        for (int i = 0; i < 3000; ++i) {
            const T x = T(5 * std::sin(i * 0.01));
            const double y = s->processPushPull(x, -x, T(1), 0);
            if (i > 100) { // after the interpolation filters' delay
                ASSERT_LT(std::abs(y), 12.0) << i;
            }
        }
    }
}

TYPED_TEST(TubeStage, CharacterFilters)
{
    using T = typename TypeParam::T;
    qvxcTubeParams p = tubeRecord(1);
    p.character = 2; // "Bright"
    typename TypeParam::Stage s;
    s.prepare(T(48000), &p);
    // The second channel's filters are the first one's.
    EXPECT_EQ(s.m_preEmphasisB.m_proc.b1, s.m_preEmphasis.m_proc.b1);
    EXPECT_EQ(s.m_deEmphasisB.m_proc.a2, s.m_deEmphasis.m_proc.a2);

    // an index outside 0..15 leaves the previous settings, clears the state
    const T frequency = s.m_preEmphasis.m_frequency;
    const T deGainDb = s.m_deEmphasis.m_bandGainDb;
    s.m_preEmphasis.m_proc.x1[0] = T(3);
    p.character = 16;
    s.prepare(T(48000), &p);
    EXPECT_EQ(s.m_preEmphasis.m_frequency, frequency);
    EXPECT_EQ(s.m_preEmphasis.m_proc.x1[0], T(0));
    p.character = -1;
    s.prepare(T(48000), &p);
    EXPECT_EQ(s.m_deEmphasis.m_bandGainDb, deGainDb);

    // "No character" with 6 dB of headroom: -6 dB before, +6 dB after for a triode
    p.character = 5;
    p.extraHeadroom = 6;
    s.prepare(T(48000), &p);
    EXPECT_EQ(s.m_preEmphasis.m_bandGainDb, T(0));
    EXPECT_NEAR(double(s.m_preEmphasis.m_gain), std::exp(-6 / 8.656), 1e-6);
    EXPECT_NEAR(double(s.m_deEmphasis.m_gain), std::exp(6 / 8.656), 1e-5);
    EXPECT_NEAR(double(s.m_deEmphasisB.m_gain), std::exp(6 / 8.656), 1e-5);
    qvxcTubeParams q = tubeRecord(15);
    q.extraHeadroom = 6;
    s.prepare(T(48000), &q);
    EXPECT_NEAR(double(s.m_preEmphasis.m_gain), std::exp(-6 / 8.656), 1e-6);
    EXPECT_EQ(s.m_deEmphasis.m_gain, T(1));
}

TYPED_TEST(TubeStage, CathodeBypassAndMillerFilters)
{
    using T = typename TypeParam::T;
    qvxcTubeParams p = tubeRecord(1);
    typename TypeParam::Stage s;
    s.prepare(T(44100), &p);
    // bypassed: Rk || (Rp + ra) / (mu + 1) with Ck
    const double Rc = 1000.0 * 162.5 / 101, R = 1 / (1 / 1000.0 + 1 / Rc);
    EXPECT_NEAR(double(s.getBypassCutFrequency()), 1 / (6.283185 * R * 1e-6), 0.01);
    const double Ab = 100.0 * 100 / 162.5, Au = 100.0 * 100 / 263.5;
    EXPECT_NEAR(double(s.getBypassGainDb()), -8.656 * std::log(Ab / Au), 1e-4);
    EXPECT_EQ(s.m_cathodeShelf.m_type, 8);
    EXPECT_EQ(s.m_bypassDc.m_gain, s.m_invMaxGain);
    // Miller: C = Cgk + Cgp (A + 1), R = Rg
    const double C = 2.3e-12 + 2.4e-12 * (Ab + 1);
    EXPECT_NEAR(double(s.getMillerFrequency()) * (6.283185 * 68000 * C), 1.0, 1e-5);
    EXPECT_EQ(s.m_miller.m_type, 4);

    p.cathodeUnbypassed = 2006;
    s.prepare(T(44100), &p);
    EXPECT_EQ(s.getBypassCutFrequency(), T(-1));
    EXPECT_EQ(s.getBypassGainDb(), T(0));
    EXPECT_EQ(s.m_bypassDc.m_gain, T(0));
    EXPECT_EQ(s.m_bypassDc2x.m_gain, T(0));
    EXPECT_EQ(s.m_bypassLow.m_gain, T(0));
    EXPECT_EQ(s.m_cathodeShelf.m_type, 2); // neutral
    EXPECT_NEAR(double(s.m_maxGain), 100.0 * 100 / 263.5, 1e-3);

    // a tiny grid resistor puts the Miller pole above fs / 2
    p = tubeRecord(1);
    p.gridResistor = 0.01f;
    s.prepare(T(44100), &p);
    EXPECT_GT(double(s.getMillerFrequency()), 22050);
    EXPECT_EQ(s.m_miller.m_type, 2);
    EXPECT_EQ(s.m_miller2x.m_type, 2);
    EXPECT_EQ(s.m_millerInput.m_type, 4);
    EXPECT_NEAR(double(s.m_millerInput.m_frequency), 0.49 * 44100, 0.01);
    p.gridResistor = 0;
    s.prepare(T(44100), &p);
    EXPECT_TRUE(std::isfinite(s.getMillerFrequency()));
}

TYPED_TEST(TubeStage, TopCutCornerIsRandomWithinItsRangeAndSeedable)
{
    using T = typename TypeParam::T;
    qvxcTubeParams p = tubeRecord(1);
    typename TypeParam::Stage s;
    std::vector<double> corners;
    qvxSeedTubeTopCut(42);
    for (int i = 0; i < 40; ++i) {
        s.prepare(T(96000), &p);
        corners.push_back(s.m_topCut.m_frequency);
        EXPECT_GE(corners.back(), 15500);
        EXPECT_LE(corners.back(), 17499);
        EXPECT_EQ(corners.back(), std::floor(corners.back()));
    }
    EXPECT_GT(*std::max_element(corners.begin(), corners.end()),
              *std::min_element(corners.begin(), corners.end()));
    qvxSeedTubeTopCut(42);
    s.prepare(T(96000), &p);
    EXPECT_EQ(double(s.m_topCut.m_frequency), corners[0]);
}

// The filtered step is the plain step behind the top cut: the grid chain is
// linear, so the low pass may stand at its end or ahead of it. A tone above
// the corner tells the two steps apart; a plain step, filtered or not, would
// not match.
TYPED_TEST(TubeStage, TheFilteredStepIsThePlainStepBehindTheTopCut)
{
    using T = typename TypeParam::T;
    const double rate = 96000;
    qvxSeedTubeTopCut(7);
    auto filtered = preparedStage<typename TypeParam::Stage>(tubeRecord(1), rate);
    qvxSeedTubeTopCut(7);
    auto plain = preparedStage<typename TypeParam::Stage>(tubeRecord(1), rate);
    auto topCut = filtered->m_topCut;
    topCut.clearHistory();
    ASSERT_EQ(double(topCut.m_frequency), double(plain->m_topCut.m_frequency));

    double worst = 0, peak = 0;
    std::complex<double> highFiltered, highPlain;   // the 19 kHz line of each
    auto unfiltered = preparedStage<typename TypeParam::Stage>(tubeRecord(1), rate);
    for (int i = 0; i < 9600; ++i) {
        const double t = i / rate;
        const T x = T(0.3 * std::sin(2 * M_PI * 1000 * t) + 0.3 * std::sin(2 * M_PI * 19000 * t));
        const double a = filtered->processSampleFiltered(x, T(1), 0);
        const double b = plain->processSample(topCut.runSecondOrder(x, 0), T(1), 0);
        const double u = unfiltered->processSample(x, T(1), 0);
        worst = std::max(worst, std::abs(a - b));
        peak = std::max(peak, std::abs(a));
        if (i >= 4800) {
            const std::complex<double> line = std::polar(1.0, 2 * M_PI * 19000 * t);
            highFiltered += a * line;
            highPlain += u * line;
        }
    }
    EXPECT_GT(peak, 0.1);
    EXPECT_LT(worst, (std::is_same_v<T, float> ? 1e-4 : 1e-9) * peak);
    // 19 kHz lies above the 15.5 to 17.5 kHz corner
    EXPECT_LT(std::abs(highFiltered), 0.8 * std::abs(highPlain));
}

TYPED_TEST(TubeStage, LinkNextStage)
{
    using T = typename TypeParam::T;
    qvxcTubeParams p = tubeRecord(1);
    typename TypeParam::Stage a, b;
    a.prepare(T(44100), &p);
    b.prepare(T(44100), &p);
    EXPECT_EQ(a.m_nextStage, nullptr);
    a.linkNextStage(&b, T(16000));
    for (auto* s : {&a, &b}) {
        EXPECT_EQ(s->m_cathodeShelf.m_type, 2);
        EXPECT_EQ(s->m_cathodeShelf.m_frequency, T(320));
        EXPECT_EQ(s->m_cathodeShelf.m_bandGainDb, T(-2));
        EXPECT_EQ(s->m_cathodeShelf.m_q, T(0.5));
        EXPECT_EQ(s->m_cathodeShelf.m_gain, T(1));
    }
    EXPECT_EQ(a.m_kiloLow.m_frequency, T(16000));
    EXPECT_EQ(a.m_kiloLow.m_type, 4);
    EXPECT_EQ(b.m_kiloLow.m_frequency, T(1000));
    EXPECT_EQ(a.m_nextStage, &b);
    EXPECT_EQ(b.m_nextStage, nullptr);

    // preparing A again undoes its settings but keeps the link
    a.prepare(T(44100), &p);
    EXPECT_EQ(a.m_cathodeShelf.m_type, 8);
    EXPECT_EQ(a.m_kiloLow.m_frequency, T(1000));
    EXPECT_EQ(a.m_nextStage, &b);
    EXPECT_EQ(b.m_cathodeShelf.m_type, 2);

    // at 32 kHz the link frequency is limited by the filter
    a.prepare(T(32000), &p);
    a.linkNextStage(&b, T(16000));
    EXPECT_NEAR(double(a.m_kiloLow.m_frequency), 0.49 * 32000, 0.01);
}

TYPED_TEST(TubeStage, GainFactor)
{
    using T = typename TypeParam::T;
    qvxcTubeParams p = tubeRecord(1);
    p.attenuationDb = -6;
    auto s = preparedStage<typename TypeParam::Stage>(p);
    EXPECT_NEAR(double(s->getGainFactor()), double(s->m_maxGain) * std::exp(-6 / 8.656), 1e-4);
    p.normalizeGain = 2006;
    s = preparedStage<typename TypeParam::Stage>(p);
    EXPECT_EQ(s->getGainFactor(), T(1));
    EXPECT_EQ(s->m_coupling.m_gain, s->m_invMaxGain);
}

TYPED_TEST(TubeStage, DenormalInputOnAnAudioThreadActsAsZero)
{
    // The stage flushes nothing itself: on a thread with the audio threads'
    // modes (flush-to-zero, denormals-are-zero) a denormal input is read as 0
    // and the steps give exactly what silence gives.
    using T = typename TypeParam::T;
    qvxScopedFlushDenormals audioThreadModes;
    const qvxcTubeParams p = tubeRecord(1);
    const T tiny[] = {std::numeric_limits<T>::denorm_min(), -std::numeric_limits<T>::denorm_min(),
                      std::numeric_limits<T>::min() / T(3)};
    for (T v : tiny) {
        auto zero = preparedStage<typename TypeParam::Stage>(p);
        auto test = preparedStage<typename TypeParam::Stage>(p);
        for (int i = 0; i < 50; ++i) {
            ASSERT_EQ(test->processSample(v, T(1), 0), zero->processSample(T(0), T(1), 0));
            ASSERT_EQ(test->processSampleOversampled(v, T(1), 1), zero->processSampleOversampled(T(0), T(1), 1));
        }
    }
}

TYPED_TEST(TubeStage, FullSupplyWeightIgnoresTheSaggedTable)
{
    using T = typename TypeParam::T;
    for (TubeStep step : {TubeStep::single, TubeStep::oversampled, TubeStep::pushPull}) {
        const qvxcTubeParams p = tubeRecord(step == TubeStep::pushPull ? 8 : 1);
        auto a = preparedStage<typename TypeParam::Stage>(p);
        auto b = preparedStage<typename TypeParam::Stage>(p);
        // a wrecked table 1 in a step table of b's own (the tables b reads
        // are shared; their end slopes are both tables')
        using Stage = typename TypeParam::Stage;
        std::shared_ptr<T[]> wrecked(new T[2 * Stage::stepRowSize]);
        std::copy(b->m_stepTable.get(), b->m_stepTable.get() + 2 * Stage::stepRowSize, wrecked.get());
        for (int i = 0; i < Stage::stepRowSize; ++i)
            wrecked[Stage::stepRowSize + i] = T(1e6 * (i % 7));
        b->m_stepTable = wrecked;
        std::vector<double> ya, yb;
        for (auto* s : {a.get(), b.get()}) {
            auto& y = s == a.get() ? ya : yb;
            for (int i = 0; i < 3000; ++i) {
                const T x = T(3 * std::sin(i * 0.02));
                y.push_back(step == TubeStep::single        ? s->processSample(x, T(1), 0)
                            : step == TubeStep::oversampled ? s->processSampleOversampled(x, T(1), 0)
                                                            : s->processPushPull(x, -x, T(1), 0));
            }
        }
        EXPECT_EQ(ya, yb) << tubeStepName(step);
    }
}

TYPED_TEST(TubeStage, PushPullPhasesKeepTheirOwnHistory)
{
    // With its own history per phase the pair is symmetric: swapping the two
    // phases negates the output exactly.
    using T = typename TypeParam::T;
    const qvxcTubeParams p = tubeRecord(15);
    auto a = preparedStage<typename TypeParam::Stage>(p);
    auto b = preparedStage<typename TypeParam::Stage>(p);
    a->setClipState(0, T(0.25));
    b->setClipState(0, T(0.25));
    const T held = a->clipState(0);
    for (int i = 0; i < 5000; ++i) {
        const T x = T(30 * std::sin(i * 0.031) + 5 * std::sin(i * 0.17));
        const T y = T(-25 * std::sin(i * 0.029 + 0.3));
        const T ya = a->processPushPull(x, y, T(0.6), 0);
        const T yb = b->processPushPull(y, x, T(0.6), 0);
        ASSERT_EQ(ya, -yb) << i;
    }
    EXPECT_EQ(a->clipState(0), held); // push-pull leaves the bias feedback alone
}

TYPED_TEST(TubeStage, PushPullStepOfASingleEndedStageReadsOnlyTheFirstPhase)
{
    using T = typename TypeParam::T;
    qvxcTubeParams p = tubeRecord(15);
    p.configuration = 3;
    p.cathodeResistor = 0.13f;
    auto a = preparedStage<typename TypeParam::Stage>(p);
    auto b = preparedStage<typename TypeParam::Stage>(p);
    const T idle = a->m_idleOutput[0];
    for (int i = 0; i < 2000; ++i) {
        const T x = T(4 * std::sin(i * 0.05));
        ASSERT_EQ(a->processPushPull(x, T(0), T(1), 0), b->processPushPull(x, T(100 * std::cos(i * 0.3)), T(1), 0));
    }
    EXPECT_EQ(b->m_preEmphasisB.m_proc.x1[0], T(0));
    EXPECT_FALSE(b->m_idleOutputSeen[0]);
    EXPECT_EQ(b->m_idleOutput[0], idle);
}

TYPED_TEST(TubeStage, PlateFollowerStartsWithoutAStepThroughTheCouplingFilter)
{
    // The steps feed the coupling filter the output less the reference, so
    // after a preparation its input rests at 0: silence gives exactly 0 first,
    // and what follows is only the bias feedback settling, far below the idle
    // output (a coupling filter preset with the idle output would ring out
    // with about that value).
    using T = typename TypeParam::T;
    for (int type : {1, 2, 5, 12}) {
        auto s = preparedStage<typename TypeParam::Stage>(tubeRecord(type), 48000);
        for (int pass = 0; pass < 2; ++pass) {
            const double idle = s->m_idleOutput[0];
            ASSERT_GT(idle, 10);
            double peak = 0;
            for (int i = 0; i < 96; ++i) {
                const T y = pass == 0 ? s->processSample(T(0), T(1), 0) : s->processSampleOversampled(T(0), T(1), 1);
                if (i == 0) {
                    EXPECT_LT(std::abs(double(y)), 1e-3 * idle) << type;
                }
                peak = std::max(peak, std::abs(double(y)));
            }
            EXPECT_LT(peak, 0.3 * idle) << type;
            s->prepare(T(48000), &s->m_params);
        }
    }
}

TYPED_TEST(TubeStage, ReferenceOutputIsTheFirstEvaluation)
{
    using T = typename TypeParam::T;
    auto s = preparedStage<typename TypeParam::Stage>(tubeRecord(1));
    EXPECT_FALSE(s->m_idleOutputSeen[1]);
    // the operating point less the bias feedback's idle shift
    const double shift = s->clipState(1);
    s->processSample(T(0), T(0.5), 1);
    EXPECT_TRUE(s->m_idleOutputSeen[1]);
    EXPECT_FALSE(s->m_idleOutputSeen[0]);
    const double expected = 0.5 * s->m_table.lookup(T(s->m_bias[0][1] - shift), 0) +
                            0.5 * s->m_table.lookup(T(s->m_bias[1][1] - shift), 1);
    EXPECT_NEAR(double(s->m_idleOutput[1]), expected, 1e-9 + std::abs(expected) * 1e-6);
}

// With every filter of the steps neutral and the bias feedback muted, a step's
// output is the nonlinearity itself: the table lookup (interpolating inside,
// following the end slopes outside) less the grid-current term above the clip
// input.
template <typename Stage>
void flattenSteps(Stage& s)
{
    for (auto* f : {&s.m_preEmphasis, &s.m_preEmphasisB, &s.m_cathodeShelf, &s.m_miller, &s.m_coupling,
                    &s.m_deEmphasis, &s.m_nyquistLow, &s.m_nyquistLowB, &s.m_upperLow})
        f->setupFlat(false);
    for (auto* f : {&s.m_bypassLow, &s.m_bypassLow2x, &s.m_bypassDc, &s.m_bypassDc2x, &s.m_biasShiftLow,
                    &s.m_biasShiftLow2x}) {
        f->setupFlat(true);
        f->clearHistory(); // the preparation starts the feedback at its idle values
    }
    s.m_idleOutputSeen[0] = s.m_idleOutputSeen[1] = true;
    s.m_idleOutput[0] = s.m_idleOutput[1] = 0;
    // the steps read the tables relative to the rest output: here, as they are
    s.m_restOutput = 0;
    s.m_idleRelative[0] = s.m_idleRelative[1] = 0;
    // the feedback's idle shift, dropped with the feedback
    s.m_restShift = 0;
    s.setClipState(0, 0);
    s.setClipState(1, 0);
    s.deriveStepFactors();
}

TYPED_TEST(TubeStage, StepsReadTheTablesByTheLookupRule)
{
    using T = typename TypeParam::T;
    auto s = preparedStage<typename TypeParam::Stage>(tubeRecord(1));
    flattenSteps(*s);
    const double ci = s->m_clipInput[0];
    const double divider = s->m_gridDivider;
    const double P = 1 / (1 / 100000.0 + 1 / (1000.0 * 101));
    EXPECT_NEAR(divider, P / (P + 62500 + 68000), 1e-6);
    const double w = 0.75;
    auto M = [&](double g) {
        double m = 0;
        for (int row = 0; row < 2; ++row) {
            const double k = g > s->m_clipInput[row] ? g - s->m_clipInput[row] : 0;
            m += (row == 0 ? w : 1 - w) * (double(s->m_table.lookup(T(g + s->m_bias[row][0]), row)) - k * divider);
        }
        return m;
    };
    const double low = s->m_inputLow, high = s->m_inputHigh;
    // the same stage again for the oversampled step that reads the ends side by side
    auto e = preparedStage<typename TypeParam::Stage>(tubeRecord(1));
    flattenSteps(*e);
    const qvxcSag<T> sag{T(1) - T(w)};
    for (double g : {low - 300.0, low - 0.5, ci - 0.5, ci, ci + 0.25, ci + 1.0, high - 1.3, high + 0.1, high + 500}) {
        const double expected = M(g), tolerance = 1e-9 + std::abs(expected) * (sizeof(T) == 4 ? 1e-5 : 1e-12);
        EXPECT_NEAR(-double(s->processSample(T(g), T(w), 0)), expected, tolerance) << g;
        s->processSampleOversampled(T(g), T(w), 1); // the second call interpolates g with itself
        EXPECT_NEAR(-double(s->processSampleOversampled(T(g), T(w), 1)), expected, tolerance) << g;
        e->template processSampleOversampled<true>(T(g), sag, 1);
        EXPECT_NEAR(-double(e->template processSampleOversampled<true>(T(g), sag, 1)), expected, tolerance) << g;
    }

    // push-pull: the difference of the two phases' table values, no clip term
    s = preparedStage<typename TypeParam::Stage>(tubeRecord(15));
    flattenSteps(*s);
    const double b = s->m_bias[0][0];
    for (double p : {-500.0, -40.0, 0.0, 3.3, 60.0, 900.0}) {
        const double n = -0.5 * p;
        const double expected = s->m_table.lookup(T(p + b), 0) - s->m_table.lookup(T(n + b), 0);
        s->processPushPull(T(p), T(n), T(1), 0);
        EXPECT_NEAR(-double(s->processPushPull(T(p), T(n), T(1), 0)), expected,
                    (1 + std::abs(expected)) * (sizeof(T) == 4 ? 1e-5 : 1e-12)) << p;
    }
}

// Pentode operating points as the tables give them. A push-pull pair idles at
// (0.4 + 0.5 biasClass) of its clip current, found on the plate-current curve:
// with a plate load of 1 kOhm that current lies above the curve's value at
// 0 V, so the bias is a positive grid voltage. A cathode-biased pentode's
// table is in amperes while its grid-current term is volts times a resistor
// ratio, so above the clip input the term outweighs the table's rise and the
// output folds back.
TYPED_TEST(TubeStage, PentodeOperatingPointsFollowTheirTables)
{
    using T = typename TypeParam::T;
    const double floatSlack = sizeof(T) == 4 ? 1e-3 : 1e-9;
    // the grid voltage at which scale x current first reaches target (current rises with the grid)
    auto gridFor = [](const qvxcTubeParams& p, double Ep, double scale, double target, double lo, double hi) {
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            (scale * koren(false, p, Ep, mid) < target ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    };

    for (int type : {3, 7, 8, 9, 10, 13, 14, 15}) {
        const qvxcTubeParams p = tubeRecord(type);
        auto s = preparedStage<typename TypeParam::Stage>(p);
        const double step = (double(s->m_inputHigh) - double(s->m_inputLow)) / 4096;
        for (int row = 0; row < 2; ++row) {
            const double supply = 250.0 * (row == 1 ? double(0.85f) : 1.0);
            const double clip = 2 * supply / (1000.0 * 1 + 100);
            const double bias =
                gridFor(p, 0.98 * supply, 1, (0.4 + 0.5 * 0.5) * clip, s->m_inputLow, s->m_inputHigh);
            EXPECT_NEAR(double(s->m_bias[row][0]), bias, step + floatSlack) << type << " row " << row;
            EXPECT_GT(bias, 10.0) << type;
        }
    }

    qvxcTubeParams p = tubeRecord(15);
    p.configuration = 3;
    p.cathodeResistor = 0.13f;
    auto s = preparedStage<typename TypeParam::Stage>(p);
    const double Rk = 0.13f, mu = 11, Rp = 1, ra = 1.7f, Rg = 2;
    const double idle = 250 / (1000 * (ra + Rk * (mu + 1)));
    const double bias = -(Rk * idle * 1000);
    EXPECT_NEAR(double(s->m_bias[0][0]), bias, 1e-9 + std::abs(bias) * floatSlack);
    const double P = 1 / (1 / (1000 * Rp) + 1 / (1000 * Rk * (mu + 1)));
    EXPECT_NEAR(double(s->m_gridDivider), P / (P + 1000 * ra + 1000 * Rg), 1e-6);
    const double scale = idle / koren(false, p, 0.98 * 250, bias);
    const double clip = 2 * 250 / (1000 * Rk * (mu + 1) + 100);
    const double step = (double(s->m_inputHigh) - double(s->m_inputLow)) / 4096;
    const double clipInput = gridFor(p, 0.98 * 250, scale, clip, s->m_inputLow, s->m_inputHigh);
    EXPECT_NEAR(double(s->m_clipInput[0]), clipInput, step + floatSlack);

    flattenSteps(*s);
    auto M = [&](double g) { return -double(s->processSample(T(g), T(1), 0)); };
    const double atClip = M(s->m_clipInput[0]);
    const double beyond = M(s->m_clipInput[0] + 5.0);
    const double tableRise = s->m_table.lookup(T(s->m_clipInput[0] + 5.0 + bias), 0) -
                             s->m_table.lookup(T(s->m_clipInput[0] + bias), 0);
    EXPECT_NEAR(beyond - atClip, tableRise - 5.0 * s->m_gridDivider, 1e-6 + std::abs(atClip) * floatSlack);
    EXPECT_LT(beyond, atClip);
}

// Records that must never give NaN, runaway output or a read outside the tables.
TYPED_TEST(TubeStage, BadRecordsPrepareToAWorkingOrDisabledStage)
{
    using T = typename TypeParam::T;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        int type;
        void (*edit)(qvxcTubeParams&);
    };
    static float sInf, sNan;
    sInf = inf;
    sNan = nan;
    const Case cases[] = {
        {"all zero", 1, [](qvxcTubeParams& p) { p = qvxcTubeParams(); }},
        {"all zero pentode", 15, [](qvxcTubeParams& p) { p = qvxcTubeParams(); p.tubeType = 15; p.configuration = 2; }},
        {"every float NaN", 1, [](qvxcTubeParams& p) { setAllFloats(p, sNan); }},
        {"every float -inf", 15, [](qvxcTubeParams& p) { setAllFloats(p, -sInf); }},
        {"every float denormal", 15, [](qvxcTubeParams& p) { setAllFloats(p, 1e-40f); }},
        {"every float huge", 1, [](qvxcTubeParams& p) { setAllFloats(p, 3e38f); }},
        {"mu NaN", 1, [](qvxcTubeParams& p) { p.mu = sNan; }},
        {"mu zero", 1, [](qvxcTubeParams& p) { p.mu = 0; }},
        {"mu negative", 15, [](qvxcTubeParams& p) { p.mu = -11; }},
        {"mu -1", 1, [](qvxcTubeParams& p) { p.mu = -1; }},
        {"kp zero", 1, [](qvxcTubeParams& p) { p.kp = 0; }},
        {"kg1 zero", 15, [](qvxcTubeParams& p) { p.kg1 = 0; }},
        {"kvb negative", 1, [](qvxcTubeParams& p) { p.kvb = -1e6f; }},
        {"ex huge", 15, [](qvxcTubeParams& p) { p.ex = 1e4f; }},
        {"zero resistances", 1, [](qvxcTubeParams& p) { p.plateLoad = p.plateResistance = p.cathodeResistor = p.gridResistor = 0; }},
        {"zero resistances pentode", 15, [](qvxcTubeParams& p) { p.plateLoad = p.plateResistance = p.cathodeResistor = p.gridResistor = 0; }},
        {"zero plate load", 5, [](qvxcTubeParams& p) { p.plateLoad = 0; }},
        {"negative resistances", 1, [](qvxcTubeParams& p) { p.plateLoad = -100; p.cathodeResistor = -1; }},
        {"negative supply", 1, [](qvxcTubeParams& p) { p.supplyVolt = -250; }},
        {"negative supply pentode", 15, [](qvxcTubeParams& p) { p.supplyVolt = -250; }},
        {"zero supply", 8, [](qvxcTubeParams& p) { p.supplyVolt = 0; }},
        {"huge supply", 1, [](qvxcTubeParams& p) { p.supplyVolt = 1e30f; }},
        {"huge supply pentode", 15, [](qvxcTubeParams& p) { p.supplyVolt = 1e30f; }},
        {"infinite supply", 1, [](qvxcTubeParams& p) { p.supplyVolt = sInf; }},
        {"negative sag", 15, [](qvxcTubeParams& p) { p.saggedSupplyFactor = -3; }},
        {"type 18", 18, [](qvxcTubeParams&) {}},
        {"type -5", -5, [](qvxcTubeParams&) {}},
        {"type 1000 with triode values", 1, [](qvxcTubeParams& p) { p.tubeType = 1000; }},
        {"configuration 7", 1, [](qvxcTubeParams& p) { p.configuration = 7; }},
        {"configuration -1 pentode", 15, [](qvxcTubeParams& p) { p.configuration = -1; }},
        {"triode push-pull", 1, [](qvxcTubeParams& p) { p.configuration = 2; }},
        {"triode single ended", 1, [](qvxcTubeParams& p) { p.configuration = 3; }},
        {"pentode plate follower", 15, [](qvxcTubeParams& p) { p.configuration = 0; p.cathodeResistor = 0.2f; }},
        {"pentode single ended no cathode", 15, [](qvxcTubeParams& p) { p.configuration = 3; }},
        {"forced bias far away", 15, [](qvxcTubeParams& p) { p.forceBias = 2006; p.biasVolt = -1e6f; }},
        {"forced bias NaN", 15, [](qvxcTubeParams& p) { p.forceBias = 2006; p.biasVolt = sNan; }},
        {"bias adjust huge", 1, [](qvxcTubeParams& p) { p.biasAdjust = 1e20f; }},
        {"class beyond B", 15, [](qvxcTubeParams& p) { p.biasClass = 50; }},
        {"negative clip limit", 1, [](qvxcTubeParams& p) { p.clipLimit = -1; }},
        {"negative softness", 15, [](qvxcTubeParams& p) { p.clipSoftness = -1; }},
        {"softness NaN", 15, [](qvxcTubeParams& p) { p.clipSoftness = sNan; }},
        {"negative coupling", 1, [](qvxcTubeParams& p) { p.couplingHz = -10; }},
        {"huge coupling", 15, [](qvxcTubeParams& p) { p.couplingHz = 1e30f; }},
        {"negative capacitances", 1, [](qvxcTubeParams& p) { p.cathodeCapacitor = -1; p.gridCathodeCap = -1; p.gridPlateCap = -1; }},
        {"headroom huge", 1, [](qvxcTubeParams& p) { p.extraHeadroom = 1e6f; }},
        {"headroom negative huge", 1, [](qvxcTubeParams& p) { p.extraHeadroom = -1e6f; }},
        {"attenuation huge", 15, [](qvxcTubeParams& p) { p.attenuationDb = 1e6f; }},
        {"dynamic bias huge", 1, [](qvxcTubeParams& p) { p.dynamicBiasAmount = 1e9f; }},
        {"dynamic bias huge pentode", 15, [](qvxcTubeParams& p) { p.dynamicBiasAmount = 1e9f; }},
        {"treble boost huge", 1, [](qvxcTubeParams& p) { p.cathodeTrebleBoost = 1e9f; }},
        {"character out of range", 1, [](qvxcTubeParams& p) { p.character = 0x7fffffff; }},
        {"bias shift time huge", 1, [](qvxcTubeParams& p) { p.biasShiftTime = 1e30f; }},
        {"normalized, unbypassed", 1, [](qvxcTubeParams& p) { p.normalizeGain = 2006; p.cathodeUnbypassed = 2006; }},
    };
    const double rates[] = {44100, 0, -48000, std::nan("")};
    for (const Case& c : cases) {
        for (double rate : rates) {
            for (TubeStep step : {TubeStep::single, TubeStep::oversampled, TubeStep::pushPull}) {
                qvxcTubeParams p = tubeRecord(c.type);
                c.edit(p);
                auto s = std::make_unique<typename TypeParam::Stage>();
                s->prepare(T(rate), &p);
                SCOPED_TRACE(testing::Message() << c.what << " at " << rate << " " << tubeStepName(step)
                                                << (s->m_disabled ? " (disabled)" : ""));
                double peak = 0;
                for (int i = 0; i < 6000; ++i) {
                    const double a = i < 3000 ? 1.0 : 40.0;
                    const T x = T(a * std::sin(i * 0.0713));
                    const T y = step == TubeStep::single        ? s->processSample(x, T(1), i & 1)
                                : step == TubeStep::oversampled ? s->processSampleOversampled(x, T(0.5), i & 1)
                                                                : s->processPushPull(x, -x, T(0.8), i & 1);
                    ASSERT_TRUE(std::isfinite(y)) << i;
                    peak = std::max(peak, std::abs(double(y)));
                }
                EXPECT_LT(peak, 1e7);
                EXPECT_TRUE(std::isfinite(s->getGainFactor()));
                EXPECT_FALSE(std::isnan(s->getMillerFrequency()));
                EXPECT_FALSE(std::isnan(s->getBypassCutFrequency()));
                EXPECT_FALSE(std::isnan(s->getBypassGainDb()));
            }
        }
    }
}

namespace {

// Records for the channel and start-up checks: a 12AX7 gain stage as loaded,
// the same with strong dynamic bias and an unbypassed 39 k cathode, a
// single-ended EL34 and an EL34 push-pull pair.
struct StageCase
{
    const char* name;
    int type;
    void (*edit)(qvxcTubeParams&);
};
const StageCase kStageCases[] = {
    {"12AX7", 1, [](qvxcTubeParams&) {}},
    {"12AX7 dynamic bias 3, unbypassed 39 k", 1,
     [](qvxcTubeParams& p) {
         p.dynamicBiasAmount = 3;
         p.cathodeUnbypassed = 2006;
         p.cathodeResistor = 39;
     }},
    {"EL34 single ended", 15,
     [](qvxcTubeParams& p) {
         p.configuration = 3;
         p.cathodeResistor = 0.13f;
     }},
    {"EL34 push-pull", 15, [](qvxcTubeParams&) {}},
};

template <typename Stage, typename T>
T runStep(Stage& s, TubeStep step, T x, T w, int c)
{
    if (step == TubeStep::single)
        return s.processSample(x, w, c);
    if (step == TubeStep::oversampled)
        return s.processSampleOversampled(x, w, c);
    return s.processPushPull(x, -x, w, c);
}

} // namespace

TYPED_TEST(TubeStage, StereoRunGivesEachChannelItsMonoRun)
{
    // Nothing of one channel may reach the other: not the filters, not the
    // bias feedback, not the reference output. The channels start on
    // different values so that a shared first-evaluation reference shows.
    using T = typename TypeParam::T;
    for (const StageCase& k : kStageCases) {
        qvxcTubeParams p = tubeRecord(k.type);
        k.edit(p);
        const double amplitude = k.type == 15 ? 40 : 2;
        for (TubeStep step : {TubeStep::single, TubeStep::oversampled, TubeStep::pushPull}) {
            if (step == TubeStep::pushPull && p.configuration != 2)
                continue;
            auto stereo = preparedStage<typename TypeParam::Stage>(p);
            std::unique_ptr<typename TypeParam::Stage> mono[2] = {preparedStage<typename TypeParam::Stage>(p),
                                                                  preparedStage<typename TypeParam::Stage>(p)};
            for (int i = 0; i < 6000; ++i) {
                const T w = T(0.8 + 0.2 * std::sin(0.001 * i));
                const T x[2] = {T(amplitude * std::sin(0.031 * i + 0.7)),
                                T(amplitude * (0.5 + 0.5 * std::sin(0.047 * i)) * std::cos(0.013 * i))};
                for (int c = 0; c < 2; ++c) {
                    const T ys = runStep(*stereo, step, x[c], w, c);
                    const T ym = runStep(*mono[c], step, x[c], w, c);
                    ASSERT_EQ(ys, ym) << k.name << ", " << tubeStepName(step) << ", channel " << c << ", sample " << i;
                }
            }
        }
    }
}

// A stage prepared again keeps its storage, whose entries the steps read
// less the last rest output: prepared after any other kind of stage, and
// after it has run and been returned to rest, it answers as a fresh one.
TYPED_TEST(TubeStage, APreparedAgainStageAnswersAsAFreshOne)
{
    using T = typename TypeParam::T;
    using Stage = typename TypeParam::Stage;
    // a bypass as well: its preparation has no stability trial
    std::vector<StageCase> cases(std::begin(kStageCases), std::end(kStageCases));
    cases.push_back({"12AX7 disabled", 1, [](qvxcTubeParams& p) { p.disabled = 2006; }});
    for (const StageCase& before : cases) {
        for (const StageCase& k : cases) {
            qvxcTubeParams first = tubeRecord(before.type);
            before.edit(first);
            qvxcTubeParams p = tubeRecord(k.type);
            k.edit(p);
            const double amplitude = k.type == 15 ? 40 : 2;
            for (TubeStep step : {TubeStep::single, TubeStep::oversampled, TubeStep::pushPull}) {
                if (step == TubeStep::pushPull && p.configuration != 2)
                    continue;
                qvxSeedTubeTopCut(5);
                auto reused = preparedStage<Stage>(first);
                for (int i = 0; i < 200; ++i)
                    runStep(*reused, step, T(amplitude * std::sin(0.05 * i)), T(0.9), i & 1);
                reused->resetChannel(0);
                qvxSeedTubeTopCut(7);
                qvxcTubeParams copy = p;
                reused->prepare(T(44100), &copy);
                qvxSeedTubeTopCut(7);
                auto fresh = preparedStage<Stage>(p);
                for (int i = 0; i < 2000; ++i) {
                    const T x = T(amplitude * std::sin(0.021 * i) * (i < 1500 ? 1 : 0));
                    ASSERT_EQ(runStep(*reused, step, x, T(0.8), 0), runStep(*fresh, step, x, T(0.8), 0))
                        << before.name << " then " << k.name << ", " << tubeStepName(step) << ", sample " << i;
                }
            }
        }
    }
}

TYPED_TEST(TubeStage, AMutedCathodePathIsSkippedToTheBit)
{
    // An unbypassed cathode mutes the bias feedback's DC block, a pentode its
    // cathode low pass: the steps then leave both filters at rest. The same
    // stage made to run them must give the same outputs and clip states to
    // the bit, at the rate and oversampled, in both channels.
    using T = typename TypeParam::T;
    const bool expectQuiet[] = {false, true, true, true};
    for (size_t n = 0; n < std::size(kStageCases); ++n) {
        const StageCase& k = kStageCases[n];
        qvxcTubeParams p = tubeRecord(k.type);
        k.edit(p);
        const double amplitude = k.type == 15 ? 40 : 2;
        for (TubeStep step : {TubeStep::single, TubeStep::oversampled}) {
            auto quick = preparedStage<typename TypeParam::Stage>(p);
            auto full = preparedStage<typename TypeParam::Stage>(p);
            for (int rate = 0; rate < 2; ++rate) {
                EXPECT_EQ(quick->m_feedbackFactors[rate].cathodeQuiet, expectQuiet[n]) << k.name;
                full->m_feedbackFactors[rate].cathodeQuiet = false;
            }
            for (int i = 0; i < 6000; ++i) {
                const T w = T(0.8 + 0.2 * std::sin(0.001 * i));
                const T x[2] = {T(amplitude * std::sin(0.031 * i + 0.7)),
                                T(amplitude * (0.5 + 0.5 * std::sin(0.047 * i)) * std::cos(0.013 * i))};
                for (int c = 0; c < 2; ++c) {
                    const T yq = runStep(*quick, step, x[c], w, c);
                    const T yf = runStep(*full, step, x[c], w, c);
                    ASSERT_EQ(yq, yf) << k.name << ", " << tubeStepName(step) << ", channel " << c << ", sample " << i;
                    ASSERT_EQ(quick->clipState(c), full->clipState(c))
                        << k.name << ", " << tubeStepName(step) << ", channel " << c << ", sample " << i;
                }
            }
        }
    }
}

TYPED_TEST(TubeStage, SilenceAfterPreparationStaysSilent)
{
    // The bias feedback starts at its idle values, so a prepared stage given
    // silence gives silence from its first sample on, whether fresh or
    // prepared again after loud signal (a stage that started the feedback at
    // 0 peaked at about 26 and rang for seconds).
    using T = typename TypeParam::T;
    const double rate = 48000;
    for (const StageCase& k : kStageCases) {
        qvxcTubeParams p = tubeRecord(k.type);
        k.edit(p);
        for (TubeStep step : {TubeStep::single, TubeStep::oversampled, TubeStep::pushPull}) {
            if (step == TubeStep::pushPull && p.configuration != 2)
                continue;
            auto s = preparedStage<typename TypeParam::Stage>(p, rate);
            for (int pass = 0; pass < 2; ++pass) {
                double peak = 0;
                for (int i = 0; i < int(rate); ++i)
                    for (int c = 0; c < 2; ++c)
                        peak = std::max(peak, std::abs(double(runStep(*s, step, T(0), T(1), c))));
                // float rounds the oversampled step's own fixed point a unit apart
                const double bound = (sizeof(T) == 4 ? 1e-5 : 1e-12) * std::max(1.0, std::abs(double(s->m_idleOutput[0])));
                EXPECT_LT(peak, bound) << k.name << ", " << tubeStepName(step) << ", pass " << pass;
                for (int i = 0; i < 2000; ++i)
                    for (int c = 0; c < 2; ++c)
                        runStep(*s, step, T((k.type == 15 ? 60 : 4) * std::sin(0.02 * i)), T(0.7), c);
                s->prepare(T(rate), &s->m_params);
            }
        }
    }
}

TYPED_TEST(TubeStage, NonFiniteValuesNeverLeaveTheStageAndTheCleanResponseReturns)
{
    // NaN, +inf and -inf at the input of every step, and in the bias feedback
    // (the single-ended steps' sample-by-sample loop) or the decimation
    // filter's history (the push-pull step's): the step that meets the value
    // answers 0 and returns its channel to rest, the other channel never
    // notices, and from the next step on the stage answers exactly as a
    // freshly prepared one does.
    using T = typename TypeParam::T;
    using Stage = typename TypeParam::Stage;
    const T bad[] = {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity(),
                     -std::numeric_limits<T>::infinity()};
    const auto input = [](int i, int c) { return T((c ? 1.5 : 2.5) * std::sin(0.03 * i + c) + 0.5 * std::sin(0.21 * i)); };
    const int start = 300, length = 1200;
    for (TubeStep step : {TubeStep::single, TubeStep::oversampled, TubeStep::pushPull}) {
        const int type = step == TubeStep::pushPull ? 15 : 1;
        const T gain = step == TubeStep::pushPull ? T(20) : T(1);
        for (bool intoState : {false, true}) {
            for (T v : bad) {
                const std::string name = std::string(tubeStepName(step)) + (intoState ? ", state " : ", input ") +
                                         std::to_string(double(v));
                qvxSeedTubeTopCut(11);
                auto s = preparedStage<Stage>(tubeRecord(type), 48000);
                qvxSeedTubeTopCut(11);
                auto other = preparedStage<Stage>(tubeRecord(type), 48000);
                std::unique_ptr<Stage> fresh;
                const int64_t resetsBefore = qvxNonFiniteResets();
                for (int i = 0; i < length; ++i) {
                    T x = gain * input(i, 0);
                    if (i == start) {
                        if (!intoState)
                            x = v;
                        else if (step == TubeStep::pushPull)
                            s->m_upperLow.m_proc.y1[0] = v;
                        else
                            s->setClipState(0, v);
                    }
                    const T y = runStep(*s, step, x, T(0.9), 0);
                    ASSERT_TRUE(std::isfinite(y)) << name << ", sample " << i;
                    // the second channel runs beside it and is never touched
                    ASSERT_EQ(runStep(*s, step, gain * input(i, 1), T(0.9), 1),
                              runStep(*other, step, gain * input(i, 1), T(0.9), 1))
                        << name << ", sample " << i;
                    // reset at the step that met the value, and only there
                    ASSERT_EQ(qvxNonFiniteResets(), resetsBefore + (i >= start)) << name << ", sample " << i;
                    if (i == start) {
                        EXPECT_EQ(y, T(0)) << name;
                        // a fresh stage takes the same input from the next step
                        qvxSeedTubeTopCut(11);
                        fresh = preparedStage<Stage>(tubeRecord(type), 48000);
                    } else if (fresh) {
                        ASSERT_EQ(y, runStep(*fresh, step, x, T(0.9), 0)) << name << ", sample " << i;
                    }
                }
                // reported once, off the audio path, and then not again
                EXPECT_GE(qvxReportNonFiniteResets(), 1) << name;
                EXPECT_EQ(qvxReportNonFiniteResets(), 0) << name;
            }
        }
    }
}

// The oversampled step that reads beyond the tables' ends side by side
// gives the lane-by-lane lookup's samples to the bit: on signals that leave
// the range at either end, both tables together or one alone (the tables of
// a sagging supply lie apart), with the bias feedback and every filter live,
// and through a non-finite input's return to rest.
TYPED_TEST(TubeStage, TheEndSlopesSideBySideReadAsTheLookupDoes)
{
    using T = typename TypeParam::T;
    using Stage = typename TypeParam::Stage;
    for (const StageCase& k : kStageCases) {
        qvxcTubeParams p = tubeRecord(k.type);
        k.edit(p);
        p.saggedSupplyFactor = 0.7f;
        auto lanes = preparedStage<Stage>(p);
        auto plain = preparedStage<Stage>(p);
        const double reach = k.type == 15 ? 400 : 60;
        for (int i = 0; i < 8000; ++i) {
            // a sine swept past both ends, with a burst of steps out and in
            T x = T(reach * std::sin(0.0021 * i) * std::sin(0.037 * i));
            if (i % 1000 > 990)
                x = T(i % 2 ? 1e4 : -1e4);
            if (i == 4321)
                x = std::numeric_limits<T>::quiet_NaN();
            const qvxcSag<T> sag{T(0.5 + 0.5 * std::sin(0.0007 * i))};
            for (int c = 0; c < 2; ++c) {
                const T a = lanes->template processSampleOversampled<true>(x, sag, c);
                const T b = plain->processSampleOversampled(x, sag, c);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof(T)), 0) << k.name << ", channel " << c << ", sample " << i;
            }
        }
    }
}

TYPED_TEST(TubeStage, StatesStayFiniteUnderHugeInput)
{
    // Huge but finite input drives every step far beyond its tables: the
    // tables' end slopes and the filters keep it finite, so no reset is made.
    using T = typename TypeParam::T;
    const int64_t before = qvxNonFiniteResets();
    for (int type : {1, 15}) {
        auto s = preparedStage<typename TypeParam::Stage>(tubeRecord(type));
        for (int i = 0; i < 3000; ++i) {
            const T x = i % 97 == 5 ? T(i % 2 ? 1e30 : -1e30) : T(std::sin(i * 0.1));
            ASSERT_TRUE(std::isfinite(s->processSample(x, T(1), 0))) << i;
            ASSERT_TRUE(std::isfinite(s->processSampleOversampled(x, T(1), 1))) << i;
            ASSERT_TRUE(std::isfinite(s->processPushPull(x, -x, T(1), 0))) << i;
        }
    }
    EXPECT_EQ(qvxNonFiniteResets(), before);
}

// A supply recovering after a note, with silence at the grid: the stage's
// operating point moves slowly and the output with it. The float stage must
// follow the double one smoothly; a sag weight of 1 - sag rounded at 1, or
// the bias feedback's state at rest kept in volts, moved in float steps of
// 6e-8 that the step's gain and the amplifiers' following stages turned into
// hiss. Measured on the sample to sample change of the two stages'
// difference, a crude high pass.
TEST(TubeStageFloat, ARecoveringSupplyMovesTheOutputWithoutSteps)
{
    const double rate = 48000;
    for (const StageCase& k : kStageCases) {
        qvxcTubeParams p = tubeRecord(k.type);
        k.edit(p);
        // centred tables read 0 at any supply with silence in; a dynamic bias
        // against a large unbypassed cathode resistor wanders apart in the
        // two precisions on its own
        if (p.configuration == 2 || p.dynamicBiasAmount > 1)
            continue;
        for (bool oversampled : {false, true}) {
            qvxSeedTubeTopCut(5);
            auto f = preparedStage<qvxcTube3<float, 0>>(p, rate);
            qvxSeedTubeTopCut(5);
            auto d = preparedStage<qvxcTube3<double, 1>>(p, rate);
            double previous = 0, steps = 0, level = 0;
            const int n = int(rate);
            for (int i = 0; i < n; ++i) {
                const double sag = 2e-3 * std::exp(-i / (0.2 * rate));
                const double yd = oversampled ? d->processSampleOversampled(0.0, qvxcSag<double>{sag}, 0)
                                              : d->processSample(0.0, qvxcSag<double>{sag}, 0);
                const double yf = oversampled ? f->processSampleOversampled(0.0f, qvxcSag<float>{float(sag)}, 0)
                                              : f->processSample(0.0f, qvxcSag<float>{float(sag)}, 0);
                const double e = yf - yd;
                if (i > 0)
                    steps += (e - previous) * (e - previous);
                previous = e;
                level = std::max(level, std::abs(yd));
            }
            // 1 - sag in float: 5e-5 to 2e-4 of the level; as a sag: 5e-7 to 2e-6
            EXPECT_GT(level, 1e-3) << k.name;
            EXPECT_LT(std::sqrt(steps / n), 1e-5 * level) << k.name << (oversampled ? ", oversampled" : "");
        }
    }
}

namespace {

// The records the modules run, in the step each runs them with: the triodes
// as plate followers, a single-ended EL84, the pentode pairs at their
// defaults and the Rostan output pair (class B at 332 V, deep sag).
struct EngineCase
{
    const char* name;
    int type;
    TubeStep step;
    void (*edit)(qvxcTubeParams&);
};
const EngineCase kEngineCases[] = {
    {"12AX7", 1, TubeStep::single, [](qvxcTubeParams&) {}},
    {"12AU7", 2, TubeStep::single, [](qvxcTubeParams&) {}},
    {"7025", 4, TubeStep::single, [](qvxcTubeParams&) {}},
    {"12AT7", 5, TubeStep::single, [](qvxcTubeParams&) {}},
    {"12AX7 Sov", 16, TubeStep::single, [](qvxcTubeParams&) {}},
    {"EL84 single ended", 8, TubeStep::pushPull,
     [](qvxcTubeParams& p) {
         p.configuration = 3;
         p.plateLoad = 4;
     }},
    {"EL84 pair", 8, TubeStep::pushPull, [](qvxcTubeParams&) {}},
    {"6L6GC pair", 10, TubeStep::pushPull, [](qvxcTubeParams&) {}},
    {"KT66 pair", 13, TubeStep::pushPull, [](qvxcTubeParams&) {}},
    {"6V6GT pair", 14, TubeStep::pushPull, [](qvxcTubeParams&) {}},
    {"EL34 pair", 15, TubeStep::pushPull, [](qvxcTubeParams&) {}},
    {"Rostan EL84 pair", 8, TubeStep::pushPull,
     [](qvxcTubeParams& p) {
         p.supplyVolt = 332;
         p.biasClass = 0.99f;
         p.cathodeCapacitor = 0.01f;
         p.saggedSupplyFactor = 0.75f;
     }},
};

// Level (dB, output over input RMS) of a 200 Hz sine through the case's step
// under a fixed sag, over the second half of 0.5 s.
template <typename T, int Q>
double stepLevelDb(const qvxcTubeParams& p, TubeStep step, double amplitude, double sag)
{
    qvxScopedFlushDenormals audioThreadModes;
    auto s = preparedStage<qvxcTube3<T, Q>>(p, 48000);
    double out = 0, in = 0;
    for (int i = 0; i < 24000; ++i) {
        const double x = amplitude * std::sin(2 * M_PI * 200 * i / 48000.0);
        const double y = step == TubeStep::single ? s->processSample(T(x), qvxcSag<T>{T(sag)}, 0)
                                                  : s->processPushPull(T(x), T(-x), qvxcSag<T>{T(sag)}, 0);
        if (i >= 12000) {
            out += y * y;
            in += x * x;
        }
    }
    return 10 * std::log10(out / in);
}

} // namespace

// The float engine prepares the stage the double engine prepares, in its own
// precision: the same grid range (the cut-off search once stopped where the
// float current underflowed, -120 V against -201 V for the Rostan pair), the
// same curve in grid volts, and the same levels through the steps. Measured:
// tables within 1.1e-4 of their span (3e-2 to 9e-2 for the pairs, 6e-4 to
// 1.3e-3 for the triodes before), levels within 1e-3 dB (up to 0.72 dB
// before) and the sag's effect on a pair's level within 1e-4 dB. The
// bounds leave a factor of three.
TEST(TubeStageEngines, FloatPreparesTheDoubleTablesAndLevels)
{
    for (const EngineCase& k : kEngineCases) {
        SCOPED_TRACE(k.name);
        qvxcTubeParams p = tubeRecord(k.type);
        k.edit(p);
        const auto f = preparedStage<qvxcTube3<float, 0>>(p, 48000);
        const auto d = preparedStage<qvxcTube3<double, 1>>(p, 48000);
        EXPECT_EQ(double(f->m_inputLow), d->m_inputLow);
        EXPECT_NEAR(double(f->m_inputHigh), d->m_inputHigh, 1e-4);
        const double range = d->m_inputHigh - d->m_inputLow;
        for (int row = 0; row < 2; ++row) {
            const double span = std::abs(d->m_table.rows[row].data[4095] - d->m_table.rows[row].data[0]);
            double worst = 0;
            for (int i = 0; i < 4096; ++i) {
                const double x = d->m_inputLow + range * (i + 0.5) / 4096;
                worst = std::max(worst, std::abs(double(f->m_table.lookup(float(x), row)) - d->m_table.lookup(x, row)));
            }
            EXPECT_LT(worst, 3e-4 * span) << "table " << row;
            EXPECT_NEAR(double(f->m_bias[row][0]), d->m_bias[row][0], 1e-4 * range) << "table " << row;
        }
        // small signal, the curved part, and beyond the ends of the tables
        for (double level : {0.01, 0.3, 0.6}) {
            const double a = level * range;
            const double full[2] = {stepLevelDb<float, 0>(p, k.step, a, 0), stepLevelDb<double, 1>(p, k.step, a, 0)};
            const double sagged[2] = {stepLevelDb<float, 0>(p, k.step, a, 0.2),
                                      stepLevelDb<double, 1>(p, k.step, a, 0.2)};
            EXPECT_NEAR(full[0], full[1], 3e-3) << "level " << level;
            EXPECT_NEAR(sagged[0], sagged[1], 3e-3) << "level " << level << ", sag 0.2";
            EXPECT_NEAR(sagged[0] - full[0], sagged[1] - full[1], 3e-3) << "level " << level << ", sag's effect";
        }
    }
}

// Quiet signals pass the push-pull step in float as they do in double. It
// once read the tables at absolute positions in the thousands of entries,
// where a float steps by 1.5e-5 V: a bypassed pair (a straight line) read
// both phases of a quiet signal at one position and put out zeros or
// rounding noise, and the simplified step of a single-ended pentode lost a
// quiet grid signal the same way. The bypassed pairs must give the line's
// gain, twice the input (the interpolation and decimation filters take
// 6e-4 dB at 200 Hz), and the single-ended pentode the double engine's
// level; the float output must follow the double one. The single-ended
// output keeps its idle value (its coupling is a low pass), and a float
// resolves 6e-8 of it: that bounds it at 6e-4 of the signal at -60 dBFS and
// 30 times that at -90 dBFS.
// Measured, pairs: levels within 7e-4 dB of the line's gain, the output
// within 1.7e-6 (-60 dBFS) and 5.1e-5 (-90 dBFS) of the double one's RMS
// (before: up to 0.0064 dB and 7.2e-3, and 1.4 dB and 0.28). Single ended:
// 2.8e-4 dB and 6.3e-4, 0.011 dB and 0.021 (before: 0.0098 dB and 8e-3,
// 1.5 dB and 0.34).
TEST(TubeStageEngines, QuietSignalsPassThePushPullStepInFloat)
{
    qvxScopedFlushDenormals audioThreadModes;
    for (const EngineCase& k : kEngineCases) {
        if (k.step != TubeStep::pushPull)
            continue;
        qvxcTubeParams p = tubeRecord(k.type);
        k.edit(p);
        const bool pair = p.configuration == 2;
        if (pair)
            p.disabled = 2006;
        for (double dBFS : {-60.0, -90.0}) {
            SCOPED_TRACE(testing::Message() << k.name << (pair ? " bypassed, " : ", ") << dBFS << " dBFS");
            const auto f = preparedStage<qvxcTube3<float, 0>>(p, 48000);
            const auto d = preparedStage<qvxcTube3<double, 1>>(p, 48000);
            const double a = std::pow(10.0, dBFS / 20);
            std::vector<double> x, yf, yd;
            for (int i = 0; i < 24000; ++i) {
                const double v = a * std::sin(2 * M_PI * 200 * i / 48000.0);
                const double of = f->processPushPull(float(v), float(-v), qvxcSag<float>{0.0f}, 0);
                const double od = d->processPushPull(v, -v, qvxcSag<double>{0.0}, 0);
                if (i >= 12000) {
                    x.push_back(v);
                    yf.push_back(of);
                    yd.push_back(od);
                }
            }
            // RMS about the mean: the single-ended output keeps its idle value
            const auto acRms = [](const std::vector<double>& v) {
                double mean = 0, s = 0;
                for (double e : v)
                    mean += e / double(v.size());
                for (double e : v)
                    s += (e - mean) * (e - mean);
                return std::sqrt(s / double(v.size()));
            };
            std::vector<double> e(yf.size());
            for (size_t i = 0; i < e.size(); ++i)
                e[i] = yf[i] - yd[i];
            const double levelF = 20 * std::log10(acRms(yf) / acRms(x));
            const double levelD = 20 * std::log10(acRms(yd) / acRms(x));
            const double levelBound = pair ? 2e-3 : 3e-2;
            const double errorBound = pair ? 2e-4 : 2e-3 * std::pow(10.0, (-60 - dBFS) / 20);
            EXPECT_NEAR(levelF, levelD, levelBound);
            if (pair) {
                EXPECT_NEAR(levelF, 20 * std::log10(2.0), levelBound);
            }
            EXPECT_LT(acRms(e), errorBound * acRms(yd));
        }
    }
}
