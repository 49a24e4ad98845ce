// The 64-bit engine's four-times resampler: its low-pass against the
// Butterworth magnitude formula, constants, the start from silence, blocks of
// any length, and the response the engine measures with an empty chain
// against the one derived from the filter's transfer function.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "dsp/resampling/qvxcOversampler.h"
#include "tests/engine/core/qvxEngineTestSupport.h"

using namespace qvxEngineTest;

namespace {

constexpr double PI = 3.14159265358979323846;
using Complex = std::complex<double>;

// The eighth-order section as designed: the bilinear transform of the
// Butterworth prototype with its corner prewarped to an eighth of the rate.
// Numerator (1 + z^-1)^8 / K, denominator 1 - sum c[7 - i] z^-(i + 1).
const double K = 9266.871417;
const double C[8] = {-0.0155076153, 0.1863424777, -1.0016965796, 3.1560252607,
                     -6.4001540603, 8.5998150648, -7.5362341101, 3.9837842732};

Complex section(double w)
{
    const Complex z1 = std::polar(1.0, -w);
    Complex den = 1.0;
    Complex zk = 1.0;
    for (int i = 0; i < 8; ++i) {
        zk *= z1;
        den -= C[7 - i] * zk;
    }
    return std::pow(1.0 + z1, 8) / K / den;
}

// The triangle that linear interpolation between host samples amounts to,
// centred on the host sample.
double interpolation(double w)
{
    return 1.0 + 2.0 * (0.75 * std::cos(w) + 0.5 * std::cos(2 * w) + 0.25 * std::cos(3 * w));
}

// The average of each group of four, ending at the host sample kept.
Complex average(double w)
{
    Complex sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += std::polar(0.25, -w * i);
    return sum;
}

// Host tone at theta (radians per host sample) in, host tone out: the
// stuffed block holds the tone and its three images at (theta + 2 pi k) / 4;
// each passes interpolation, four sections (two up, two down) and the
// average, and decimation folds all four back onto theta.
double resamplerGain(double theta)
{
    Complex sum = 0.0;
    for (int k = 0; k < 4; ++k) {
        const double w = (theta + 2 * PI * k) / 4;
        sum += interpolation(w) * std::pow(section(w), 4) * average(w);
    }
    return std::abs(sum / 4.0);
}

// The section's magnitude from its impulse response, run through the code.
double measuredSection(double w)
{
    qvxcOversamplerSection s;
    Complex sum = 0.0;
    for (int n = 0; n < 4096; ++n)
        sum += s.step(n == 0 ? 1.0 : 0.0) * std::polar(1.0, -w * n);
    return std::abs(sum);
}

}  // namespace

TEST(Oversampler, SectionIsTheEighthOrderButterworthAtAnEighthOfTheRate)
{
    const double corner = std::tan(PI / 8);
    for (double f = 0.005; f < 0.5; f += 0.0125) {
        const double w = 2 * PI * f;
        const double butterworth = 1.0 / std::sqrt(1.0 + std::pow(std::tan(w / 2) / corner, 16));
        EXPECT_NEAR(measuredSection(w), butterworth, 1e-8 + 1e-6 * butterworth) << f;
    }
    EXPECT_NEAR(measuredSection(PI / 4), std::sqrt(0.5), 1e-7);
}

