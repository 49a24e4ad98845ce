// The automation zipper rig: one module kind alone in an engine's chain, a
// sine through it, and offered parameters ramped by the host's path (or the
// module panel's) once per host block. What it measures is the zipper: the
// block rate's harmonics around the tone, against the tone, from a Kaiser-
// windowed transform of the ramp's output. A value that steps once per block
// puts lines there; one that moves smoothly within the block leaves only
// the window's own floor (about -120 dB).
//
// Shared by automation_zipper_bench and the tests of the bound.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "engine/core/qvxOffLockCall.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "bench/qvxSilentHost.h"

namespace zipper {

inline constexpr double kRate = 48000.0;
// Prime, so that neither the tone's harmonics nor their own block-rate lines
// fall on a measured line at any block size.
inline constexpr double kTone = 997.0;
inline constexpr double kToneAmplitude = 0.1;
inline constexpr int kHarmonicsOfBlockRate = 4;

template <typename T, int Q>
class Engine : public CvxNative_regular<T, Q> {
public:
    explicit Engine(qvxFormatWrapper* host) : CvxNative_regular<T, Q>(host) {}
    int32_t stockIdOf(int32_t autoIndex) const { return this->m_automatableIndex[size_t(autoIndex)]; }
};

// The Kaiser window's zeroth-order Bessel function, by its power series.
inline double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64 && term > 1e-20 * sum; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// |X(f)| of the Kaiser-windowed signal at the frequencies asked.
inline std::vector<double> windowedMagnitudes(const std::vector<double>& y, const std::vector<double>& frequencies)
{
    const size_t n = y.size();
    constexpr double beta = 14.0;
    std::vector<double> w(n);
    const double norm = besselI0(beta);
    for (size_t i = 0; i < n; ++i) {
        const double r = 2.0 * double(i) / double(n - 1) - 1.0;
        w[i] = y[i] * besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
    }
    std::vector<double> out;
    for (double f : frequencies) {
        // The rotation is renewed from the angle every 4096 samples, so the
        // recurrence's rounding never builds up.
        const double step = 2.0 * M_PI * f / kRate;
        std::complex<double> sum = 0.0;
        for (size_t start = 0; start < n; start += 4096) {
            std::complex<double> turn = std::polar(1.0, -step * double(start));
            const std::complex<double> by = std::polar(1.0, -step);
            for (size_t i = start; i < std::min(n, start + 4096); ++i) {
                sum += w[i] * turn;
                turn *= by;
            }
        }
        out.push_back(std::abs(sum));
    }
    return out;
}

// The block rate's first harmonics either side of the tone. Lines that fall
// near a harmonic of the tone, near 0 Hz or near Nyquist are not the
// zipper's and are left out.
inline std::vector<double> blockRateLines(int32_t block)
{
    const double blockRate = kRate / double(block);
    std::vector<double> frequencies;
    for (int k = 1; k <= kHarmonicsOfBlockRate; ++k)
        for (double f : {kTone + k * blockRate, std::fabs(kTone - k * blockRate)}) {
            const double harmonic = std::round(f / kTone) * kTone;
            if (f < 20.0 || f > 0.45 * kRate || std::fabs(f - harmonic) < 20.0)
                continue;
            frequencies.push_back(f);
        }
    return frequencies;
}

// Each frequency's line in dB against the tone; empty when there is no tone
// to hold them against.
inline std::vector<double> linesAgainstTone(const std::vector<double>& y, const std::vector<double>& frequencies)
{
    std::vector<double> asked{kTone};
    asked.insert(asked.end(), frequencies.begin(), frequencies.end());
    const std::vector<double> m = windowedMagnitudes(y, asked);
    if (!(m[0] > 0.0))
        return {};
    std::vector<double> db;
    for (size_t k = 1; k < m.size(); ++k)
        db.push_back(20.0 * std::log10(std::max(m[k], 1e-30) / m[0]));
    return db;
}

// The largest block-rate line around the tone, in dB against the tone.
inline double largestSidebandDb(const std::vector<double>& y, int32_t block)
{
    const std::vector<double> db = linesAgainstTone(y, blockRateLines(block));
    if (db.empty())
        return 0.0;   // no tone at all: nothing to hold the lines against
    double worst = -600.0;
    for (double d : db)
        worst = std::max(worst, d);
    return worst;
}

// The block size of the control render: its block rate stands a quarter
// from the measured one, so none of its first harmonics falls within a few
// hertz of a measured line.
inline int32_t controlBlock(int32_t block) { return std::max<int32_t>(1, int32_t(std::lround(0.8 * block))); }

// No line stands out: what every block-rate line of a case is left as.
inline constexpr double kNoSteppedLine = -400.0;

// The largest block-rate line of y that stands at least 3 dB above the same
// frequency in control, the same ramp rendered at controlBlock(block). A
// line the module makes of its own (the aliasing of a clipped tone, a sweep,
// the ramp's slow spread round the tone) is there at any block size and
// reads the same in both; a step at the block rate is not. A step far below
// such a line of the module's own goes unseen, as it goes unheard.
inline double largestSteppedLineDb(const std::vector<double>& y, const std::vector<double>& control, int32_t block)
{
    const std::vector<double> frequencies = blockRateLines(block);
    const std::vector<double> measured = linesAgainstTone(y, frequencies);
    const std::vector<double> own = linesAgainstTone(control, frequencies);
    if (measured.empty() || own.empty())
        return 0.0;
    double worst = kNoSteppedLine;
    for (size_t k = 0; k < measured.size(); ++k)
        if (measured[k] >= own[k] + 3.0)
            worst = std::max(worst, measured[k]);
    return worst;
}

// How a case reaches the module: the host's automation or a panel's setter.
enum class Path { host, panel };

// One ramp: automatable indices and their normalised start and end.
struct Ramp {
    std::vector<int32_t> indices;
    float from = 0.3f;
    float to = 0.7f;
};

// One kind alone in an engine of its own, ready for a case.
template <typename T, int Q>
class Rig {
public:
    explicit Rig(const std::string& kind) : m_engine(&m_host)
    {
        m_engine.postCtor(-1, -1);
        m_engine.loadDefaultPreset();
        m_engine.setExternalSampleRate(float(kRate));
        for (int32_t n = m_engine.getModuleCount(); n > 0; --n)
            m_engine.deleteModule(m_engine.getChain().back());
        const int32_t index = m_engine.findModuleCore(kind.c_str());
        if (index >= 0)
            m_engine.insertModuleLast(index);
        m_module = m_engine.getModuleCount() == 1 ? m_engine.getChain().front() : nullptr;
    }

