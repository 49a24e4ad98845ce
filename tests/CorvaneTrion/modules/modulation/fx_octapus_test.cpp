// The octave module: its record and parameters, the pitch analysis on tones
// whose partials are known, the divided square wave measured in the output's
// spectrum, and the block and engine invariances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/modulation/fx_octapus.h"
#include "tests/CorvaneTrion/modules/modulation/modulationTestSupport.h"
#include "tests/support/qvxRackRender.h"

using namespace qvxModuleHarness;
using namespace modulationTest;
using namespace fx_octapusIds;

namespace {

constexpr double kRate = 44100;

// Power of x[from..] at hz (Goertzel), per sample.
double powerAt(const std::vector<double>& x, size_t from, double hz)
{
    const double c = 2 * std::cos(2 * M_PI * hz / kRate);
    double s1 = 0, s2 = 0;
    for (size_t k = from; k < x.size(); ++k) {
        const double s = x[k] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double n = double(x.size() - from);
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / (n * n);
}

std::vector<double> tone(size_t n, double a1, double a2)
{
    std::vector<double> x(n);
    for (size_t k = 0; k < n; ++k) {
        const double t = double(k) / kRate;
        x[k] = a1 * std::sin(2 * M_PI * 110 * t) + a2 * std::sin(2 * M_PI * 220 * t);
    }
    return x;
}

template <typename E>
class OctapusModuleTest : public ::testing::Test {
public:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    Bench<T, Q> bench;

    typename Bench<T, Q>::Owned make(double rate = kRate)
    {
        setInternalRate(bench, rate);
        auto m = bench.create("fx_octapus");
        EXPECT_TRUE(m);
        return m;
    }
    static fx_octapus<T, Q>& kind(qvxcModuleCore<T, Q>& m) { return dynamic_cast<fx_octapus<T, Q>&>(m); }
};
TYPED_TEST_SUITE(OctapusModuleTest, Engines);

TEST(OctapusRecord, DefaultsAreTheGoldenBytesAndBlobsRoundTrip)
{
    Bench<float, 0> bench;
    auto m = bench.create("fx_octapus");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getStateSize(), 48);
    EXPECT_EQ(m->getDefaultProcessChannels(), 1);
    Image golden(48);
    const uint8_t head[16] = {0x00, 0x00, 0x40, 0xc0, 0x00, 0x00, 0x40, 0xc0,
                              0x00, 0x00, 0x16, 0x43, 0x33, 0x33, 0x33, 0x3f};
    std::copy(std::begin(head), std::end(head), golden.bytes.begin());
    EXPECT_EQ(firstDifference(bench.record(*m), golden.bytes), -1);
    std::vector<uint8_t> stored(48);
    for (size_t k = 0; k < stored.size(); ++k)
        stored[k] = uint8_t(k * 23 + 1);
    ASSERT_EQ(bench.load(*m, stored), 1);
    EXPECT_EQ(firstDifference(bench.record(*m), stored), -1);
}

TYPED_TEST(OctapusModuleTest, ParametersStoreRawAndReadBackSanitised)
{
    auto m = this->make();
    auto& o = this->kind(*m);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t id;
        float sent, readBack;
        size_t offset;
    };
    for (const Case& c : {Case{kDryLevel, -6.0f, -6.0f, 0}, Case{kOctaveLevel, 3.0f, 3.0f, 4},
                          Case{kToneFrequency, 300.0f, 300.0f, 8}, Case{kToneQ, 2.0f, 2.0f, 12},
                          Case{kOctaveLevel, nan, 0.5f, 4}}) {
        ASSERT_TRUE(this->bench.setFloat(*m, c.id, c.sent)) << c.id;
        EXPECT_FLOAT_EQ(this->bench.getFloat(*m, c.id), c.readBack) << c.id;
        const std::vector<uint8_t> r = this->bench.record(*m);
        EXPECT_EQ(std::memcmp(r.data() + c.offset, &c.sent, 4), 0) << c.id;
    }
    EXPECT_NEAR(double(o.m_octaveGain), std::exp(0.5 / 8.656), 1e-6);
    this->bench.setFloat(*m, kDryLevel, -3.4028235e38f);
    EXPECT_EQ(double(o.m_dryGain), 0.0);
    EXPECT_FALSE(this->bench.setFloat(*m, kOctaveLevel + 1, 1.0f));
}

