/*
 * Measures sample vectors for the modulation tests: the response at one frequency, the energy of a
 * stretch, and the delay of a sine over time. The functions are independent and keep no state
 * between calls.
 */
#include "modulation_test_util.h"

#include <cmath>
#include <numbers>

std::complex<double> responseAt(const std::vector<double>& h, double omega)
{
    // the phasor is renewed every 256 samples, so its rounding can't drift
    std::complex<double> sum = 0;
    const std::complex<double> step = std::polar(1.0, -omega);
    std::complex<double> phasor = 1;
    for (size_t n = 0; n < h.size(); ++n) {
        if (n % 256 == 0)
            phasor = std::polar(1.0, -omega * double(n));
        sum += h[n] * phasor;
        phasor *= step;
    }
    return sum;
}

double energy(const std::vector<double>& x, size_t from, size_t count)
{
    double e = 0;
    // A stretch running past the end is cut short there.
    for (size_t i = from; i < from + count && i < x.size(); ++i)
        e += x[i] * x[i];
    return e;
}

std::vector<double> trackedDelay(const std::vector<double>& y, int period)
{
    const double w = 2 * std::numbers::pi / period;
    std::vector<std::complex<double>> z(y.size());
    for (size_t n = 0; n < y.size(); ++n)
        z[n] = y[n] * std::polar(1.0, -w * double(n));
    std::vector<double> delay;
    std::complex<double> window = 0;
    // y must hold at least one full period. Summing over it cancels the component at twice the
    // sine's frequency.
    for (int n = 0; n < period; ++n)
        window += z[n];
    double previous = 0;
    double turns = 0;
    for (size_t n = period; n <= y.size(); ++n) {
        // the output of a delayed sine sin(w (n - D)) has phase -w D
        const double phase = std::arg(window);
        if (n > size_t(period)) {
            // A jump of more than half a turn is taken as a wrap, so the delay runs on beyond one
            // period.
            if (phase - previous > std::numbers::pi)
                turns -= 1;
            else if (phase - previous < -std::numbers::pi)
                turns += 1;
        }
        previous = phase;
        delay.push_back(-(phase + 2 * std::numbers::pi * turns) / w);
        if (n < y.size())
            window += z[n] - z[n - period];
    }
    return delay;
}