    bool built() const { return m_module != nullptr; }
    // The automatable index of a stock id; -1 when it is not offered.
    int32_t autoIndexOf(int32_t stockId)
    {
        for (int32_t a = 0; a < m_engine.getAutomatableCount(); ++a)
            if (m_engine.stockIdOf(a) == stockId)
                return a;
        return -1;
    }
    Engine<T, Q>& engine() { return m_engine; }

    // The offered float parameters the module takes, by automatable index.
    std::vector<int32_t> offeredFloats()
    {
        std::vector<int32_t> found;
        for (int32_t a = 0; a < m_engine.getAutomatableCount(); ++a) {
            const AutomatableParameter* r = m_engine.getAutomatableRecord(a);
            float value = 0.0f;
            if (r && r->type == bIsFloat && m_module->getParameterFloat(m_engine.stockIdOf(a), &value))
                found.push_back(a);
        }
        return found;
    }

    // Runs the ramp at the block size and answers its largest block-rate line
    // in dB against the tone. An empty ramp is the static render's floor.
    double run(const Ramp& ramp, int32_t block, double seconds, Path path = Path::host)
    {
        return largestSidebandDb(render(ramp, block, seconds, path), block);
    }

    // The module's output for the ramp at the block size, after the settle.
    std::vector<double> render(const Ramp& ramp, int32_t block, double seconds, Path path = Path::host)
    {
        m_engine.reserveHostBlock(block);
        std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
        float* io[2] = {l.data(), r.data()};
        auto setAll = [&](float normalised) {
            for (int32_t a : ramp.indices) {
                if (path == Path::host) {
                    m_engine.setHostAutomation(a, normalised);
                    continue;
                }
                const AutomatableParameter* rec = m_engine.getAutomatableRecord(a);
                const float units = rec->minimum + normalised * (rec->maximum - rec->minimum);
                const int32_t id = m_engine.stockIdOf(a);
                static const std::atomic<bool> present{false};
                qvxCallModuleOffLock(&m_engine, m_module, present,
                                     [&](Xi_miscCoreAccess* m) { m->setParameterFloat(id, units); });
            }
        };
        auto tone = [&] {
            for (size_t i = 0; i < l.size(); ++i) {
                l[i] = r[i] = float(kToneAmplitude * std::sin(m_phase));
                m_phase += 2.0 * M_PI * kTone / kRate;
                if (m_phase > 2.0 * M_PI)
                    m_phase -= 2.0 * M_PI;
            }
        };
        // Settle at the start value: the engine's and the module's start
        // ramps done, the tone's onset and the module's tails gone.
        setAll(ramp.from);
        const int64_t settle = int64_t(0.5 * kRate / block) + 1;
        for (int64_t k = 0; k < settle; ++k) {
            tone();
            m_engine.processHostBlock(io, io, block);
        }
        const int64_t blocks = std::max<int64_t>(2, int64_t(seconds * kRate / block));
        std::vector<double> y;
        y.reserve(size_t(blocks * block));
        for (int64_t k = 0; k < blocks; ++k) {
            if (!ramp.indices.empty())
                setAll(ramp.from + (ramp.to - ramp.from) * float(k) / float(blocks - 1));
            tone();
            m_engine.processHostBlock(io, io, block);
            y.insert(y.end(), l.begin(), l.end());
        }
        return y;
    }

private:
    qvxSilentHost m_host{"Zipper"};
    Engine<T, Q> m_engine;
    Xi_miscCoreAccess* m_module = nullptr;
    double m_phase = 0.0;
};

// The case's largest block-rate line that a step at the block rate makes
// (largestSteppedLineDb), from two fresh rigs of the kind: the ramp at the
// block size and at the control's.
template <typename T, int Q>
double steppedLineDb(const std::string& kind, const Ramp& ramp, int32_t block, double seconds, Path path = Path::host)
{
    const std::vector<double> y = Rig<T, Q>(kind).render(ramp, block, seconds, path);
    const std::vector<double> control = Rig<T, Q>(kind).render(ramp, controlBlock(block), seconds, path);
    return largestSteppedLineDb(y, control, block);
}

}  // namespace zipper
