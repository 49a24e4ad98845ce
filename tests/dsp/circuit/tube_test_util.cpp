/*
 * Plays a sine through a tube stage and measures the result: toneAt correlates the samples with
 * one frequency, and thd calls it for the fundamental and then per harmonic.
 */
#include "tube_test_util.h"

#include <cmath>

const char* tubeStepName(TubeStep step)
{
    switch (step) {
    case TubeStep::single: return "single";
    case TubeStep::oversampled: return "oversampled";
    case TubeStep::pushPull: return "pushPull";
    }
    return "?";
}

template <typename T, int Q>
std::vector<double> runSine(qvxcTube3<T, Q>& stage, TubeStep step, double rate, double hz, double amplitude,
                            double settle, double measure)
{
    const int skip = int(settle * rate);
    const int n = int(measure * rate);
    std::vector<double> out;
    out.reserve(n);
    for (int i = 0; i < skip + n; ++i) {
        const T x = T(amplitude * std::sin(2 * M_PI * hz * i / rate));
        T y;
        switch (step) {
        case TubeStep::single: y = stage.processSample(x, T(1), 0); break;
        case TubeStep::oversampled: y = stage.processSampleOversampled(x, T(1), 0); break;
        default: y = stage.processPushPull(x, -x, T(1), 0); break;
        }
        // The sine starts at i = 0, so the first kept sample is already skip samples into it;
        // toneAt's phase includes that offset unless skip spans whole cycles.
        if (i >= skip)
            out.push_back(double(y));
    }
    return out;
}

// The template body is in this source file, so tests link only against the instantiations listed
// here.
template std::vector<double> runSine(qvxcTube3<float, 0>&, TubeStep, double, double, double, double, double);
template std::vector<double> runSine(qvxcTube3<double, 1>&, TubeStep, double, double, double, double, double);

Tone toneAt(const std::vector<double>& x, double rate, double hz)
{
    const size_t n = x.size();
    double re = 0, im = 0, wsum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n));
        const double a = 2 * M_PI * hz * double(i) / rate;
        re += w * x[i] * std::sin(a);
        im += w * x[i] * std::cos(a);
        // Sine squared averages one half, so a unit sine sums to about wsum / 2, which 2 / wsum
        // scales back to 1.
        wsum += w;
    }
    // x = m sin(a + p) = m (sin a cos p + cos a sin p)
    re *= 2 / wsum;
    im *= 2 / wsum;
    return {std::hypot(re, im), std::atan2(im, re)};
}

double thd(const std::vector<double>& x, double rate, double hz)
{
    const double f = toneAt(x, rate, hz).magnitude;
    double h = 0;
    // At 44100 Hz the limit is 19845, so a 5000 Hz tone counts harmonics 2 and 3 only.
    for (int k = 2; k <= 10 && k * hz < 0.45 * rate; ++k) {
        const double m = toneAt(x, rate, k * hz).magnitude;
        h += m * m;
    }
    return std::sqrt(h) / f;
}
