// The tube stage at large signal against its steps written out plainly
// (tubeReference.h): every tube type the modules use, in each form they run
// it, in both engines, from a whisper to far beyond both ends of the tables,
// with the supply sagging and recovering under it.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/parts/tolvikTubeDefaults.h"
#include "platform/qvxFlushDenormals.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "dsp/filters/qvxSwitchWord.h"
#include "tubeReference.h"

namespace {

enum class Form { triode, triodeOversampled, singleEndedPentode, pushPull };

const char* formName(Form f)
{
    switch (f) {
    case Form::triode: return "triode";
    case Form::triodeOversampled: return "triode oversampled";
    case Form::singleEndedPentode: return "single-ended pentode";
    case Form::pushPull: return "push-pull pair";
    }
    return "?";
}

struct Case {
    const char* name;
    int type;
    Form form;
    double rate;
    std::function<void(qvxcTubeParams&)> words; // the module's words over the type's defaults
};

// The triode words of the amplifier records (coupling, supply, Rk, Ck, Rp,
// Rg) and a push-pull output stage's (supply, class, Rk, Ck, impedance), as
// the amplifiers' own record helpers write them over the case's tube type.
std::function<void(qvxcTubeParams&)> triodeWords(float coupling, float supply, float rk, float ck, float rp, float rg)
{
    return [=](qvxcTubeParams& p) { tolvikTriode(p, p.tubeType, coupling, supply, rk, ck, rp, rg); };
}

std::function<void(qvxcTubeParams&)> pairWords(float supply, float biasClass, float rk, float ck, float z)
{
    return [=](qvxcTubeParams& p) { tolvikPushPull(p, p.tubeType, supply, biasClass, rk, ck, z); };
}

// Triodes 1, 2, 4, 5 and 16 and pentodes 8, 10, 13, 14 and 15 are the types
// the modules load; the triodes run at the rate and oversampled, pentode 8
// single ended (through the push-pull step's single-ended path), every
// pentode as a pair. Beside the types' defaults, records as the amplifiers
// write them: the Tolvik input triode, an unbypassed soft-clipping triode
// with a strong dynamic bias, characters with headroom, the pairs' supplies
// and classes.
const std::vector<Case>& cases()
{
    static const std::vector<Case> list = {
        {"12AX7 Syl", 1, Form::triode, 48000, nullptr},
        {"12AU7", 2, Form::triode, 48000, nullptr},
        {"7025", 4, Form::triode, 44100, nullptr},
        {"12AT7", 5, Form::triode, 48000, nullptr},
        {"12AX7 Sov", 16, Form::triode, 96000, nullptr},
        {"12AX7 Syl", 1, Form::triodeOversampled, 48000, nullptr},
        {"12AU7", 2, Form::triodeOversampled, 44100, nullptr},
        {"7025", 4, Form::triodeOversampled, 48000, nullptr},
        {"12AT7", 5, Form::triodeOversampled, 96000, nullptr},
        {"12AX7 Sov", 16, Form::triodeOversampled, 48000, nullptr},
        {"Tolvik input triode", 1, Form::triode, 48000, triodeWords(17, 340, 1.5f, 22, 150, 50)},
        {"Tolvik input triode", 1, Form::triodeOversampled, 96000, triodeWords(17, 340, 1.5f, 22, 150, 50)},
        {"unbypassed soft, dynamic bias 3", 1, Form::triode, 48000,
         [](qvxcTubeParams& p) {
             p.cathodeUnbypassed = QVX_SWITCH_ON;
             p.clipSoftness = 1;
             p.dynamicBiasAmount = 3;
         }},
        {"7025 at 410 V, soft", 4, Form::triodeOversampled, 48000,
         [](qvxcTubeParams& p) {
             p.supplyVolt = 410;
             p.clipSoftness = 1;
             p.attenuationDb = -14;
         }},
        {"Round with 6 dB headroom", 1, Form::triode, 48000,
         [](qvxcTubeParams& p) {
             p.character = 3;
             p.extraHeadroom = 6;
         }},
        {"Clean, soft", 16, Form::triodeOversampled, 44100,
         [](qvxcTubeParams& p) {
             p.character = 4;
             p.clipSoftness = 1;
         }},
        {"EL84 single ended", 8, Form::singleEndedPentode, 48000,
         [](qvxcTubeParams& p) {
             p.configuration = 3;
             p.plateLoad = 4;
         }},
        {"EL34 single ended, cathode biased", 15, Form::singleEndedPentode, 44100,
         [](qvxcTubeParams& p) {
             p.configuration = 3;
             p.cathodeResistor = 0.13f;
         }},
        {"EL84 pair", 8, Form::pushPull, 48000, nullptr},
        {"6L6GC pair", 10, Form::pushPull, 48000, nullptr},
        {"KT66 pair", 13, Form::pushPull, 44100, nullptr},
        {"6V6GT pair", 14, Form::pushPull, 48000, nullptr},
        {"EL34 pair", 15, Form::pushPull, 96000, nullptr},
        {"6L6GC pair at 480 V", 10, Form::pushPull, 48000, pairWords(480, 0.25f, 0, 0.01f, 4)},
        {"EL84 pair class B, deep sag", 8, Form::pushPull, 48000,
         [](qvxcTubeParams& p) {
             pairWords(332, 0.99f, 0, 0.01f, 1)(p);
             p.saggedSupplyFactor = 0.75f;
         }},
        {"EL34 pair, Bright", 15, Form::pushPull, 48000,
         [](qvxcTubeParams& p) {
             pairWords(480, 0.25f, -1, 0.01f, 4)(p);
             p.character = 2;
         }},
    };
    return list;
}

qvxcTubeParams record(const Case& c)
{
    qvxcTubeParams p;
    qvxcTubeTypes::loadTubeType(c.type, &p);
    if (c.words)
        c.words(p);
    return p;
}

// Drive levels as fractions of the tables' grid range: small signal, well
// into the curved part, and twice the range, past both ends.
constexpr double kLevels[] = {0.01, 0.3, 2.0};

struct Run {
    std::vector<double> stage, reference;
    double lowest, highest; // table positions the reference read
};

// A sine of fs / 192 (a whole number of samples per period) through the
// stage and through the reference made from it, the supply sagging between
// 0 and 0.2 at 3 Hz. A sine starting at a phase other than 0 gives the
// reference output a value away from rest. doubleSteps takes the double
// engine's own single-rate and push-pull steps (processSampleDouble,
// processPushPullDouble).
template <typename T, int Q, bool doubleSteps = false>
Run run(const Case& c, double level, int channel, double phase, int periods)
{
    qvxScopedFlushDenormals audioThreadModes;
    qvxcTubeParams p = record(c);
    auto stage = std::make_unique<qvxcTube3<T, Q>>();
    stage->prepare(T(c.rate), &p);
    tubeReference::Stage reference(*stage);
    const double amplitude = level * double(stage->m_inputHigh - stage->m_inputLow);
    Run r;
    const int n = 192 * periods;
    for (int i = 0; i < n; ++i) {
        const double x = amplitude * std::sin(2 * M_PI * i / 192.0 + phase);
        const double sag = 0.1 - 0.1 * std::cos(2 * M_PI * 3 * i / c.rate);
        const T xs = T(x), sags = T(sag);
        double y, yr;
        switch (c.form) {
        case Form::triode:
            if constexpr (doubleSteps)
                y = stage->processSampleDouble(xs, qvxcSag<T>{sags}, channel);
            else
                y = stage->processSample(xs, qvxcSag<T>{sags}, channel);
            yr = reference.processSample(double(xs), double(sags), channel);
            break;
        case Form::triodeOversampled:
            y = stage->processSampleOversampled(xs, qvxcSag<T>{sags}, channel);
            yr = reference.processSampleOversampled(double(xs), double(sags), channel);
            break;
        default:
            if constexpr (doubleSteps)
                y = stage->processPushPullDouble(xs, -xs, qvxcSag<T>{sags}, channel);
            else
                y = stage->processPushPull(xs, -xs, qvxcSag<T>{sags}, channel);
            yr = reference.processPushPull(double(xs), -double(xs), double(sags), channel);
            break;
        }
        r.stage.push_back(y);
        r.reference.push_back(yr);
    }
    r.lowest = reference.lowestPosition();
    r.highest = reference.highestPosition();
    return r;
}

double rms(const std::vector<double>& x, size_t from = 0)
{
    double s = 0;
    for (size_t i = from; i < x.size(); ++i)
        s += x[i] * x[i];
    return std::sqrt(s / double(x.size() - from));
}

double relativeError(const Run& r)
{
    std::vector<double> e(r.stage.size());
    for (size_t i = 0; i < e.size(); ++i)
        e[i] = r.stage[i] - r.reference[i];
    return rms(e) / rms(r.reference);
}

// Magnitudes of harmonics 1 to 5 over the last `periods` periods.
std::vector<double> harmonics(const std::vector<double>& y, int periods)
{
    const size_t n = size_t(192 * periods), from = y.size() - n;
    std::vector<double> out;
    for (int h = 1; h <= 5; ++h) {
        std::complex<double> sum = 0;
        for (size_t k = 0; k < n; ++k)
            sum += y[from + k] * std::polar(1.0, -2 * M_PI * h * double(k) / 192.0);
        out.push_back(std::abs(sum) * 2 / double(n));
    }
    return out;
}

double dB(double v) { return 20 * std::log10(v); }

template <typename E>
class TubeReference : public ::testing::Test {
};
template <typename T, int Q>
struct Engine {
    using Sample = T;
    static constexpr int kQ = Q;
};
using Engines = ::testing::Types<Engine<float, 0>, Engine<double, 1>>;
TYPED_TEST_SUITE(TubeReference, Engines);

}  // namespace

