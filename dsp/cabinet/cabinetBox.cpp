#include "dsp/cabinet/cabinetBox.h"

#include <algorithm>
#include <cmath>

#include "base/core/qvxSampleUtil.h"

int32_t qvxCabinetSamples(double metres, double rate)
{
    const double limit = std::fabs(rate);
    const double n = std::clamp(metres * rate / double(kSpeedOfSound), -limit, limit);
    return std::isfinite(n) ? int32_t(n) : 0;
}

template <typename T, int Q>
cabinetBox<T, Q>::cabinetBox()
    : m_directFilter(1, T(44100)), m_reflectionFilter(1, T(44100)),
      m_cabinetFilters{{1, T(44100)}, {1, T(44100)}, {1, T(44100)}}
{
}

template <typename T, int Q>
void cabinetBox<T, Q>::prepare(float sampleRate, const cabinetBoxParams* params)
{
    for (auto& line : m_lines)
        for (auto& channel : line)
            channel.reset();
    const double rate = sampleRate;
    const float h = qvxSanitizedFloat(params->height);
    const float w = qvxSanitizedFloat(params->width);
    const float d = qvxSanitizedFloat(params->depth);
    const bool single = params->speakers == 1;
    // Several speakers share the width and height: the side reflections of
    // each come sooner on one side and later on the other.
    int32_t length[5];
    length[0] = qvxCabinetSamples(2.0 * d, rate);
    length[1] = qvxCabinetSamples(double(w + 0.01f), rate);
    length[2] = qvxCabinetSamples(double(w + 0.02f), rate);
    length[3] = qvxCabinetSamples(double(h + 0.03f), rate);
    length[4] = qvxCabinetSamples(double(h + 0.04f), rate);
    if (!single) {
        length[1] = int32_t(length[1] * 0.5);
        length[2] = int32_t(length[2] * 1.5);
        length[3] = int32_t(length[3] * 0.5);
        length[4] = int32_t(length[4] * 1.5);
    }

    m_directFilter.setupLP(T(sampleRate), std::min(T(3000), T(0.49f) * T(sampleRate)), T(1));
    m_reflectionFilter.setupHP(T(sampleRate), T(3000), T(0.7f));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5; ++i)
            m_lines[i][c] = std::make_unique<qvxcDelayline<T, Q>>(length[i]);

    // A dimension of 0 asks for an unbounded frequency; the filter holds it
    // below half the rate. A negative one counts by its size, as the lines
    // take it: a negative frequency designed a section that rang without end.
    auto peak = [&](float metres) {
        const double f = double(kSpeedOfSound) / (2.0 * std::fabs(double(metres)));
        return std::isfinite(f) ? T(f) : T(0.49f) * T(sampleRate);
    };
    m_cabinetFilters[0].setupEQ(T(sampleRate), peak(w), T(6), T(0.5f));
    m_cabinetFilters[2].setupEQ(T(sampleRate), peak(d), T(6), T(0.5f));
    m_cabinetFilters[1].setupEQ(T(sampleRate), peak(h), T(6), T(0.5f));
}

template class cabinetBox<float, 0>;
template class cabinetBox<double, 1>;
