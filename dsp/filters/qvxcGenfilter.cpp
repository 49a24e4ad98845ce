/*
 * Turns a filter's stored parameters into its two coefficient sets. Setters and set-ups write the
 * parameters first and then run design(), which limits them, computes both sets from the same
 * values and copies the normalised second-order set to where the sample steps read it. The history
 * lives apart from the parameters, so a running filter can be redesigned between samples;
 * clearHistory resets it separately.
 */
#include "dsp/filters/qvxcGenfilter.h"

#include <cmath>

namespace {

// A setter acts only on a real change: equal values and NaN on either side
// leave the filter, flags included, as it was.
template <typename T>
bool isChange(T value, T current)
{
    return !std::isnan(value) && !std::isnan(current) && value != current;
}

// Shelf-group limit for q and slope: first the upper bound, then the lower
// one (which also catches NaN).
template <typename T>
T limitShelf(T v, T low, T high)
{
    if (v >= high)
        v = high;
    if (!(v >= low))
        v = low;
    return v;
}

bool isShelfGroup(int32_t type)
{
    switch (type) {
    case 2: case 3: case 8: case 9: case 10: case 11:
        return true;
    default:
        return false;
    }
}

} // namespace

template <typename T, int Q>
qvxcGenfilter<T, Q>::qvxcGenfilter(int type, T sampleRate)
    : m_valid(false), m_designed(false),
      m_b0(1), m_b1(0), m_b2(0), m_a0(1), m_a1(0), m_a2(0),
      m_sampleRate(sampleRate), m_frequency(defaultFrequency(type)), m_q(1), m_shelfSlope(1),
      m_bandGainDb(0), m_gain(1), m_bandLevel(0),
      m_omega(0), m_sin(0), m_cos(1), m_alpha(0), m_A(1), m_beta(0),
      m_type(type),
      m_nb0(1), m_nb1(0), m_nb2(0), m_na1(0), m_na2(0),
      m_foA1(0), m_foB0(1), m_foB1(0),
      m_proc{T(1), T(0), T(0), T(0), T(0), {}, {}, {}, {}, {}}
{
    // an unknown type keeps the pass-through set above
    design();
}