// Bounds. The plain steps in double are the truth; the stage's rearranged
// steps round differently. Measured over these cases: the float stage within
// 2.1e-6 of the output's RMS (positions counted from rest keep a float's
// resolution where absolute positions in the thousands would lose it), the
// double stage within 6e-13. The bounds leave a factor of ten (float) and a
// hundred (double) for a rework that rounds differently. A harmonic is
// compared where it stands above the float stage's own rounding, -70 dB
// under the fundamental (-100 dB in double): measured within 0.0009 dB
// (float) and 6e-9 dB (double) there.
namespace {

// Every case at every level through the stage and the reference, held to the
// bounds above.
template <typename T, int Q, bool doubleSteps = false>
void followsThePlainArithmetic()
{
    constexpr bool single = sizeof(T) == 4;
    const double errorBound = single ? 2e-5 : 1e-10;
    const double harmonicFloor = single ? -70 : -100, harmonicBoundDb = single ? 0.01 : 1e-6;
    constexpr int kPeriods = 240, kMeasured = 96;
    for (size_t k = 0; k < cases().size(); ++k) {
        const Case& c = cases()[k];
        for (double level : kLevels) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << formName(c.form) << ", " << c.rate << " Hz, level "
                                            << level << " of the grid range");
            const Run r = run<T, Q, doubleSteps>(c, level, int(k % 2), 0.7 * double(k % 3), kPeriods);
            EXPECT_LT(relativeError(r), errorBound);
            const std::vector<double> hs = harmonics(r.stage, kMeasured), hr = harmonics(r.reference, kMeasured);
            double strongest = -400;
            for (size_t h = 0; h < 5; ++h) {
                const double relative = dB(hr[h] / hr[0]);
                if (h > 0)
                    strongest = std::max(strongest, relative);
                if (relative > harmonicFloor) {
                    EXPECT_NEAR(dB(hs[h] / hr[h]), 0, harmonicBoundDb) << "harmonic " << h + 1 << " at " << relative << " dB";
                }
            }
            // the levels reach what they are meant to: the curved part, and
            // beyond both ends of the tables
            if (level >= 0.3) {
                EXPECT_GT(strongest, -30);
            }
            if (level >= 2) {
                EXPECT_LT(r.lowest, 0);
                EXPECT_GT(r.highest, 4095);
            }
        }
    }
}

}  // namespace

TYPED_TEST(TubeReference, StepsFollowThePlainArithmeticAtEveryLevel)
{
    followsThePlainArithmetic<typename TypeParam::Sample, TypeParam::kQ>();
}

// The double engine's own steps round otherwise than the shared ones:
// measured within 7e-13 over the same cases, held to the same bound.
TEST(TubeReference, DoubleStepsFollowThePlainArithmeticAtEveryLevel)
{
    followsThePlainArithmetic<double, 1, true>();
}
