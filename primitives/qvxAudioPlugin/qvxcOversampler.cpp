/*
 * Raises a block to four times its rate in place and brings it back, one channel at a time. Both
 * directions pass every sample through a recursive eighth-order low-pass whose state persists per
 * channel, so the blocks of a channel must arrive in order. The buffer must hold FACTOR * n
 * values; downsample leaves its result in the first n.
 */
#include "primitives/qvxAudioPlugin/qvxcOversampler.h"

#include "primitives/qvxAudioPlugin/qvxSampleUtil.h"

double qvxcOversamplerSection::step(double v)
{
    // Slides both histories so that index 8 is free for the newest value and index 0 holds the
    // oldest.
    for (int i = 0; i < 8; ++i) {
        x[i] = x[i + 1];
        y[i] = y[i + 1];
    }
    x[8] = v / GAIN;
    // These are the binomial weights of (1 + z^-1)^8, which sum to 256 and put eight zeros at half
    // the sample rate.
    double sum = (x[0] + x[8]) + 8.0 * (x[1] + x[7]) + 28.0 * (x[2] + x[6]) + 56.0 * (x[3] + x[5]) + 70.0 * x[4];
    for (int i = 0; i < 8; ++i)
        sum += FEEDBACK[i] * y[i];
    // Flushed: a denormal would slow every later sample, and a NaN or an
    // infinity from the chain would otherwise stay in the recursion forever.
    y[8] = qvxFlushDenormal(sum);
    return y[8];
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
    // Saved now, because the low-pass loop below overwrites the raw input.
    m_lastInput[channel] = double(x[FACTOR * n - 1]);
    // Interpolates linearly from the previous input c, carried over between blocks: c = 0 and d =
    // 4 give 1, 2, 3, 4.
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
    // Upward is right here: the write at k never passes the group read from 4k.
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