// 110 Hz is bin 20.4 of 8192 at 44.1 kHz: the band pass moves to bin 20,
// 107.666 Hz; a second harmonic four and a half times as loud outweighs the
// fundamental, fails the octave check and the search finds bin 20 below it.
TYPED_TEST(OctapusModuleTest, TheAnalysisLocksTheBandPassToTheFundamental)
{
    for (auto [a1, a2] : {std::pair{0.5, 0.0}, std::pair{0.1, 0.45}}) {
        auto m = this->make();
        auto& o = this->kind(*m);
        this->bench.prepare(*m);
        this->bench.render(*m, tone(8191, a1, a2), 256);
        EXPECT_NEAR(double(o.m_bandPass[0].m_frequency), 10.0, 1e-9) << "until the first analysis";
        this->bench.render(*m, tone(1, a1, a2), 1);
        EXPECT_NEAR(double(o.m_bandPass[0].m_frequency), 20 * kRate / 8192, 1e-3) << a2;
    }
    auto m = this->make();
    this->bench.prepare(*m);
    this->bench.render(*m, std::vector<double>(3 * 8192, 0.0), 256);
    EXPECT_NEAR(double(this->kind(*m).m_bandPass[0].m_frequency), 10.0, 1e-9) << "silence";
}

// The analysis spans the same time at every rate: at 192 kHz it takes every
// fourth sample, so 110 Hz lands in the same bin of 8192 as at 48 kHz.
TYPED_TEST(OctapusModuleTest, TheAnalysisResolvesTheSameAtEveryRate)
{
    struct Case {
        double rate;
        int32_t step;   // samples per analysis sample
    };
    for (const Case c : {Case{44100, 1}, Case{48000, 1}, Case{96000, 2}, Case{176400, 4}, Case{192000, 4}}) {
        SCOPED_TRACE(c.rate);
        auto m = this->make(c.rate);
        auto& o = this->kind(*m);
        this->bench.prepare(*m);
        ASSERT_EQ(double(this->bench.internalRate()), c.rate);
        // the 8192nd analysis sample is sample 8191 x step, counted from 0
        const size_t first = size_t(8191 * c.step + 1);
        std::vector<double> x(first);
        for (size_t k = 0; k < x.size(); ++k)
            x[k] = 0.5 * std::sin(2 * M_PI * 110 * double(k) / c.rate);
        this->bench.render(*m, std::vector<double>(x.begin(), x.end() - 1), 256);
        EXPECT_NEAR(double(o.m_bandPass[0].m_frequency), 10.0, 1e-9) << "until the first analysis";
        this->bench.render(*m, std::vector<double>(1, x.back()), 1);
        const double bin = c.rate / c.step / 8192;
        EXPECT_NEAR(double(o.m_bandPass[0].m_frequency), std::round(110 / bin) * bin, 1e-3);
    }
}

// The octave path alone: a square wave at 55 Hz, no 110 Hz line (a square
// has odd harmonics only) and its third harmonic under the tone low pass.
TYPED_TEST(OctapusModuleTest, A110HzToneGivesA55HzSquare)
{
    auto m = this->make();
    this->bench.setFloat(*m, kDryLevel, -3.4028235e38f);
    this->bench.prepare(*m);
    const std::vector<double> out = this->bench.render(*m, tone(size_t(3 * kRate), 0.5, 0.0), 256);
    const size_t from = size_t(kRate); // after the analysis and the divider have settled
    const double p55 = powerAt(out, from, 55), p110 = powerAt(out, from, 110), p165 = powerAt(out, from, 165);
    EXPECT_GT(p55, 1e-4);
    EXPECT_GT(p55, 100 * p110);
    EXPECT_GT(p55, 4 * p165);
}

// The divider holds its last level when the note ends and when the
// fundamental leaves its range (a 110 Hz note, then 1 kHz: it stops where it
// was); the output carries none of it as DC.
TYPED_TEST(OctapusModuleTest, NoHeldLevelStaysAtTheOutput)
{
    auto m = this->make();
    this->bench.setFloat(*m, kDryLevel, -3.4028235e38f);   // the octave path alone
    std::vector<double> note = tone(size_t(kRate), 0.5, 0.0);
    std::vector<double> leaving = note;
    note.resize(size_t(2.5 * kRate), 0.0);
    for (size_t k = 0; k < size_t(2 * kRate); ++k)
        leaving.push_back(0.5 * std::sin(2 * M_PI * 1000 * double(k) / kRate));
    for (const auto& [what, in] : {std::pair{"after the note", note}, std::pair{"over 1 kHz", leaving}}) {
        this->bench.prepare(*m);
        const std::vector<double> out = this->bench.render(*m, in, 256);
        double mean = 0;
        const size_t from = out.size() - size_t(0.5 * kRate);
        for (size_t k = from; k < out.size(); ++k)
            mean += out[k];
        mean /= double(out.size() - from);
        EXPECT_LT(std::fabs(mean), 1e-4) << what;
        EXPECT_GT(peakAbs(out), 0.05) << what << ": the divider ran";
    }
}

