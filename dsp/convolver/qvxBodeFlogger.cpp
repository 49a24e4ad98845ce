#include "dsp/measure/qvxBodeFlogger.h"

#include "dsp/convolver/FFTReal.h"

namespace {

// The recorder's constants are the single-precision values of the system.
constexpr double kHalfTurn = 3.1415925;                 // float pi: atan covers half a turn
constexpr double kUnwrapLimit = 0.95 * 3.1415925;       // jumps beyond this are wraps
constexpr double kQuarterTurn = 3.1415925 / 2.0;
constexpr double kSilenceDb = -3.4028234663852886e38;   // the lowest float: no signal at all
constexpr double kFloor = double(0.0001f);              // a reference bin of exactly 0

struct Bin {
    double re, im;
};

// Bin k of the packed spectrum: the imaginary part is stored negated.
Bin binOf(const double* f, int32_t n, int32_t k)
{
    return {f[k], k == 0 ? 0.0 : -f[n / 2 + k]};
}

// The phase of one bin modulo pi, as the single-argument arctangent gives it.
double halfPhase(const Bin& b)
{
    if (b.re != 0.0)
        return std::atan(b.im / b.re);
    return b.im < 0.0 ? -kQuarterTurn : kQuarterTurn;
}

}  // namespace

template <>
qvxBodeResult qvxBodeFlogger<double, 1>::computeBode(int32_t a, int32_t b) const
{
    qvxBodeResult r;
    const int32_t curves = int32_t(m_curves.size());
    if (a < 0 || a >= curves || b < 0 || b >= curves)
        return r;
    const int32_t n = m_points;
    const int32_t bins = n / 2;
    qvxAlignedDoubles x, y;
    x.resize(n);
    y.resize(n);
    std::memcpy(x.data, m_curves[size_t(a)]->lastSweep.data, size_t(n) * sizeof(double));
    std::memcpy(y.data, m_curves[size_t(b)]->lastSweep.data, size_t(n) * sizeof(double));
    FFTReal<double> fft(n);
    fft.forward(x.data, x.data);
    fft.forward(y.data, y.data);

    r.magnitude.resize(size_t(bins));
    r.phase.resize(size_t(bins));
    for (int32_t k = 0; k < bins; ++k) {
        const Bin p = binOf(x.data, n, k), q = binOf(y.data, n, k);
        const double numerator = 10000.0 * std::hypot(p.re, p.im);
        double denominator = 10000.0 * std::hypot(q.re, q.im);
        if (denominator == 0.0)
            denominator = kFloor;
        const double ratio = numerator / denominator;
        r.magnitude[size_t(k)] = ratio > 0.0 ? std::log(ratio) * 4.328 * 2.0 : kSilenceDb;

        const double previous = k == 0 ? 0.0 : r.phase[size_t(k - 1)];
        double w = halfPhase(p) - halfPhase(q);
        // A path that put out NaN or infinity leaves no phase to unwrap: the
        // bin keeps its neighbour's, and the loops below always end.
        if (!std::isfinite(w)) {
            r.phase[size_t(k)] = previous;
            continue;
        }
        while (w - previous > kUnwrapLimit)
            w -= kHalfTurn;
        while (w - previous < -kUnwrapLimit)
            w += kHalfTurn;
        r.phase[size_t(k)] = w;
    }
    return r;
}
