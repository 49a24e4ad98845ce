#include "primitives/qvxModeling/qvxcOversampler.h"

#include "primitives/qvxBase/qvxSampleUtil.h"

double qvxcOversamplerSection::step(double v)
{
    // The new input takes the oldest one's slot.
    x[xAt] = x[xAt + 9] = v / GAIN;
    xAt = xAt == 8 ? 0 : xAt + 1;
    const double* in = x + xAt;
    const double* out = y + yAt;
    double sum = (in[0] + in[8]) + 8.0 * (in[1] + in[7]) + 28.0 * (in[2] + in[6]) + 56.0 * (in[3] + in[5]) +
                 70.0 * in[4];
    for (int i = 0; i < 8; ++i)
        sum += FEEDBACK[i] * out[i];
    // Flushed: a denormal would slow every later sample, and a NaN or an
    // infinity from the chain would otherwise stay in the recursion forever.
    const double result = qvxFlushDenormal(sum);
    y[yAt] = y[yAt + 8] = result;
    yAt = (yAt + 1) & 7;
    return result;
}

template <typename T, int Q>
void qvxcOversampler<T, Q>::upsample(T* x, int32_t n, int32_t channel)
{
    if (!x || n <= 0)
        return;
    channel = channel != 0;
    // Downwards, so that no sample is overwritten before it has moved.
    for (int32_t j = n - 1; j >= 0; --j)
        x[FACTOR * j + 3] = x[j];
    double c = m_lastInput[channel];
    m_lastInput[channel] = double(x[FACTOR * n - 1]);
    for (int32_t k = 0; k < FACTOR * n; k += FACTOR) {
        const double d = double(x[k + 3]);
        x[k] = T((3.0 * c + d) / 4.0);
        x[k + 1] = T((c + d) / 2.0);
        x[k + 2] = T((c + 3.0 * d) / 4.0);
        c = d;
    }
    Lowpass& lowpass = m_up[channel];
    for (int32_t k = 0; k < FACTOR * n; ++k)
        x[k] = T(lowpass.step(double(x[k])));
}

template <typename T, int Q>
void qvxcOversampler<T, Q>::downsample(T* x, int32_t n, int32_t channel)
{
    if (!x || n <= 0)
        return;
    channel = channel != 0;
    Lowpass& lowpass = m_down[channel];
    for (int32_t k = 0; k < FACTOR * n; ++k)
        x[k] = T(lowpass.step(double(x[k])));
    for (int32_t k = 0; k < n; ++k) {
        const T* group = x + FACTOR * k;
        x[k] = T(0.25) * (group[0] + group[1] + group[2] + group[3]);
    }
}

template <typename T, int Q>
void qvxcOversampler<T, Q>::resetUpsampler()
{
    m_lastInput[0] = m_lastInput[1] = 0.0;
    m_up[0] = Lowpass{};
    m_up[1] = Lowpass{};
}

template class qvxcOversampler<float, 0>;
template class qvxcOversampler<double, 1>;
