// Every tube type at the common sample rates, measured with sines: finite
// tables, the inverting stage, small-signal gain against the prepared gain,
// distortion rising with drive, and the float stage against the double stage.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/circuit/qvxcTube3.h"
#include "tube_test_util.h"

namespace {

const double rates[] = {44100, 48000, 96000, 192000};
const double settle = 0.3, measure = 0.05; // seconds: past the bias feedback's start, 50 cycles of 1 kHz

struct StageSetup
{
    int type;
    bool singleEndedPentode; // cathode-biased pentode instead of the default push-pull pair
};

qvxcTubeParams record(const StageSetup& s)
{
    qvxcTubeParams p;
    qvxcTubeTypes::loadTubeType(s.type, &p);
    if (s.singleEndedPentode) {
        p.configuration = 3;
        p.cathodeResistor = 0.13f;
    }
    return p;
}

std::vector<StageSetup> allSetups()
{
    std::vector<StageSetup> setups;
    for (int type = 0; type < 18; ++type) {
        setups.push_back({type, false});
        if (!qvxcTubeTypes::isTriode(type))
            setups.push_back({type, true});
    }
    return setups;
}

std::vector<TubeStep> stepsOf(const qvxcTubeParams& p)
{
    if (p.configuration == 2)
        return {TubeStep::pushPull};
    return {TubeStep::single, TubeStep::oversampled};
}

// Grid drive that reaches the curved part of the table: a triode's grid range
// scales with 100 / mu, a power pentode swings tens of volts.
double driveScale(const qvxcTubeParams& p)
{
    return qvxcTubeTypes::isTriode(p.tubeType) ? 100.0 / p.mu : 30.0;
}

template <typename T, int Q>
void checkType(const StageSetup& setup, double rate, bool measureDistortion)
{
    const qvxcTubeParams p = record(setup);
    for (TubeStep step : stepsOf(p)) {
        SCOPED_TRACE(testing::Message() << "type " << setup.type << " ("
                                        << qvxcTubeTypes::table[setup.type].name << "), config "
                                        << p.configuration << ", " << rate << " Hz, " << tubeStepName(step));
        qvxcTubeParams copy = p;
        qvxcTube3<T, Q> stage;
        stage.prepare(T(rate), &copy);
        ASSERT_FALSE(stage.m_disabled);
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 4096; ++i)
                ASSERT_TRUE(std::isfinite(stage.m_table.rows[row].data[i])) << row << " " << i;

        // small signal: gain and polarity at 1 kHz
        const double small = 1e-3 * driveScale(p);
        const Tone tone = toneAt(runSine(stage, step, rate, 1000, small, settle, measure), rate, 1000);
        const double gain = tone.magnitude / small;
        const double prepared = stage.getGainFactor();
        if (step == TubeStep::pushPull) {
            // two tubes, each at up to the prepared (largest) gain
            EXPECT_NEAR(20 * std::log10(gain / (2 * prepared)), 0, 1.5) << gain << " vs " << prepared;
        } else if (setup.singleEndedPentode) {
            // the cathode bias sits below the steepest part of the table
            EXPECT_LT(gain, 1.05 * prepared);
            EXPECT_GT(gain, 0.4 * prepared);
        } else {
            EXPECT_NEAR(20 * std::log10(gain / prepared), 0, 1.0) << gain << " vs " << prepared;
        }
        EXPECT_GT(std::abs(tone.phase), 2.6) << "not inverting: phase " << tone.phase;

        // (A cathode-biased pentode folds back once its grid passes the clip
        // input: the grid-current term, in grid volts, dwarfs its ampere table.
        // Its distortion doesn't grow steadily, so it is left out here.)
        if (!measureDistortion || setup.singleEndedPentode)
            continue;
        // Below about 2e-5 a float stage's THD is its rounding noise, which
        // does not grow with the level.
        const double noiseFloor = sizeof(T) == sizeof(float) ? 2e-5 : 0.0;
        double last = 0;
        for (double level : {0.03, 0.3, 3.0}) {
            qvxcTubeParams again = p;
            qvxcTube3<T, Q> driven;
            driven.prepare(T(rate), &again);
            const double d = thd(runSine(driven, step, rate, 1000, level * driveScale(p), settle, measure), rate, 1000);
            if (last > noiseFloor) {
                EXPECT_GT(d, 1.5 * last) << "THD at level " << level;
            }
            last = d;
        }
        EXPECT_GT(last, 0.03);
    }
}

} // namespace

