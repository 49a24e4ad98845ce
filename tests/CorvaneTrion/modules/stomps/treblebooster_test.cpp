// The treble booster: its record, the filter settings its knobs derive, and
// its response against the Audio EQ Cookbook's four biquads.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "CorvaneTrion/modules/stomps/treblebooster.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::pluck;

namespace {

// Checks the pedal from three sides: the bytes of its record, the filter settings its knobs lead
// to, and the sound it renders. The fixture owns a bench and one module; a test prepares the
// module at a rate, turns knobs by id through the bench, then reads filter fields or renders
// audio. For the response test, the helper functions design four reference biquads from the same
// knob values. The product of their magnitudes is compared with a Fourier sum over the module's
// rendered impulse response.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename E>
class TrebleBooster : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Pedal = treblebooster<T, Q>;
    Bench<T, Q> bench;
    // Declared after the bench because the bench creates it: members are built in this order and
    // destroyed in reverse, so the module goes before its bench.
    typename Bench<T, Q>::Owned module = bench.create("treblebooster");

    // The tests read the derived filter fields through this cast, so it relies on the name
    // "treblebooster" having created a Pedal of the same T and Q.
    Pedal& pedal() { return *dynamic_cast<Pedal*>(module.get()); }
    void prepare(float rate = 48000)
    {
        bench.setRate(rate);
        bench.prepare(*module);
    }
};
TYPED_TEST_SUITE(TrebleBooster, Engines);

// The cookbook's biquads, designed with w = 6.283 f / fs and evaluated on the
// unit circle at the true angle 2 pi f / fs.
struct Biquad {
    // The order matters: the design functions fill this struct by position. a0 is not normalised
    // to 1, so both methods divide by it.
    double b0, b1, b2, a0, a1, a2;
    double magnitude(double f, double fs) const
    {
        // z1 stands for z^-1, hence the negative angle. The true 2 pi is used here although the
        // designs use 6.283, because the rounded constant belongs to the coefficients and not to
        // the frequency being measured.
        const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / fs);
        return std::abs((b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1));
    }
    // |A(z)| / a0: how much the recursion amplifies its own rounding at f
    double denominator(double f, double fs) const
    {
        const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / fs);
        return std::abs((a0 + a1 * z1 + a2 * z1 * z1) / a0);
    }
};

Biquad highPass(double f0, double q, double gain, double fs)
{
    // The 6.283 is kept on purpose in the reference: with an exact 2 pi the corner would move by
    // about 0.003 percent against the stated design. The boost is folded into the three b
    // coefficients, so this filter carries the whole gain of the chain.
    const double w = 6.283 * f0 / fs, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    return {gain * (1 + c) / 2, -gain * (1 + c), gain * (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha};
}

Biquad lowPass(double f0, double q, double fs)
{
    const double w = 6.283 * f0 / fs, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha};
}

// Shelf slope S from the cookbook's alpha = sin w / 2 sqrt((A + 1/A)(1/S - 1) + 2).
Biquad highShelf(double f0, double dB, double slope, double fs)
{
    // A is the square root of the shelf's linear gain, hence 40 and not 20. At 0 dB A is 1, the b
    // and a coefficients become equal and the shelf is flat, which is the Cool 0 case.
    const double A = std::pow(10.0, dB / 40), w = 6.283 * f0 / fs, c = std::cos(w);
    const double alpha = std::sin(w) / 2 * std::sqrt((A + 1 / A) * (1 / slope - 1) + 2);
    const double k = 2 * std::sqrt(A) * alpha;
    return {A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - k),
            (A + 1) - (A - 1) * c + k,       2 * ((A - 1) - (A + 1) * c),      (A + 1) - (A - 1) * c - k};
}

double dft(const std::vector<double>& h, double f, double fs)
{
    // Evaluates a single frequency directly instead of running an FFT, so f need not fall on a
    // bin. The result is the true response only if h has died away by its end.
    std::complex<double> sum = 0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -2 * M_PI * f * double(n) / fs);
    return std::abs(sum);
}

}  // namespace