// The divider's level leaves through a first-order high pass at 3 Hz: a
// level left at the divider (it goes quiet 20 ms later, no crossing having
// come) drains, once the tone filter has settled, by exp(-2 pi 3 t). A
// corner of 2 or 4 Hz falls 3.5 times slower or faster over the 0.2 s
// measured.
TYPED_TEST(OctapusModuleTest, AHeldLevelDrainsThroughThe3HzBlock)
{
    using T = typename TypeParam::Sample;
    auto m = this->make();
    this->bench.setFloat(*m, kDryLevel, -3.4028235e38f);
    this->bench.prepare(*m);
    this->kind(*m).m_octave[0] = T(0.5);
    const std::vector<double> out = this->bench.render(*m, std::vector<double>(size_t(0.5 * kRate), 0.0), 256);
    const double early = out[size_t(0.1 * kRate)], late = out[size_t(0.3 * kRate)];
    EXPECT_GT(std::fabs(early), 0.01);
    EXPECT_NEAR(late / early, std::exp(-2 * M_PI * 3 * 0.2), 0.002);
}

// A tone above the divider's range never starts it: the first 40 ms carry no
// mean beyond 1 % of the tone's peak (a toggle held -0.15 there), and a tone
// inside the range still starts it within those 40 ms.
TYPED_TEST(OctapusModuleTest, AnOnsetCarriesNoMean)
{
    struct Case {
        double hz;
        bool divides;
    };
    for (const Case k : {Case{700, false}, Case{1000, false}, Case{150, true}}) {
        SCOPED_TRACE(k.hz);
        auto m = this->make();
        this->bench.prepare(*m);
        std::vector<double> x(size_t(0.04 * kRate));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin(2 * M_PI * k.hz * double(i) / kRate);
        const std::vector<double> out = this->bench.render(*m, x, 256);
        double mean = 0;
        for (double v : out)
            mean += v;
        mean /= double(out.size());
        if (!k.divides) {
            EXPECT_LT(std::fabs(mean), 0.01);
        }
        EXPECT_EQ(this->kind(*m).m_held[0] != 0, k.divides);
    }
}

// Through the rack, note after note: after silence and after releases from
// 10 ms to 3 s, over no hiss and hiss at -90 and -60 dBFS. The divider once
// timed its first period on the anti-denormal noise's crossings, started the
// next note from the level the last one left, and toggled on the noise after
// a note: a note's first 40 ms carried a mean of 15 to 48 % of its peak, and
// the octave thumped again 75 to 300 ms after the note (0.42 at 0 dBFS). Now
// a note's first 40 ms carry under 5 % (a square begun on its negative half
// carries a few), nothing but hiss follows it, a 220 Hz note still divides
// and a 1 kHz one never does, not even for the few periods the band pass
// rings at its start wherever the last analysis left it.
TYPED_TEST(OctapusModuleTest, OnsetsAndEndsHoldThroughTheRack)
{
    using namespace qvxRackRender;
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::kQ;
    struct Tone {
        double frequency, amplitude;
        bool divides;
    };
    for (const Tone& tone : {Tone{220, 0.25, true}, Tone{1000, 1.0, false}})
        for (double hiss : {0.0, -90.0, -60.0}) {
            SCOPED_TRACE(testing::Message() << tone.frequency << " Hz at " << tone.amplitude << ", hiss " << hiss
                                            << " dBFS");
            std::vector<Note> places;
            std::vector<float> x = notes(tone.frequency, tone.amplitude, 0.4, {0.5, 0.01, 0.05, 0.2, 0.9, 3.0}, places);
            addHiss(x, hiss);
            const std::vector<float> y = render<T, Q>({"fx_octapus"}, x);
            ASSERT_EQ(y.size(), x.size());
            const double dry = tone.amplitude * std::exp(-3 / 8.656);
            for (size_t k = 0; k < places.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "note at " << double(places[k].start) / kRate << " s");
                const Note& n = places[k];
                const size_t end = n.start + n.length;
                const double settled = peakOf(y, end - size_t(0.1 * kRate), end);
                double mean = 0;
                const size_t first = size_t(0.04 * kRate);
                for (size_t i = n.start; i < n.start + first; ++i)
                    mean += y[i];
                mean /= double(first);
                EXPECT_LT(std::fabs(mean), 0.05 * settled);
                if (tone.divides) {
                    EXPECT_GT(settled, 1.3 * dry);
                } else {
                    EXPECT_LT(settled, 1.01 * dry);
                    EXPECT_LT(peakOf(y, n.start, n.start + size_t(0.1 * kRate)), 1.01 * dry);
                }
                // until the next note, or 300 ms
                const size_t next = k + 1 < places.size() ? places[k + 1].start : y.size();
                const size_t from = end + size_t(0.075 * kRate), to = std::min(next, end + size_t(0.3 * kRate));
                if (from < to) {
                    EXPECT_LT(peakOf(y, from, to), 0.02 * settled);
                }
            }
        }
}