class TubeResponseAtRate : public testing::TestWithParam<double>
{
};

TEST_P(TubeResponseAtRate, EveryType)
{
    for (const StageSetup& setup : allSetups())
        checkType<double, 1>(setup, GetParam(), true);
}

TEST_P(TubeResponseAtRate, EveryTypeInFloat)
{
    for (const StageSetup& setup : allSetups())
        checkType<float, 0>(setup, GetParam(), GetParam() == 48000);
}

INSTANTIATE_TEST_SUITE_P(Rates, TubeResponseAtRate, testing::ValuesIn(rates),
                         [](const testing::TestParamInfo<double>& info) {
                             return std::to_string(int(info.param));
                         });

// The float and the double stage on the same guitar-like input.
TEST(TubeResponse, FloatAndDoubleStagesAgree)
{
    const double rate = 48000;
    for (const StageSetup& setup : {StageSetup{0, false}, StageSetup{1, false}, StageSetup{2, false}, StageSetup{12, false}, StageSetup{3, false}, StageSetup{15, false}, StageSetup{10, false}, StageSetup{8, true}, StageSetup{15, true}}) {
        const qvxcTubeParams p = record(setup);
        for (TubeStep step : stepsOf(p)) {
            SCOPED_TRACE(testing::Message() << "type " << setup.type << " " << tubeStepName(step));
            qvxcTubeParams pf = p, pd = p;
            qvxcTube3<float, 0> f;
            qvxcTube3<double, 1> d;
            f.prepare(float(rate), &pf);
            d.prepare(rate, &pd);
            const double scale = driveScale(p);
            double err = 0, power = 0;
            for (int i = 0; i < int(rate); ++i) {
                // plucked notes: decaying partials, some of them driving hard
                const double t = i / rate, env = std::exp(-3 * std::fmod(t, 0.25));
                const double x = scale * env *
                                 (0.8 * std::sin(2 * M_PI * 110 * t) + 0.5 * std::sin(2 * M_PI * 331 * t) +
                                  0.2 * std::sin(2 * M_PI * 1249 * t));
                const double w = 0.8 + 0.2 * std::cos(2 * M_PI * 3 * t); // a sagging supply
                double yf, yd;
                switch (step) {
                case TubeStep::single:
                    yf = f.processSample(float(x), float(w), 0);
                    yd = d.processSample(x, w, 0);
                    break;
                case TubeStep::oversampled:
                    yf = f.processSampleOversampled(float(x), float(w), 1);
                    yd = d.processSampleOversampled(x, w, 1);
                    break;
                default:
                    yf = f.processPushPull(float(x), float(-x), float(w), 0);
                    yd = d.processPushPull(x, -x, w, 0);
                    break;
                }
                err += (yf - yd) * (yf - yd);
                power += yd * yd;
            }
            // relative RMS difference: float rounding through tables and filters
            // A float pentode model reaches zero current at a higher grid voltage
            // (ln(1 + e^z) rounds to 0 sooner), so its tables span a shorter
            // range on a finer grid, and its push-pull bias lands a little apart.
            const double tolerance = qvxcTubeTypes::isTriode(setup.type) ? 1e-3 : 2e-2;
            EXPECT_LT(std::sqrt(err / power), tolerance);
            EXPECT_GT(power, 0);
        }
    }
}