TEST(Oversampler, EngineMeasuresTheResponseDerivedFromTheFilter)
{
    dataFolder();
    MessageLog::record();
    const double rate = 44100.0;
    for (double f : {1000.0, 5000.0, 10000.0, 15000.0, 20000.0}) {
        TestEngine<double, 1> engine;
        const double theta = 2 * PI * f / rate;
        // 22050 samples for the ramps (20000 host samples) and the filters
        // to settle, then 4410: a whole number of periods of every tone above.
        const int32_t settle = 22050, measured = 4410, n = settle + measured;
        std::vector<float> x(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            x[size_t(i)] = float(0.5 * std::sin(theta * i));
        float* io[2] = {x.data(), nullptr};
        for (int32_t done = 0; done < n; done += 441) {
            float* block[2] = {io[0] + done, nullptr};
            engine.processHostBlock(block, block, 441);
        }
        Complex tone = 0.0;
        for (int32_t i = settle; i < n; ++i)
            tone += double(x[size_t(i)]) * std::polar(1.0, -theta * i);
        const double gain = 2.0 * std::abs(tone) / measured / 0.5;
        const double dB = 20 * std::log10(gain);
        EXPECT_NEAR(dB, 20 * std::log10(resamplerGain(theta)), 0.002) << f << " Hz";
    }
}

TEST(Oversampler, ConstantsPassUnchangedOnceTheFiltersSettle)
{
    qvxcOversampler<double, 1> d;
    qvxcOversampler<float, 0> f;
    std::vector<double> xd(4 * 256);
    std::vector<float> xf(4 * 256);
    for (int block = 0; block < 8; ++block) {
        std::fill_n(xd.begin(), 256, 0.7);
        std::fill_n(xf.begin(), 256, 0.7f);
        d.upsample(xd.data(), 256, 1);
        f.upsample(xf.data(), 256, 1);
        d.downsample(xd.data(), 256, 1);
        f.downsample(xf.data(), 256, 1);
    }
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(xd[size_t(i)], 0.7, 1e-8);
        EXPECT_NEAR(xf[size_t(i)], 0.7f, 1e-6f);
    }
}

TEST(Oversampler, FirstBlockInterpolatesFromSilence)
{
    // A new resampler behaves as one that has seen nothing but zeros.
    qvxcOversampler<double, 1> fresh, primed;
    std::vector<double> zeros(4 * 64, 0.0);
    primed.upsample(zeros.data(), 64, 0);
    std::vector<double> a(4 * 64), b(4 * 64);
    for (int i = 0; i < 64; ++i)
        a[size_t(i)] = b[size_t(i)] = std::sin(0.3 * i) + 0.5;
    fresh.upsample(a.data(), 64, 0);
    primed.upsample(b.data(), 64, 0);
    EXPECT_EQ(a, b);
    // The channels keep histories of their own.
    std::vector<double> c(4 * 64);
    for (int i = 0; i < 64; ++i)
        c[size_t(i)] = std::sin(0.3 * i) + 0.5;
    primed.upsample(c.data(), 64, 1);
    EXPECT_EQ(a, c);
}

TEST(Oversampler, BlocksOfAnyLengthJoinWithoutASeam)
{
    std::vector<double> signal(4096);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(0.05 * double(i)) * std::exp(-0.0005 * double(i));
    auto run = [&](int32_t block) {
        qvxcOversampler<double, 1> o;
        std::vector<double> out;
        std::vector<double> x(4 * size_t(block));
        for (size_t done = 0; done < signal.size(); done += size_t(block)) {
            const int32_t n = int32_t(std::min(signal.size() - done, size_t(block)));
            std::copy_n(signal.begin() + long(done), n, x.begin());
            o.upsample(x.data(), n, 0);
            o.downsample(x.data(), n, 0);
            out.insert(out.end(), x.begin(), x.begin() + n);
        }
        return out;
    };
    const std::vector<double> whole = run(4096);
    ASSERT_EQ(whole.size(), signal.size());
    for (int32_t block : {1, 64, 333}) {
        const std::vector<double> pieces = run(block);
        ASSERT_EQ(pieces.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(pieces[i], whole[i]) << "block " << block << " sample " << i;
    }
}

TEST(Oversampler, NonFiniteValuesFromTheChainLeaveNoTrace)
{
    // A NaN or an infinity that reaches the down-sampler is gone from its
    // recursion after one filter length.
    qvxcOversampler<double, 1> o;
    std::vector<double> x(4 * 64, 0.0);
    x[5] = std::nan("");
    x[9] = INFINITY;
    o.downsample(x.data(), 64, 0);
    for (int block = 0; block < 4; ++block) {
        std::fill(x.begin(), x.end(), 0.25);
        o.downsample(x.data(), 64, 0);
    }
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(x[size_t(i)], 0.25, 1e-6) << i;
}