TYPED_TEST(TrebleBooster, RecordDefaultsRoundTripAndReset)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 76);
    EXPECT_EQ(this->module->getDefaultProcessChannels(), 1);
    // Three floats of 5 at offsets 0, 4 and 8 are the defaults, and the rest of the 76 bytes is
    // zero. A firstDifference of -1 means that no byte differs.
    Image image(76);
    image.putFloat(0, 5.0f).putFloat(4, 5.0f).putFloat(8, 5.0f);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), image.bytes), -1);

    // The pattern goes in first and the three knobs overwrite its first 12 bytes, which leaves 64
    // bytes the pedal has no knob for. They have to come back unchanged after a load and a
    // preparation.
    Image program(76);
    for (size_t at = 0; at < 76; ++at)
        program.bytes[at] = uint8_t(at * 11 + 3);
    program.putFloat(0, 7.0f).putFloat(4, 2.0f).putFloat(8, 9.5f);
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->prepare();
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);
    EXPECT_EQ(this->bench.getFloat(*this->module, trebleboosterIds::kNoiseControl), 9.5f);

    // A reset touches the three knobs and nothing else: program keeps its patterned bytes and just
    // the floats are put back to 5.
    this->module->resetPreset();
    program.putFloat(0, 5.0f).putFloat(4, 5.0f).putFloat(8, 5.0f);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);

    // The float engine's record in the double engine.
    Bench<double, 1> doubles;
    auto d = doubles.create("treblebooster");
    ASSERT_EQ(doubles.load(*d, this->bench.record(*this->module)), 1);
    EXPECT_EQ(doubles.record(*d), this->bench.record(*this->module));
}

TYPED_TEST(TrebleBooster, KnobsSetTheFourFilters)
{
    this->prepare();
    auto& p = this->pedal();
    struct Case {
        float gain, cool, noise;
        double boost, highPass, shelfDb, lowPass;
    };
    // With Gain and Cool at 5 the boost is 2 x 5 + 5 + 16 = 31 dB, and exp(31 / 8.656) = 35.92.
    // The high pass sits at 300 + 40 x 5 = 500 Hz, each shelf at -0.75 x 5 = -3.75 dB and the low
    // pass at 400 x exp(3 x (1 - 0.5)) = 1792.7 Hz. The NaN row expects the low pass of a knob at
    // 0.5: 400 x exp(2.85) = 6915.1 Hz.
    const Case cases[] = {
        {5, 5, 5, 35.92, 500, -3.75, 1792.7},   {0, 0, 0, 6.35, 300, 0.0, 8034.2},
        {10, 10, 10, 203.2, 700, -7.5, 400.0},  {5, 5, kNaN, 35.92, 500, -3.75, 6915.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gain << " " << c.cool << " " << c.noise);
        this->bench.setFloat(*this->module, trebleboosterIds::kGain, c.gain);
        this->bench.setFloat(*this->module, trebleboosterIds::kCool, c.cool);
        this->bench.setFloat(*this->module, trebleboosterIds::kNoiseControl, c.noise);
        // No preparation happens between a knob change and these reads, so a setter has to update
        // the filters itself. The boost's tolerance is relative because the cases span 6.35 to
        // 203.2.
        EXPECT_NEAR(double(p.m_boost.m_gain), c.boost, 5e-4 * c.boost);
        EXPECT_NEAR(double(p.m_boost.m_frequency), c.highPass, 1e-3);
        EXPECT_NEAR(double(p.m_firstShelf.m_bandGainDb), c.shelfDb, 1e-6);
        EXPECT_NEAR(double(p.m_secondShelf.m_bandGainDb), c.shelfDb, 1e-6);
        EXPECT_NEAR(double(p.m_noiseFilter.m_frequency), c.lowPass, 0.05);
    }
    // Cool alone moves the boost dB for dB.
    this->bench.setFloat(*this->module, trebleboosterIds::kCool, 7.0f);
    // Gain is still 5 from the last case above, so the sum is 33 dB; a new last row with another
    // gain would break this line.
    EXPECT_NEAR(std::log(double(p.m_boost.m_gain)) * 8.656, 2 * 5 + 7 + 16, 1e-3);
    // Ids the pedal does not have are refused both ways. The flag starts as true so that the read
    // has to clear it.
    for (int32_t id : {0, 150, 204, 999}) {
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }
}

