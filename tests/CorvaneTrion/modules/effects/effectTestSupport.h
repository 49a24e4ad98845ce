// What the studio-effect tests share: the cookbook responses the equalisers
// are held against, the filter words the reverbs' records hold, and the
// float/double comparison of an engine pair.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <limits>
#include <vector>

#include "tests/support/qvxModuleHarness.h"
#include "tests/support/qvxPowerAmpBench.h"

namespace effectTestSupport {

using qvxModuleHarness::Bench;
using qvxModuleHarness::Image;

// The equalisers' fixture: one module of the kind on a bench of the engine E,
// prepared at the host rate the test names.
template <template <typename, int> class M, const char* Kind, typename E>
class EqualiserTest : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Module = M<T, Q>;
    Bench<T, Q> bench;
    typename Bench<T, Q>::Owned module = bench.create(Kind);

    Module& eq() { return *dynamic_cast<Module*>(module.get()); }
    void prepare(float rate = 48000)
    {
        bench.setRate(rate);
        bench.prepare(*module);
    }

    // Each section of a table of types, frequencies, gains and Qs, set on a
    // fresh prepared module by setBand(module, type, hz, dB, q): its impulse
    // response against the cookbook's within 0.01 dB from 40 Hz to 20 kHz.
    template <typename SetBand>
    void expectCookbookSections(SetBand setBand);
};

// The cookbook's second-order sections, designed with w = 6.283 f0 / fs and
// evaluated at the true angle 2 pi f / fs.
inline double cookbook(int type, double f0, double dB, double q, double f, double fs)
{
    const double w = 6.283 * f0 / fs, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    const double A = std::pow(10.0, dB / 40);
    double b[3], a[3];
    switch (type) {
    case 1:
        b[0] = 1 + alpha * A, b[1] = -2 * c, b[2] = 1 - alpha * A;
        a[0] = 1 + alpha / A, a[1] = -2 * c, a[2] = 1 - alpha / A;
        break;
    case 4:
        b[0] = (1 - c) / 2, b[1] = 1 - c, b[2] = (1 - c) / 2;
        a[0] = 1 + alpha, a[1] = -2 * c, a[2] = 1 - alpha;
        break;
    case 5:
        b[0] = (1 + c) / 2, b[1] = -(1 + c), b[2] = (1 + c) / 2;
        a[0] = 1 + alpha, a[1] = -2 * c, a[2] = 1 - alpha;
        break;
    case 6:
        b[0] = 1, b[1] = -2 * c, b[2] = 1;
        a[0] = 1 + alpha, a[1] = -2 * c, a[2] = 1 - alpha;
        break;
    default:   // 7: band pass, 0 dB peak
        b[0] = alpha, b[1] = 0, b[2] = -alpha;
        a[0] = 1 + alpha, a[1] = -2 * c, a[2] = 1 - alpha;
        break;
    }
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / fs);
    return std::abs((b[0] + b[1] * z1 + b[2] * z1 * z1) / (a[0] + a[1] * z1 + a[2] * z1 * z1));
}

// The magnitude of an impulse response at one frequency.
inline double dft(const std::vector<double>& h, double f, double fs);

template <template <typename, int> class M, const char* Kind, typename E>
template <typename SetBand>
void EqualiserTest<M, Kind, E>::expectCookbookSections(SetBand setBand)
{
    struct Band {
        int type;
        double hz, dB, q;
    };
    const Band bands[] = {{1, 1000, 9, 0.7}, {1, 150, -12, 2.5}, {4, 2000, 0, 0.7}, {5, 300, 0, 1.2},
                          {6, 800, 0, 3.0},  {7, 5000, 0, 0.9}};
    for (const Band& band : bands) {
        SCOPED_TRACE(testing::Message() << "type " << band.type << " at " << band.hz);
        prepare();
        auto fresh = bench.create(Kind);
        bench.prepare(*fresh);
        setBand(*fresh, band.type, float(band.hz), float(band.dB), float(band.q));
        const double fs = bench.internalRate();
        std::vector<double> impulse(16384, 0.0);
        impulse[0] = 1.0;
        const std::vector<double> h = bench.render(*fresh, impulse, 4096);
        for (double f = 40; f < 20000; f *= 1.3) {
            const double expected = cookbook(band.type, band.hz, band.dB, band.q, f, fs);
            const double measured = dft(h, f, fs);
            // 0.01 dB, or the float recursion's rounding floor in deep stop bands
            const double tolerance =
                std::max(expected * (std::pow(10.0, 0.01 / 20) - 1), 2e3 * std::numeric_limits<T>::epsilon());
            EXPECT_NEAR(measured, expected, tolerance) << f << " Hz, " << 20 * std::log10(expected) << " dB";
        }
    }
}

inline double dft(const std::vector<double>& h, double f, double fs)
{
    std::complex<double> sum = 0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -2 * M_PI * f * double(n) / fs);
    return std::abs(sum);
}

// One filter's record: frequency, gain, Q, a spare float and the type.
inline void putFilter(Image& image, size_t at, float hz, float db, float q, int32_t type)
{
    image.putFloat(at, hz).putFloat(at + 4, db).putFloat(at + 8, q).putFloat(at + 12, 0).putInt(at + 16, type);
}

// A reset writes only the first 20 bytes of each 36-byte filter record, so
// the filters' own words after them keep what the program held.
inline void keepFilterWords(Image& expected, const Image& program, std::initializer_list<size_t> filters)
{
    for (size_t at : filters)
        std::copy(program.bytes.begin() + long(at) + 20, program.bytes.begin() + long(at) + 36,
                  expected.bytes.begin() + long(at) + 20);
}

struct EngineGap {
    double peak = 0;   // the double engine's loudest sample
    double err = 0;    // the largest difference between the engines
};

// Renders a pluck through a float engine at 176.4 kHz and a double engine at
// 44.1 kHz (the same internal rate), with `setup` applied to both.
template <typename Setup>
EngineGap floatAgainstDouble(const char* kind, Setup setup)
{
    Bench<float, 0> floats;
    Bench<double, 1> doubles;
    floats.setRate(176400);
    doubles.setRate(44100);
    auto f = floats.create(kind);
    auto d = doubles.create(kind);
    floats.prepare(*f);
    doubles.prepare(*d);
    setup(floats, *f);
    setup(doubles, *d);
    const std::vector<double> x = qvxPowerAmpBench::pluck(20000, 176400, 0.5);
    const std::vector<double> a = floats.render(*f, x, 256), b = doubles.render(*d, x, 256);
    EngineGap gap;
    for (size_t n = 0; n < x.size(); ++n) {
        gap.peak = std::max(gap.peak, std::fabs(b[n]));
        gap.err = std::max(gap.err, std::fabs(a[n] - b[n]));
    }
    return gap;
}

inline EngineGap floatAgainstDouble(const char* kind)
{
    return floatAgainstDouble(kind, [](auto&, auto&) {});
}

}  // namespace effectTestSupport
