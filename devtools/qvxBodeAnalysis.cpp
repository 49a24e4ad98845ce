/*
 * Turns two equally long curves into spectra and compares them bin by bin: level ratio in dB,
 * unwrapped phase and, depending on the mode, the difference to a probe curve and the responses of
 * the filters. qvxBodeFilters::setUp must run before each qvxBodeAnalyse, because the analysis
 * steps the filters and leaves history in them. Results go into the caller's work arrays and the
 * outcome struct. The settings are one process-wide object, reached by reference and without a
 * lock.
 */
#include "devtools/qvxBodeAnalysis.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/core/qvxSampleUtil.h"
#include "dsp/convolver/FFTReal.h"

namespace {

constexpr double UNIT = 10000.0;        // magnitudes are compared in these units
constexpr double FLOOR = 0.0001;        // a zero reference magnitude becomes this
constexpr double SILENCE_DB = -3.4028235e38;
constexpr float HALF_PI = 1.5707963f;
// More than half of the step, so one step cannot overshoot the opposite limit: 0.66 pi becomes
// -0.34 pi.
constexpr float UNWRAP_LIMIT = 2.042035126686096f;   // 0.65 pi
constexpr float UNWRAP_STEP = 3.1415925f;            // pi: the arctangent covers half a turn

struct Bin {
    double re, im;
};

// The packed spectrum's bin k.
Bin binOf(const std::vector<double>& x, int32_t n, int32_t k)
{
    // The imaginary part lies n/2 places after the real one with its sign flipped: for n = 8, bin
    // 3 is x[3] and -x[7]. Bin 0 has no imaginary part, so x[n/2] must not be taken for it.
    return {x[size_t(k)], k == 0 ? 0.0 : -x[size_t(n / 2 + k)]};
}

double magnitudeOf(const Bin& b) { return std::sqrt(b.re * b.re + b.im * b.im); }

// Both ends of the band count, and without a bin in it lo and hi are both 0. At 48000 Hz and n =
// 1024, bin 0 lies outside 10..30000 and bin 1, at 46.875 Hz, is the first inside.
void rangeOver(const double* v, int32_t bins, float fs, int32_t n, float from, float to, float* lo, float* hi)
{
    bool first = true;
    *lo = *hi = 0.0f;
    for (int32_t k = 0; k < bins; ++k) {
        const float f = qvxBodeBinFrequency(k, fs, n);
        if (f < from || f > to)
            continue;
        const float x = float(v[k]);
        if (first) {
            *lo = *hi = x;
            first = false;
        } else {
            *lo = std::min(*lo, x);
            *hi = std::max(*hi, x);
        }
    }
}

}  // namespace

qvxBodeSettings& qvxBodeRemembered()
{
    static qvxBodeSettings remembered;
    return remembered;
}

qvxBodeFilters::qvxBodeFilters()
    : m_filters{qvxcGenfilter<double, 1>(1, 44100.0), qvxcGenfilter<double, 1>(1, 44100.0),
                qvxcGenfilter<double, 1>(1, 44100.0)}
{
}

void qvxBodeFilters::setUp(const qvxBodeSettings& s, float fs)
{
    for (int n = 0; n < 3; ++n) {
        qvxcGenfilter<double, 1>& f = m_filters[n];
        f.setupFlat(false);
        f.clearHistory();
        const double hz = s.frequency[n];
        const double dB = s.dB(n);
        const int32_t type = s.typeOf(n);
        // step picks the filter section by this flag, so it has to agree with the setup call
        // chosen below.
        m_secondOrder[n] = n == 1 && type >= QVX_BODE_EQ;
        switch (type) {
        case QVX_BODE_LOWPASS:
            f.setupLP(fs, hz, 0.5);
            break;
        case QVX_BODE_HIGHPASS:
            f.setupHP(fs, hz, 0.5);
            break;
        case QVX_BODE_LOWSHELF_M:
            f.setupLSm(fs, hz, dB, 0.5);
            break;
        case QVX_BODE_HIGHSHELF_M:
            f.setupHSm(fs, hz, dB, 0.5);
            break;
        case QVX_BODE_EQ:
            if (n == 1)
                f.setupEQ(fs, hz, dB, s.q);
            break;
        case QVX_BODE_LOWPASS_2ND:
            if (n == 1)
                f.setupLP(fs, hz, s.q);
            break;
        default:
            break;
        }
        if (n == 0)
            f.setGainDB(double(s.totalGain()));
    }
}