TYPED_TEST(TrebleBooster, TheResponseIsTheCookbooksFourBiquads)
{
    struct Knobs {
        float gain, cool, noise;
    };
    for (const Knobs& k : {Knobs{5, 5, 5}, Knobs{0, 0, 0}, Knobs{10, 10, 10}, Knobs{3, 8, 2}}) {
        SCOPED_TRACE(testing::Message() << k.gain << " " << k.cool << " " << k.noise);
        this->prepare();
        this->bench.setFloat(*this->module, trebleboosterIds::kGain, k.gain);
        this->bench.setFloat(*this->module, trebleboosterIds::kCool, k.cool);
        this->bench.setFloat(*this->module, trebleboosterIds::kNoiseControl, k.noise);
        const double fs = this->bench.internalRate();
        std::vector<double> impulse(16384, 0.0);
        // A single 1 at the start makes the rendered output the impulse response, whose Fourier
        // sum is the frequency response.
        impulse[0] = 1.0;
        // the module's state from the earlier case is dropped with a fresh prepare
        auto fresh = this->bench.create("treblebooster");
        // The knobs reach the new module through the record, so this also covers filters derived
        // from a load and a preparation rather than from the setters.
        this->bench.load(*fresh, this->bench.record(*this->module));
        this->bench.prepare(*fresh);
        const std::vector<double> h = this->bench.render(*fresh, impulse, 256);

        // For the knobs 3, 8, 2 this is 6 + 8 + 16 = 30 dB, a factor of 32.0; the high pass lies
        // at 620 Hz, the shelves at -6 dB each and the low pass at 400 x exp(2.4) = 4409 Hz.
        const double boostDb = 2 * k.gain + k.cool + 16;
        const Biquad chain[] = {
            highPass(300 + 40 * k.cool, 0.5, std::exp(boostDb / double(8.656f)), fs),
            highShelf(10000, -0.75 * k.cool, 0.7, fs),
            highShelf(10000, -0.75 * k.cool, 0.7, fs),
            lowPass(400 * std::exp(3 * (1 - 0.1 * k.noise)), 0.7, fs),
        };
        // Steps of a quarter give 31 points, from 20 Hz to about 16.2 kHz.
        for (double f = 20; f < 20000; f *= 1.25) {
            double expected = 1;
            for (const Biquad& b : chain)
                expected *= b.magnitude(f, fs);
            // 0.01 dB, down to the rounding floor of the boosting high pass far
            // below its corner (a float recursion can't do better there)
            const double floor = 4 * std::numeric_limits<typename TypeParam::Sample>::epsilon() * chain[0].b0 /
                                 chain[0].a0 / chain[0].denominator(f, fs);
            // 0.01 dB is a relative error of about 0.00115. The larger of the two limits applies,
            // so the floor takes over just where the expected magnitude is tiny.
            const double tolerance = std::max(expected * (std::pow(10.0, 0.01 / 20) - 1), floor);
            EXPECT_NEAR(dft(h, f, fs), expected, tolerance) << f << " Hz, " << 20 * std::log10(expected) << " dB";
        }
    }
}

TYPED_TEST(TrebleBooster, ChannelsKeepTheirOwnStatesAndAbsurdKnobsStayFinite)
{
    this->prepare();
    const std::vector<double> x = pluck(4000, 48000, 0.5);
    const std::vector<double> z = pluck(4000, 20000, 0.3);
    auto mono = this->bench.create("treblebooster");
    this->bench.prepare(*mono);
    // Rendered alone in blocks of 7 and compared exactly with a stereo run in blocks of 4096. The
    // right channel plays a different signal, so state shared between the channels would change
    // the left one.
    const std::vector<double> xAlone = this->bench.render(*mono, x, 7);
    std::vector<double> left = x, right = z;
    this->bench.renderStereo(*this->module, left, right, 4096);
    EXPECT_EQ(left, xAlone);

    for (int32_t id : {trebleboosterIds::kGain, trebleboosterIds::kCool, trebleboosterIds::kNoiseControl})
        for (float v : {1e30f, -1e30f, -3.4028235e38f}) {
            // The last value is the lowest finite float. Resetting before each case keeps the
            // previous absurd knob from taking part in this one.
            SCOPED_TRACE(testing::Message() << id << " = " << v);
            this->module->resetPreset();
            this->prepare();
            this->bench.setFloat(*this->module, id, v);
            EXPECT_TRUE(allFinite(this->bench.render(*this->module, x, 256)));
        }
}
