// The 2:1 half-band filter every module base carries, of the polyphase
// recursive kind: two cascades of second-order allpass sections in z^2,
//
//     H(z) = ( A(z^2) + z^-1 B(z^2) ) / 2,
//
// each section (a + z^-2) / (1 + a z^-2). Because A and B are allpass, H and
// its mirror (A - z^-1 B) / 2 are power complementary and |H| = 1/sqrt(2) at
// a quarter of the rate, whatever the coefficients. The coefficients set how
// steep the transition is and how deep the stop band.
#pragma once

#include "base/core/qvxSampleUtil.h"

#include <cstdint>
#include <vector>

// y[n] = a (x[n] - y[n-2]) + x[n-2], for two channels. Every output goes
// through the shared flush, so a NaN or infinite input leaves only zeros in
// the output histories and the input histories forget it two samples later.
template <typename T>
class qvxcAllpassSection {
public:
    explicit qvxcAllpassSection(T a) : m_a(a) {}

    struct History {
        T x1 = 0, x2 = 0;   // inputs one and two samples back
        T y1 = 0, y2 = 0;   // outputs one and two samples back
    };

    T process(T x, int channel) { return step(m_a, m_history[channel != 0], x); }
    static T step(T a, History& h, T x)
    {
        const T y = qvxFlushDenormal(a * (x - h.y2) + h.x2);
        h.x2 = h.x1;
        h.x1 = x;
        h.y2 = h.y1;
        h.y1 = y;
        return y;
    }
    History& history(int channel) { return m_history[channel != 0]; }
    void reset() { m_history[0] = m_history[1] = History{}; }
    T coefficient() const { return m_a; }

private:
    T m_a;                  // section coefficient
    History m_history[2];   // per channel
};

// Sections run one after the other.
template <typename T>
class qvxcAllpassCascade {
public:
    qvxcAllpassCascade(const T* coefficients, int count);

    T process(T x, int channel)
    {
        for (qvxcAllpassSection<T>& s : m_sections)
            x = s.process(x, channel);
        return x;
    }
    void reset();
    int sectionCount() const { return int(m_sections.size()); }
    T coefficient(int i) const { return m_sections[i].coefficient(); }
    qvxcAllpassSection<T>& section(int i) { return m_sections[i]; }

private:
    std::vector<qvxcAllpassSection<T>> m_sections;
};

template <typename T>
class qvxcHalfbandPair {
public:
    // Every pair of the system is built with order 4, not steep; that is the
    // one coefficient table there is, and any other request gets it too.
    explicit qvxcHalfbandPair(int order = 4, bool steep = false);

    // One step at the full rate: (A(x) + b) / 2 with b the B output of the
    // previous step, then b = B(x).
    T process(T x, int channel)
    {
        const int c = channel != 0;
        const T y = (m_cascadeA.process(x, c) + m_lastB[c]) * T(0.5);
        m_lastB[c] = qvxFlushDenormal(m_cascadeB.process(x, c));
        return y;
    }
    // process() over x[0 .. n) in place. The histories stay in locals for the
    // block, where the compiler keeps them in registers: through the members
    // it must store and reload them around every write to x, which may alias
    // them. The same steps in the same order, so the same results.
    void processBlock(T* x, int n, int channel)
    {
        const int c = channel != 0;
        qvxcAllpassSection<T>& a0 = m_cascadeA.section(0);
        qvxcAllpassSection<T>& a1 = m_cascadeA.section(1);
        qvxcAllpassSection<T>& b0 = m_cascadeB.section(0);
        qvxcAllpassSection<T>& b1 = m_cascadeB.section(1);
        const T ka0 = a0.coefficient(), ka1 = a1.coefficient(), kb0 = b0.coefficient(), kb1 = b1.coefficient();
        typename qvxcAllpassSection<T>::History ha0 = a0.history(c), ha1 = a1.history(c), hb0 = b0.history(c),
                                                hb1 = b1.history(c);
        T lastB = m_lastB[c];
        using S = qvxcAllpassSection<T>;
        for (int k = 0; k < n; ++k) {
            const T in = x[k];
            const T y = (S::step(ka1, ha1, S::step(ka0, ha0, in)) + lastB) * T(0.5);
            lastB = qvxFlushDenormal(S::step(kb1, hb1, S::step(kb0, hb0, in)));
            x[k] = y;
        }
        a0.history(c) = ha0;
        a1.history(c) = ha1;
        b0.history(c) = hb0;
        b1.history(c) = hb1;
        m_lastB[c] = lastB;
    }
    void reset();

    const qvxcAllpassCascade<T>& cascadeA() const { return m_cascadeA; }
    const qvxcAllpassCascade<T>& cascadeB() const { return m_cascadeB; }

private:
    qvxcAllpassCascade<T> m_cascadeA;   // direct branch
    qvxcAllpassCascade<T> m_cascadeB;   // branch delayed by one sample
    T m_lastB[2] = {0, 0};              // B output of the previous step, per channel
};