double qvxBodeFilters::step(int n, double x)
{
    return m_secondOrder[n] ? m_filters[n].processSecondOrder(x, 0) : m_filters[n].processFirstOrder(x, 0);
}

float qvxBodePhaseOf(float a, float b)
{
    // A zero real part cannot be the divisor: the answer is then a quarter turn with the sign of
    // a, and +pi/2 when both are zero.
    if (b != 0.0f)
        return std::atan(a / b);
    return a >= 0.0f ? HALF_PI : -HALF_PI;
}

float qvxBodePhaseDifference(float imP, float reP, float imQ, float reQ, float previous)
{
    // Shifts the difference by half turns until it is near the preceding bin's. With previous at
    // 0, a difference of 3.0 becomes about -0.14, while 2.0 is within the limit and stays.
    float v = qvxBodePhaseOf(imP, reP) - qvxBodePhaseOf(imQ, reQ);
    // Bounded: a NaN or an absurd previous value must not spin forever.
    for (int i = 0; i < 64 && v - previous > UNWRAP_LIMIT; ++i)
        v -= UNWRAP_STEP;
    for (int i = 0; i < 64 && v - previous < -UNWRAP_LIMIT; ++i)
        v += UNWRAP_STEP;
    return v;
}

bool qvxBodeAnalyse(const qvxBodeRequest& r, qvxBodeFilters& filters, qvxAlignedDoubles* work,
                    qvxBodeOutcome* outcome)
{
    const int32_t n = r.n;
    // n & (n - 1) is zero for powers of two: 1024 & 1023 is 0, but 1000 & 999 is 992. The negated
    // comparison also refuses a NaN rate.
    if (!r.reference || !r.probe1 || !work || !outcome || n < 2 || (n & (n - 1)) != 0 || !(r.fs > 0.0f))
        return false;
    const int32_t bins = n / 2;
    for (int i = 0; i <= QVX_BODE_RESPONSE3; ++i)
        work[i].resize(bins);
    double* magnitude = work[QVX_BODE_MAGNITUDE].data;
    double* phase = work[QVX_BODE_PHASE].data;
    double* probe2 = work[QVX_BODE_PROBE2].data;
    double* difference = work[QVX_BODE_DIFFERENCE].data;
    double* mean = work[QVX_BODE_MEAN].data;

    FFTReal<double> fft(n);
    std::vector<double> probe(static_cast<size_t>(n)), reference(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        double s = r.probe1[i];
        for (int f = 0; f < 3; ++f)
            if (r.integrate[f])
                s = filters.step(f, s);
        probe[size_t(i)] = s;
        reference[size_t(i)] = r.reference[i];
    }
    fft.forward(probe.data(), probe.data());
    fft.forward(reference.data(), reference.data());

    if (r.mode == 2) {
        std::vector<double> impulse(static_cast<size_t>(n), 0.0), h(static_cast<size_t>(n));
        impulse[0] = 1.0;
        std::vector<double> impulseSpectrum(impulse);
        fft.forward(impulseSpectrum.data(), impulseSpectrum.data());
        // Integrated filters were already stepped over probe 1 above; the others still have the
        // clear history from setUp when the impulse reaches them.
        for (int f = 0; f < 3; ++f) {
            if (r.integrate[f])
                continue;
            for (int32_t i = 0; i < n; ++i)
                h[size_t(i)] = filters.step(f, impulse[size_t(i)]);
            fft.forward(h.data(), h.data());
            double* response = work[QVX_BODE_RESPONSE1 + f].data;
            for (int32_t k = 0; k < bins; ++k) {
                double ref = UNIT * magnitudeOf(binOf(impulseSpectrum, n, k));
                if (ref == 0.0)
                    ref = FLOOR;
                const double ratio = UNIT * magnitudeOf(binOf(h, n, k)) / ref;
                response[k] = f == 2 ? qvxLinToDb(ratio) : (ratio > 0.0 ? 8.656 * std::log(ratio) : SILENCE_DB);
            }
        }
    }

    for (int32_t k = 0; k < bins; ++k) {
        const Bin p = binOf(probe, n, k), q = binOf(reference, n, k);
        const double mP = UNIT * magnitudeOf(p);
        double mQ = UNIT * magnitudeOf(q);
        // Keeps the division finite: a probe magnitude of 1 over a zero reference gives 10000 /
        // 0.0001 = 1e8.
        if (mQ == 0.0)
            mQ = FLOOR;
        magnitude[k] = qvxLinToDb(float(mP / mQ));
        phase[k] = qvxBodePhaseDifference(float(p.im), float(p.re), float(q.im), float(q.re),
                                          k == 0 ? 0.0f : float(phase[k - 1]));
    }

    if (r.smooth) {
        // The means read a copy, since values already averaged would otherwise feed the later
        // ones. The window widens with the bin: k = 0 averages bins 0..4, k = 100 averages
        // 75..124.
        const std::vector<double> copy(magnitude, magnitude + bins);
        for (int32_t k = 0; k < bins; ++k) {
            const int32_t w = k / 5 + 5;
            const int32_t from = std::max(k - w, int32_t(0)), to = std::min(k + w - 1, bins - 1);
            double sum = 0.0;
            for (int32_t j = from; j <= to; ++j)
                sum += copy[size_t(j)];
            magnitude[k] = sum / double(to - from + 1);
        }
    }

    rangeOver(magnitude, bins, r.fs, n, 10.0f, 30000.0f, &outcome->magnitudeLow, &outcome->magnitudeHigh);
    rangeOver(phase, bins, r.fs, n, 10.0f, 30000.0f, &outcome->phaseLow, &outcome->phaseHigh);

    if (r.probe2) {
        const qvxProbeCurve& c = *r.probe2;
        const int32_t points = std::clamp(c.count, int32_t(0), qvxProbeCurve::CAPACITY);
        for (int32_t k = 0; k < bins; ++k) {
            const float f = qvxBodeBinFrequency(k, r.fs, n);
            // Takes the first point at or above the bin's frequency, without interpolation: with
            // points at 100 and 200 Hz, a bin at 150 Hz gets the level at 200. This expects the
            // points in rising order.
            for (int32_t j = 0; j < points; ++j)
                if (c.frequencies.data[j] >= double(f)) {
                    probe2[k] = c.levels.data[j];
                    break;
                }
        }
    }

    if (r.mode == 1 || r.mode == 2) {
        float lo = -1.0f, hi = 1.0f;
        double sum = 0.0, sumW = 0.0;
        for (int32_t k = 0; k < bins; ++k) {
            // A ratio is a difference in dB. Mode 2 turns it round and so gives what probe 1 lacks
            // to reach probe 2.
            difference[k] = r.mode == 1 ? magnitude[k] - probe2[k] : probe2[k] - magnitude[k];
            const float f = qvxBodeBinFrequency(k, r.fs, n);
            if (f >= 30.0f && f <= 20000.0f) {
                lo = std::min(lo, float(difference[k]));
                hi = std::max(hi, float(difference[k]));
            }
            if (f >= 30.0f && f <= 12000.0f) {
                // Low bins weigh more: about 0.995 at 30 Hz, 0.37 at 6000 Hz and 0.14 at 12000 Hz.
                const double w = std::exp(-double(f) / 6000.0);
                sumW += w;
                sum += difference[k] * w;
            }
        }
        // The band may hold no bin, as with n = 2, where 0 Hz is the only one.
        outcome->mean = sumW > 0.0 ? sum / sumW : 0.0;
        for (int32_t k = 0; k < bins; ++k)
            mean[k] = outcome->mean;
        outcome->differenceLow = lo;
        outcome->differenceHigh = hi;
    }
    return true;
}
