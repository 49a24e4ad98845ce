// What the audio tests of the whole-circuit Tolvik modules (the preamps and
// the complete amplifiers) share: a kind's row, a fixture that makes a fresh
// prepared module for one switch setting, and the float engine against the
// double engine on one signal.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"

namespace tolvikTest {

struct AudioKind {
    const char* name;
    size_t recordSize;
    std::vector<int32_t> knobs;                  // float ids the kind answers
    std::vector<std::pair<int32_t, bool>> ways;  // switch settings that choose other paths
    double levelToleranceDb;                     // float against double
    double errorTolerance;                       // RMS of the difference over the RMS
};

// RMS of y between samples from and to above 100 Hz: a fourth-order
// Butterworth high pass (two cookbook sections, Q 0.5412 and 1.3066) run
// from the start, so a slow settle does not count and hiss does.
inline double rmsAbove100Hz(const std::vector<double>& y, double rate, size_t from, size_t to)
{
    std::vector<double> z = y;
    for (double q : {0.54119610, 1.30656296}) {
        const double w = 2.0 * M_PI * 100.0 / rate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
        const double a0 = 1.0 + alpha;
        const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : z) {
            const double out = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    double sum = 0;
    for (size_t n = from; n < to; ++n)
        sum += z[n] * z[n];
    return std::sqrt(sum / double(to - from));
}

// A second of a 220 Hz sine at 0.25, then a second of silence.
inline std::vector<double> noteThenSilence(double rate)
{
    std::vector<double> x(size_t(2 * rate), 0.0);
    for (size_t n = 0; n < size_t(rate); ++n)
        x[n] = 0.25 * std::sin(2.0 * M_PI * 220.0 * double(n) / rate);
    return x;
}

template <typename E>
class AudioFixture : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    AudioFixture() { bench.setRate(48000.0f); }

    // A new module of the kind with one switch set, prepared: components keep
    // their history through a preparation, so every run starts from one.
    typename qvxModuleHarness::Bench<T, Q>::Owned fresh(const AudioKind& kind, std::pair<int32_t, bool> way)
    {
        auto m = bench.create(kind.name);
        EXPECT_NE(m, nullptr) << kind.name;
        bench.setBool(*m, way.first, way.second);
        bench.prepare(*m);
        return m;
    }
    // Garbage records of the full size (tube types beyond the table), a
    // zeroed record (every tube block empty), and knobs beyond their ends,
    // non-finite and denormal: x always comes out finite.
    void expectFiniteOnBadRecordsAndKnobs(const AudioKind& kind, const std::vector<double>& x)
    {
        auto& b = bench;
        const float inf = std::numeric_limits<float>::infinity();
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            auto m = b.create(kind.name);
            std::vector<uint8_t> r = garbage(kind.recordSize, seed);
            qvxPutLEInt32(&r[4], 9999);
            ASSERT_EQ(b.load(*m, r), 1);
            b.prepare(*m);
            EXPECT_TRUE(qvxModuleHarness::allFinite(b.render(*m, x, 64))) << seed;
        }
        auto zeroed = b.create(kind.name);
        ASSERT_EQ(b.load(*zeroed, std::vector<uint8_t>(kind.recordSize, 0)), 1);
        b.prepare(*zeroed);
        EXPECT_TRUE(qvxModuleHarness::allFinite(b.render(*zeroed, x, 64)));
        auto m = b.create(kind.name);
        for (int32_t id : kind.knobs)
            for (float v : {-1.0f, 11.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min()}) {
                b.setFloat(*m, id, v);
                b.prepare(*m);
                ASSERT_TRUE(qvxModuleHarness::allFinite(b.render(*m, x, 256))) << id << " " << v;
            }
    }

    qvxModuleHarness::Bench<T, Q> bench;
};

// The float engine at 192 kHz and the 64-bit engine at 48 kHz both run a
// module at 192 kHz. A second of silence before the played signal lets the
// tubes settle; levels and differences are taken after it.
class EngineComparison {
public:
    struct Result {
        double levelFloat;
        double levelDouble;
        double error;   // RMS of the difference over the double engine's RMS
    };

    EngineComparison()
    {
        m_float.setRate(192000.0f);
        m_double.setRate(48000.0f);
        EXPECT_EQ(m_float.internalRate(), m_double.internalRate());
        m_signal.assign(kSettle, 0.0);
        const std::vector<double> played = pluck(size_t(192000 * 0.1), 192000.0);
        m_signal.insert(m_signal.end(), played.begin(), played.end());
    }

    Result compare(const char* kind, std::pair<int32_t, bool> way)
    {
        auto f = m_float.create(kind);
        auto d = m_double.create(kind);
        m_float.setBool(*f, way.first, way.second);
        m_double.setBool(*d, way.first, way.second);
        m_float.prepare(*f);
        m_double.prepare(*d);
        const std::vector<double> yf = m_float.render(*f, m_signal, 256);
        const std::vector<double> yd = m_double.render(*d, m_signal, 256);
        std::vector<double> difference(yf.size());
        for (size_t k = 0; k < yf.size(); ++k)
            difference[k] = yf[k] - yd[k];
        const double levelD = rms(yd, kSettle);
        return {rms(yf, kSettle), levelD, rms(difference, kSettle) / levelD};
    }

private:
    static constexpr size_t kSettle = 192000;
    qvxModuleHarness::Bench<float, 0> m_float;
    qvxModuleHarness::Bench<double, 1> m_double;
    std::vector<double> m_signal;
};

}  // namespace tolvikTest