template <typename T, int Q>
T qvxcGenfilter<T, Q>::defaultFrequency(int type)
{
    switch (type) {
    case typeEq:
        return T(600);
    case typeLowShelf:
    case typeLowShelfM:
        return T(160);
    case typeHighShelf:
    case typeHighShelfM:
        return T(12000);
    default:
        return T(1000);
    }
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setType(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    design();
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setFrequency(T hz)
{
    // The comparison is with the stored, limited value: at 44100 Hz a request for 30000 is kept as
    // about 21609, so repeating the request designs again, with the same result.
    if (!isChange(hz, m_frequency))
        return;
    m_frequency = hz;
    design();
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setBandGainDB(T dB)
{
    if (!isChange(dB, m_bandGainDb))
        return;
    m_bandGainDb = dB;
    design();
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setQ(T q)
{
    // Only q is compared. The slope may differ from it, since a shelf design stores q = 3 as a
    // slope of 1.9 and leaves m_q at 3.
    if (!isChange(q, m_q))
        return;
    m_q = q;
    m_shelfSlope = q;
    design();
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setGain(T gain)
{
    if (!isChange(gain, m_gain))
        return;
    m_gain = gain;
    design();
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setGainDB(T dB)
{
    setGain(qvxDbToLin(dB));
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setSampleRate(T sampleRate)
{
    if (!isChange(sampleRate, m_sampleRate))
        return;
    m_sampleRate = sampleRate;
    design();
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setup(int type, T sampleRate, T frequency, T gainDb, T q)
{
    m_sampleRate = sampleRate;
    m_frequency = frequency;
    m_bandGainDb = gainDb;
    m_q = q;
    m_shelfSlope = q;
    // Drops a gain set earlier, so another output gain has to be set after the set-up, at the cost
    // of a second design.
    m_gain = T(1);
    m_type = type;
    design();
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setupEQ(T sampleRate, T frequency, T gainDb, T q)
{
    setup(typeEq, sampleRate, frequency, gainDb, q);
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setupLS(T sampleRate, T frequency, T gainDb, T q)
{
    setup(typeLowShelf, sampleRate, frequency, gainDb, q);
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setupHS(T sampleRate, T frequency, T gainDb, T q)
{
    setup(typeHighShelf, sampleRate, frequency, gainDb, q);
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setupLP(T sampleRate, T frequency, T q)
{
    setup(typeLowPass, sampleRate, frequency, T(0), q);
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setupHP(T sampleRate, T frequency, T q)
{
    setup(typeHighPass, sampleRate, frequency, T(0), q);
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setupBP(T sampleRate, T frequency, T q)
{
    setup(typeBandPass, sampleRate, frequency, T(0), q);
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setupLSm(T sampleRate, T frequency, T gainDb, T q)
{
    setup(typeLowShelfM, sampleRate, frequency, gainDb, q);
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setupHSm(T sampleRate, T frequency, T gainDb, T q)
{
    setup(typeHighShelfM, sampleRate, frequency, gainDb, q);
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setupGainLP(T sampleRate, T frequency, T gainDb, T q)
{
    setup(typeGainLowPass, sampleRate, frequency, gainDb, q);
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setupGainHP(T sampleRate, T frequency, T gainDb, T q)
{
    setup(typeGainHighPass, sampleRate, frequency, gainDb, q);
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setupAntiAliasLP(T sampleRate)
{
    setup(typeLowPass, sampleRate, sampleRate * T(0.5f) * T(0.75f), T(0), T(0.7f));
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::setupFlat(bool mute)
{
    // a 0 dB low shelf: both sets reduce to the output gain
    m_sampleRate = T(44100);
    m_frequency = T(1000);
    m_q = T(0.5f);
    m_shelfSlope = T(0.5f);
    m_bandGainDb = T(0);
    // A gain of 0 zeroes the numerators but not the poles, so a muted filter still lets its old
    // history die away; clearHistory silences it at once.
    m_gain = mute ? T(0) : T(1);
    m_type = typeLowShelf;
    design();
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::applySettings(const qvxcGenfilterSettings* settings)
{
    if (!settings)
        return;
    // This path also replaces the owner's sample rate with 44100 Hz and ignores the record's gain.
    if (settings->type == 0) {
        setupFlat(false);
        return;
    }
    m_bandGainDb = T(qvxSanitizedFloat(&settings->bandGainDb));
    m_frequency = T(qvxSanitizedFloat(&settings->frequency));
    m_gain = qvxDbToLin(T(qvxSanitizedFloat(&settings->gainDb)));
    m_q = T(qvxSanitizedFloat(&settings->q));
    m_shelfSlope = m_q;
    m_type = settings->type;
    design();
}

template <typename T, int Q>
void qvxcGenfilter<T, Q>::clearHistory()
{
    for (int ch = 0; ch < 2; ++ch) {
        m_proc.y2[ch] = T(0);
        m_proc.y1[ch] = T(0);
        m_proc.x2[ch] = T(0);
        m_proc.x1[ch] = T(0);
        m_proc.carry[ch] = T(0);
    }
}

// The design arithmetic runs in double for both filters; what it stores has
// the sample type. The history is never touched: the filter continues from it.
template <typename T, int Q>
void qvxcGenfilter<T, Q>::design()
{
    // Stays false when the type has no design; by then the limited parameters and the angle values
    // are already updated, while m_designed keeps its old state.
    m_valid = false;

    if (!(m_q > qLimit)) // also turns a NaN written by an owner into the limit
        m_q = qLimit;

    // The peak, notch and band-pass cases don't write these; without the reset they would keep the
    // first-order set of the type before.
    m_foA1 = T(0);
    m_foB0 = T(1);
    m_foB1 = T(0);

    const T frequencyLimit = frequencyFactor * m_sampleRate;
    // Keeps w below pi (0.49 x 6.283 is about 3.08). Written as a negation, so that a NaN
    // frequency takes the limit as well.
    if (!(frequencyLimit > m_frequency))
        m_frequency = frequencyLimit;

    T qDesign = m_q;
    // q is limited in a local copy, so a q of 3 works as 1.9 here and as 3 again after a change to
    // a peak. In the shelves only the slope shapes the second-order set; for types 10 and 11 the
    // limited q does, through alpha.
    if (isShelfGroup(m_type)) {
        qDesign = limitShelf(m_q, shelfLow, shelfHigh);
        m_shelfSlope = limitShelf(m_shelfSlope, shelfLow, shelfHigh);
    }
    const double slope = double(m_shelfSlope);

    // NaN fails the test and gives 0 dB too. At the limit A is 10^25, whose square fits a double
    // but not a float.
    const T g = (m_bandGainDb >= -bandGainLimit && m_bandGainDb <= bandGainLimit) ? m_bandGainDb : T(0);
    // Divided by 40, not 20, because the gain arises as A squared: a 6 dB peak has A of about
    // 1.413 and reaches about 1.995 at its centre.
    const double A = std::pow(10.0, double(g) / 40.0);
    m_A = T(A);

    const double fs = double(m_sampleRate);
    const double f = double(m_frequency);
    const double w = f * double(twoPi) / fs;
    const double s = std::sin(w);
    const double c = std::cos(w);
    m_omega = T(w);
    m_sin = T(s);
    m_cos = T(c);

    const double alpha = s / (2.0 * double(qDesign));
    m_alpha = T(alpha);

    // Negative for a steep slope with a large gain: S = 1.9 at 40 dB gives A = 10 and 101 / 1.9 -
    // 81, about -27.8. Beta is then 0, since the root would be NaN and spread to the shelf
    // coefficients.
    const double radicand = (A * A + 1.0) / slope - (A - 1.0) * (A - 1.0);
    const double beta = radicand > 0.0 ? std::sqrt(radicand) : 0.0;
    m_beta = T(beta);

    const double G = double(m_gain);
    const double dB = double(m_bandGainDb); // first-order shelves use it unlimited
    double b0, b1, b2, a0, a1, a2;

    // a first-order shelf from its pole and zero frequencies
    auto shelf = [&](double gainFactor, double fp, double fz) {
        // The response at 0 Hz is foB0 (1 - z) / (1 - p); the scaling below makes that gainFactor.
        const double p = std::exp(-double(twoPi) * fp / fs);
        const double z = std::exp(-double(twoPi) * fz / fs);
        m_foA1 = T(p);
        m_foB0 = T(gainFactor * (1.0 - p) / std::fabs(z - 1.0));
        m_foB1 = T(-z * double(m_foB0));
    };

    switch (m_type) {
    case typeEq:
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * c;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha / A;
        break;
    case typeLowShelf:
    case typeLowShelfM:
        b0 = A * ((A + 1.0) - (A - 1.0) * c + beta * s);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
        b2 = A * ((A + 1.0) - (A - 1.0) * c - beta * s);
        a0 = (A + 1.0) + (A - 1.0) * c + beta * s;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
        a2 = (A + 1.0) + (A - 1.0) * c - beta * s;
        // With +6 dB at 1000 Hz, M is about 0.5: pole at 1000, zero at 2000 and twice G at 0 Hz.
        // With -6 dB, M is about 2: pole at 2000, zero at 1000 and half of G. Cut and boost thus
        // mirror each other.
        if (m_type == typeLowShelf) {
            const double M = qvxDbToLin(-dB);
            if (dB >= 0.0)
                shelf(G / M, f, f / M);
            else
                shelf(G / M, f * M, f);
        } else {
            const double L = qvxDbToLin(-dB / 2.0);
            shelf(G / (L * L), f * L, f / L);
        }
        break;
    case typeHighShelf:
    case typeHighShelfM:
        b0 = A * ((A + 1.0) + (A - 1.0) * c + beta * s);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
        b2 = A * ((A + 1.0) + (A - 1.0) * c - beta * s);
        a0 = (A + 1.0) - (A - 1.0) * c + beta * s;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
        a2 = (A + 1.0) - (A - 1.0) * c - beta * s;
        // The 0 Hz gain stays G and the corners do the lifting: +6 dB at 12000 Hz has its zero at
        // about 6000 and its pole at 12000.
        if (m_type == typeHighShelf) {
            const double C = qvxDbToLin(dB);
            if (dB >= 0.0)
                shelf(G, f, f / C);
            else
                shelf(G, f * C, f);
        } else {
            const double C = qvxDbToLin(dB / 2.0);
            shelf(G, f * C, f / C);
        }
        break;
    case typeLowPass:
    case typeGainLowPass: {
        b0 = (1.0 - c) / 2.0;
        b1 = 1.0 - c;
        b2 = (1.0 - c) / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        // q has no part in the first-order set. The gain at 0 Hz is foB0 x 1.12 / (1 - e), hence
        // the divisor below.
        const double e = std::exp(-w);
        m_foA1 = T(e);
        m_foB0 = T(G * (1.0 - e) / (1.0 + double(lowPassZero)));
        m_foB1 = lowPassZero * m_foB0;
        break;
    }
    case typeHighPass:
    case typeGainHighPass: {
        b0 = (1.0 + c) / 2.0;
        b1 = -(1.0 + c);
        b2 = (1.0 + c) / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        const double e = std::exp(-w);
        m_foA1 = T(e);
        m_foB0 = T(G * (1.0 + e) / 2.0);
        m_foB1 = -m_foB0;
        break;
    }
    case typeNotch:
        b0 = 1.0;
        b1 = -2.0 * c;
        b2 = 1.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    case typeBandPass:
        b0 = alpha;
        b1 = 0.0;
        b2 = -alpha;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    default:
        // no design for this code: pass-through first order, second order as it was
        return;
    }

    // The band gain isn't in these two types' coefficients, so this level is what carries it.
    // Other types leave the last level standing.
    if (m_type == typeGainLowPass || m_type == typeGainHighPass)
        m_bandLevel = m_gain * qvxDbToLin(m_bandGainDb);

    m_b0 = T(b0);
    m_b1 = T(b1);
    m_b2 = T(b2);
    m_a0 = T(a0);
    m_a1 = T(a1);
    m_a2 = T(a2);

    m_nb0 = T(G * b0 / a0);
    m_nb1 = T(G * b1 / a0);
    m_nb2 = T(G * b2 / a0);
    m_na1 = T(a1 / a0);
    m_na2 = T(a2 / a0);
    m_proc.b0 = m_nb0;
    m_proc.b1 = m_nb1;
    m_proc.b2 = m_nb2;
    m_proc.a1 = m_na1;
    m_proc.a2 = m_na2;
    // Exact comparison works because at 0 dB A is 1 and both sides come from equal sums. An output
    // gain of 0.5 halves b0 and makes it false. It speaks for the second-order coefficients alone
    // and says nothing about the history.
    m_passThrough = m_proc.b0 == T(1) && m_proc.b1 == m_proc.a1 && m_proc.b2 == m_proc.a2;

    m_designed = true;
    m_valid = true;
}

template class qvxcGenfilter<float, 0>;
template class qvxcGenfilter<double, 1>;
