// The Bode sweep recorder: a logarithmic sine sweep from 1 Hz to 22050 Hz
// (at 44100 Hz) that drives a signal path, and the recording of that sweep
// and of any number of probes along the path, one curve per id. Each cycle
// of a curve is a warm-up of silence followed by one recorded sweep; after
// the generator's sweep the amplitude adapts to the largest probe swing.
// Single-threaded; a curve's buffers are allocated when it is first probed.
// computeBode turns the last sweeps into level and phase per FFT bin; it is
// built with the FFT (dsp/convolver/qvxBodeFlogger.cpp), so its
// callers link the convolver library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Doubles on a 32-byte boundary, with 256 spare bytes for the alignment.
struct qvxAlignedDoubles {
    qvxAlignedDoubles() = default;
    ~qvxAlignedDoubles() { release(); }
    qvxAlignedDoubles(const qvxAlignedDoubles&) = delete;
    qvxAlignedDoubles& operator=(const qvxAlignedDoubles&) = delete;

    // n zeros; storage the array owned before is released first.
    qvxAlignedDoubles& resize(int32_t n)
    {
        release();
        if (n < 0)
            n = 0;
        raw = static_cast<uint8_t*>(std::calloc(size_t(n) * 8 + 256, 1));
        if (!raw) {
            count = 0;
            return *this;
        }
        owned = true;
        const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + 31) & ~uintptr_t(31);
        data = reinterpret_cast<double*>(at);
        count = n;
        return *this;
    }
    void release()
    {
        if (owned)
            std::free(raw);
        raw = nullptr;
        data = nullptr;
        count = 0;
        owned = true;
    }

    uint8_t* raw = nullptr;
    double* data = nullptr;
    int32_t count = 0;
    bool owned = true;
};

struct qvxBodeCurve {
    int32_t id = -1;            // -1: the generator's own curve
    std::string label;
    qvxAlignedDoubles samples;  // the sweep being recorded
    qvxAlignedDoubles lastSweep;// the last complete sweep
    int32_t sweeps = 0;
    int32_t position = -8192;   // negative during the warm-up
};

// Level (dB, 8.656 ln of the ratio) and unwrapped phase (radians) of one
// curve against another, bin k standing for k * 44100 / N Hz; N / 2 bins
// each, or both empty when the measured curve does not exist.
struct qvxBodeResult {
    std::vector<double> magnitude;
    std::vector<double> phase;
    bool valid() const { return !magnitude.empty(); }
};

template <typename T, int Q>
class qvxBodeFlogger {
public:
    static constexpr int32_t kWarmUp = 8192;
    static constexpr double kStartOmega = 6.283 / 44100.0;

    qvxBodeFlogger() : m_ratio(std::pow(22050.0, 1.0 / double(m_points))) {}
    virtual ~qvxBodeFlogger() { m_points = 0; }

    // One sample step of curve id: for -1 the generator writes its sample,
    // for a probe the sample is recorded. Inactive steps do nothing at all.
    void probe(double* sample, bool active, int32_t id, const char* label)
    {
        if (!active || !sample)
            return;
        qvxBodeCurve* curve = find(id);
        if (!curve) {
            auto made = std::make_unique<qvxBodeCurve>();
            made->samples.resize(m_points);
            made->lastSweep.resize(m_points);
            made->position = -kWarmUp;
            made->id = id;
            made->label = label ? label : "";
            curve = made.get();
            m_curves.push_back(std::move(made));
        }
        if (id == -1) {
            if (curve->position < 0) {
                *sample = 0.0;
            } else {
                *sample = std::sin(m_phase) * m_amplitude;
                m_phase += m_omega;
                m_omega *= m_ratio;
            }
        }
        if (curve->position >= 0)
            curve->samples.data[curve->position] = *sample;
        curve->position += 1;
        if (curve->position != m_points)
            return;
        if (curve->lastSweep.count < m_points)
            curve->lastSweep.resize(m_points);
        std::memcpy(curve->lastSweep.data, curve->samples.data, size_t(m_points) * sizeof(double));
        curve->position = -kWarmUp;
        curve->sweeps += 1;
        if (id == -1)
            adaptAmplitude();
    }

    // Curve a's last sweep against curve b's, both by their place in
    // m_curves. Only the double instance is built.
    qvxBodeResult computeBode(int32_t a, int32_t b) const;

    std::vector<std::unique_ptr<qvxBodeCurve>> m_curves;
    std::vector<std::string> m_probeFiles;   // probe files whose curves join the sweep
    int32_t m_points = 32768;
    double m_phase = 0.0;
    double m_omega = kStartOmega;
    double m_ratio;
    double m_amplitude = 0.001;

private:
    qvxBodeCurve* find(int32_t id)
    {
        for (auto& c : m_curves)
            if (c->id == id)
                return c.get();
        return nullptr;
    }
    // The largest swing above its mean among the probes (the first curve is
    // the generator's) sets the next sweep's amplitude: down at once, up by
    // half the way.
    void adaptAmplitude()
    {
        double dev = 0.0;
        for (size_t i = 1; i < m_curves.size(); ++i) {
            const qvxAlignedDoubles& s = m_curves[i]->samples;
            double sum = 0.0, peak = 0.0;
            for (int32_t k = 0; k < m_points; ++k) {
                sum += s.data[k];
                peak = std::max(peak, s.data[k]);
            }
            dev = std::max(dev, peak - sum / double(m_points));
        }
        const double target = dev == 0.0 ? 1.0 : 0.01 / dev;
        m_amplitude = target < m_amplitude ? target : (m_amplitude + target) / 2.0;
        m_phase = 0.0;
        m_omega = kStartOmega;
        m_ratio = std::pow(22050.0, 1.0 / double(m_points));
    }
};
