#pragma once
// qvxcGenfilter: the configurable filter section everything is built on.
//
// One filter carries two coefficient sets designed together from the same
// parameters, and the history of two channels. Owners pick one step per filter
// and run it inline in their own sample loops.
//
// Second order, direct form I (processSecondOrder):
//
//   x --+--[b0]--(+)--------------+-- y
//       |         ^ ^ ^ ^         |
//     [z-1]-[b1]--' | | '--[-a1]-[z-1]
//       |           | |           |
//     [z-1]-[b2]----' '----[-a2]-[z-1]
//
//   y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2   (summed in this order)
//
// The coefficients are the Audio EQ Cookbook's (peakingEQ, lowShelf,
// highShelf, LPF, HPF, notch, BPF with 0 dB peak), with
//   w = 6.283 f / fs,  alpha = sin w / (2 q),  A = 10^(g / 40),
//   beta = sqrt((A^2 + 1) / S - (A - 1)^2)     (cookbook: 2 sqrt(A) alpha = sin w beta)
// divided by a0, and the output gain G multiplied into the numerator.
// q is raised to 0.05; the shelf group (2, 3, 8, 9, 10, 11) limits q and the
// slope S to 0.5..1.9; frequencies are limited to 0.49 fs; a band gain beyond
// +-1000 dB designs as 0 dB. Limited values are stored, so they survive later
// changes of the rate or type.
//
// First order, one pole and one zero (processFirstOrder):
//
//   y = foB0 x + foB1 x1 + foA1 y1,   H(z) = (foB0 + foB1 z^-1) / (1 - foA1 z^-1)
//
// low pass: pole e = exp(-w), zero at -0.12, gain G at 0 Hz; high pass: pole e,
// zero at 1, gain G at fs/2; shelves: pole p = exp(-6.283 fp / fs) and zero
// z = exp(-6.283 fz / fs) around the frequency, exactly G exp(dB / 8.656) (low)
// or G (high) at 0 Hz. Types 1, 6 and 7 have the identity here.
//
// Both steps share x1 and y1, so an owner may switch a filter between them
// (not into or out of the carried steps, whose history is a sum).
// Every result is flushed (qvxFlushDenormal) before it is stored. The run
// steps (runFirstOrder, runSecondOrder) are the same sums without the flush,
// for owners that run on audio threads (flush-to-zero and denormals-are-zero
// set) and keep the NaN rule themselves, once per block of their own: a
// non-finite history there stays until the owner clears it. They also sum
// the history first and add the new input last, so a chain of filters waits
// one product and one sum per filter for each new sample, not the whole sum.

#include <cstdint>

#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxRecordIO.h"

// One filter's stored settings inside module state records (36 bytes, LE).
struct qvxcGenfilterSettings
{
    float frequency;      // Hz
    float bandGainDb;     // dB
    float q;              // also taken as the shelf slope
    float gainDb;         // output gain; qvxSilenceDb means level 0
    int32_t type;         // 0 = neutral filter, otherwise a type code
    uint32_t reserved[4]; // the owners' words; the filter never touches them
};
QVX_RECORD_SIZE(qvxcGenfilterSettings, 36);

template <typename T, int Q>
class qvxcGenfilter
{
public:
    // Type codes; the shelf group is 2, 3, 8, 9, 10 and 11.
    enum : int32_t {
        typeEq = 1,
        typeLowShelf = 2,
        typeHighShelf = 3,
        typeLowPass = 4,
        typeHighPass = 5,
        typeNotch = 6,
        typeBandPass = 7,
        typeLowShelfM = 8,
        typeHighShelfM = 9,
        typeGainLowPass = 10,
        typeGainHighPass = 11,
    };

    qvxcGenfilter() : qvxcGenfilter(typeEq, T(44100)) {}
    qvxcGenfilter(int type, T sampleRate);
    virtual ~qvxcGenfilter() = default;

    // Single-value setters: an equal value or NaN is ignored without a design.
    void setType(int type);
    void setFrequency(T hz);
    void setBandGainDB(T dB);
    void setQ(T q); // q and shelf slope
    void setGain(T gain);
    void setGainDB(T dB);
    void setSampleRate(T sampleRate);

    // Set-ups store everything they name (output gain 1) and always design.
    void setupEQ(T sampleRate, T frequency, T gainDb, T q);
    void setupLS(T sampleRate, T frequency, T gainDb, T q);
    void setupHS(T sampleRate, T frequency, T gainDb, T q);
    void setupLP(T sampleRate, T frequency, T q = T(0.5f));
    void setupHP(T sampleRate, T frequency, T q = T(0.5f));
    void setupBP(T sampleRate, T frequency, T q);
    void setupLSm(T sampleRate, T frequency, T gainDb, T q = T(0.5f));
    void setupHSm(T sampleRate, T frequency, T gainDb, T q = T(0.5f));
    void setupGainLP(T sampleRate, T frequency, T gainDb, T q);
    void setupGainHP(T sampleRate, T frequency, T gainDb, T q);
    void setupAntiAliasLP(T sampleRate);
    void setupFlat(bool mute);

    // Takes a stored record; the owner sets m_sampleRate first.
    void applySettings(const qvxcGenfilterSettings* settings);

    // Zeroes both channels' history (owners may also write the fields).
    void clearHistory();

    T processFirstOrder(T x, int channel)
    {
        T y = m_foB0 * x + m_foB1 * m_proc.x1[channel] + m_foA1 * m_proc.y1[channel];
        y = qvxFlushDenormal(y);
        m_proc.y1[channel] = y;
        m_proc.x1[channel] = x;
        return y;
    }