// Hiss at -60 dBFS alone, through the rack with the dry path muted: the
// divider never starts on it (it sputtered an octave of the hiss at
// -75 dBFS RMS, and carried the hiss's periods into the next note).
TYPED_TEST(OctapusModuleTest, HissAloneNeverStartsTheDivider)
{
    using namespace qvxRackRender;
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::kQ;
    std::vector<float> x(size_t(3 * kRate), 0.0f);
    addHiss(x, -60);
    const std::vector<float> y = render<T, Q>({"fx_octapus"}, x, [](CvxNative_regular<T, Q>& e) {
        e.getChain().front()->setParameterFloat(kDryLevel, -3.4028235e38f);
    });
    ASSERT_EQ(y.size(), x.size());
    EXPECT_LT(peakOf(y, 0, y.size()), 1e-6);
}

TYPED_TEST(OctapusModuleTest, BlocksSilencedOctaveDamageAndRecovery)
{
    using T = typename TypeParam::Sample;
    std::vector<double> in = tone(20000, 0.4, 0.1);
    for (double& v : in)
        v = double(T(v));
    auto m = this->make();
    this->bench.prepare(*m);
    const std::vector<double> whole = this->bench.render(*m, in, 4096);
    EXPECT_TRUE(allFinite(whole));
    for (int32_t block : {1, 7, 256}) {
        this->bench.prepare(*m);
        EXPECT_EQ(this->bench.render(*m, in, block), whole) << block;
    }

    this->bench.setFloat(*m, kOctaveLevel, -3.4028235e38f);
    this->bench.setFloat(*m, kDryLevel, 0.0f);
    this->bench.prepare(*m);
    EXPECT_EQ(this->bench.render(*m, in, 256), in) << "octave muted, dry at 0 dB";

    for (int32_t id : {kDryLevel, kOctaveLevel, kToneFrequency, kToneQ})
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY})
            this->bench.setFloat(*m, id, bad);
    EXPECT_TRUE(allFinite(this->bench.render(*m, in, 256)));
    std::vector<double> poisoned(9000, std::numeric_limits<double>::quiet_NaN());
    this->bench.render(*m, poisoned, 512);
    this->bench.load(*m, Image(48).putFloat(0, -3.0f).putFloat(4, -3.0f).putFloat(8, 150.0f).putFloat(12, 0.7f).bytes);
    this->bench.prepare(*m);
    const std::vector<double> after = this->bench.render(*m, in, 256);
    EXPECT_TRUE(allFinite(after));
    EXPECT_GT(peakAbs(after), 0.1);
}

}  // namespace

TEST(OctapusEngines, FloatAndDoubleAgree)
{
    Bench<float, 0> f;
    Bench<double, 1> d;
    setInternalRate(f, kRate);
    setInternalRate(d, kRate);
    auto a = f.create("fx_octapus");
    auto b = d.create("fx_octapus");
    f.prepare(*a);
    d.prepare(*b);
    const std::vector<double> in = tone(30000, 0.5, 0.0);
    const std::vector<double> x = f.render(*a, in, 256), y = d.render(*b, in, 256);
    double worst = 0;
    for (size_t k = 0; k < in.size(); ++k)
        worst = std::max(worst, std::fabs(x[k] - y[k]));
    // rounding may move a toggle of the divider by a sample; the tone low
    // pass spreads that step
    EXPECT_LT(worst, 1e-2);
    EXPECT_GT(peakAbs(x), 0.1);
}