    T runFirstOrder(T x, int channel)
    {
        const T y = m_foB0 * x + (m_foB1 * m_proc.x1[channel] + m_foA1 * m_proc.y1[channel]);
        m_proc.y1[channel] = y;
        m_proc.x1[channel] = x;
        return y;
    }

    // runFirstOrder with the history kept as the one sum it adds to the next
    // output, b1 x[n-1] + a1 y[n-1] (the transposed form), in carry[channel]:
    // the same products and sums in the same order, so the same output to
    // the bit, with one value to load and store instead of two. An owner
    // runs a filter in one of the two forms, never both: they keep different
    // histories.
    T runFirstOrderCarried(T x, int channel)
    {
        T& carry = m_proc.carry[channel];
        const T y = m_foB0 * x + carry;
        carry = m_foB1 * x + m_foA1 * y;
        return y;
    }

    T runSecondOrder(T x, int channel)
    {
        Proc& p = m_proc;
        const T y = p.b0 * x + (p.b1 * p.x1[channel] + p.b2 * p.x2[channel] - p.a1 * p.y1[channel] -
                                p.a2 * p.y2[channel]);
        p.x2[channel] = p.x1[channel];
        p.x1[channel] = x;
        p.y2[channel] = p.y1[channel];
        p.y1[channel] = y;
        return y;
    }

    // runSecondOrder with the history kept as the sum it adds to the next
    // output, b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2], in carry[channel],
    // made at the end of the step before from that step's samples and the
    // ones before them (x1, y1): the same products and sums in the same
    // order, so the same output to the bit, with three values to load and
    // store instead of four. As with the first-order pair, an owner runs a
    // filter in one form only.
    T runSecondOrderCarried(T x, int channel)
    {
        Proc& p = m_proc;
        T& carry = p.carry[channel];
        const T y = p.b0 * x + carry;
        carry = p.b1 * x + p.b2 * p.x1[channel] - p.a1 * y - p.a2 * p.y1[channel];
        p.x1[channel] = x;
        p.y1[channel] = y;
        return y;
    }

    // Whether both channels' history holds only finite values.
    bool historyFinite() const
    {
        const Proc& p = m_proc;
        T sum = T(0);
        for (int c = 0; c < 2; ++c)
            sum += (p.x1[c] - p.x1[c]) + (p.x2[c] - p.x2[c]) + (p.y1[c] - p.y1[c]) + (p.y2[c] - p.y2[c]) +
                   (p.carry[c] - p.carry[c]);
        return sum == T(0); // x - x is 0 for every finite x, NaN for NaN and either infinity
    }

    T processSecondOrder(T x, int channel)
    {
        Proc& p = m_proc;
        T y = p.b0 * x + p.b1 * p.x1[channel] + p.b2 * p.x2[channel] - p.a1 * p.y1[channel] -
              p.a2 * p.y2[channel];
        y = qvxFlushDenormal(y);
        p.x2[channel] = p.x1[channel];
        p.x1[channel] = x;
        p.y2[channel] = p.y1[channel];
        p.y1[channel] = y;
        return y;
    }

    // Normalised second-order set next to the history it runs on.
    struct Proc
    {
        T b0, b1, b2, a1, a2;
        T y2[2], y1[2], x2[2], x1[2];
        T carry[2]; // the carried steps' history sum
    };

    bool m_valid;       // false while a design runs or after a design of an unknown type
    bool m_designed;    // true once a design of a known type has finished
    T m_b0, m_b1, m_b2; // raw second-order numerator
    T m_a0, m_a1, m_a2; // raw second-order denominator
    T m_sampleRate;     // Hz
    T m_frequency;      // Hz, stored limited to 0.49 x sample rate
    T m_q;              // stored with the lower limit 0.05
    T m_shelfSlope;     // shelf slope S; stored limited to 0.5..1.9 by shelf designs
    T m_bandGainDb;     // dB, as given
    T m_gain;           // linear output gain G
    T m_bandLevel;      // types 10 and 11: G x level(band gain), mixed in by the owner
    T m_omega;          // 6.283 f / fs
    T m_sin, m_cos;     // sin w, cos w
    T m_alpha;          // sin w / (2 q')
    T m_A;              // 10^(g / 40)
    T m_beta;           // sqrt of max(0, (A^2 + 1) / S' - (A - 1)^2)
    int32_t m_type;     // type code
    T m_nb0, m_nb1, m_nb2, m_na1, m_na2; // normalised second-order set (design copy)
    T m_foA1;           // first order: factor of y[n-1] (the pole)
    T m_foB0;           // first order: factor of x[n]
    T m_foB1;           // first order: factor of x[n-1]
    Proc m_proc;        // coefficients the second-order step reads, and the history
    bool m_passThrough = false; // the second-order set's numerator is its denominator (a 0 dB
                                // peak, say): H = 1, so an owner may pass the signal by

    // Single-precision constants; a double filter uses them widened.
    static constexpr T qLimit = T(0.05f);
    static constexpr T frequencyFactor = T(0.49f);
    static constexpr T shelfLow = T(0.5f);
    static constexpr T shelfHigh = T(1.9f);
    static constexpr T twoPi = T(6.283f);
    static constexpr T lowPassZero = T(0.12f);
    static constexpr T bandGainLimit = T(1000);

private:
    static T defaultFrequency(int type);
    void setup(int type, T sampleRate, T frequency, T gainDb, T q);
    void design();
};

extern template class qvxcGenfilter<float, 0>;
extern template class qvxcGenfilter<double, 1>;
