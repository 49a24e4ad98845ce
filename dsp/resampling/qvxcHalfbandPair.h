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
#include "dsp/resampling/qvxcAllpassLanes.h"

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
    // The block passes below run the two branches side by side
    // (qvxcAllpassLanes.h) with the histories in registers for the block:
    // through the members the compiler must store and reload them around
    // every write to x, which may alias them. The same steps in the same
    // order as process(), so the same results.

    // process() over x[0 .. n) in place.
    void processBlock(T* x, int n, int channel)
    {
        Lanes lanes(*this, channel);
        for (int k = 0; k < n; ++k)
            x[k] = lanes.step(x[k]);
        lanes.store(*this, channel);
    }
    // out[m] = (process(in[2m]) + process(in[2m + 1])) / 2 for m < pairs: the
    // pass and a decimation by averaging pairs. out may be in.
    void decimateBlock(const T* in, T* out, int pairs, int channel);
    // out[2m] = process(v[m]), out[2m + 1] = process(v[m]) for m < n: the pass
    // over every value repeated twice. v may lie inside out from out + n - 1 on.
    void repeatBlock(const T* v, T* out, int n, int channel);
    // decimateBlock and repeatBlock for both channels at once (in0 and v0 of
    // channel 0, in1 and v1 of channel 1), with the same results; in the
    // 64-bit wide build the two channels share one AVX register.
    void decimateBlockStereo(const T* in0, const T* in1, T* out0, T* out1, int pairs);
    void repeatBlockStereo(const T* v0, const T* v1, T* out0, T* out1, int n);
    void reset();
    // Channel `to` takes channel `from`'s histories.
    void copyChannel(int from, int to);

    const qvxcAllpassCascade<T>& cascadeA() const { return m_cascadeA; }
    const qvxcAllpassCascade<T>& cascadeB() const { return m_cascadeB; }

private:
    using L = qvxcAllpassLanes<T>;
    using V = typename L::V;
    // The histories of section i of both branches, lane 0 the direct one's.
    struct LaneHistory {
        V x1, x2, y1, y2;
    };
    // Both branches' state for one channel, held while a block runs.
    class Lanes {
    public:
        Lanes(qvxcHalfbandPair& pair, int channel);
        void store(qvxcHalfbandPair& pair, int channel) const;
        // process(), both branches at once.
        [[gnu::always_inline]] T step(T in)
        {
            const V x = L::both(in);
            const V u = L::step(m_k0, x, m_s0.x2, m_s0.y2);
            shift(m_s0, x, u);
            const V w = L::step(m_k1, u, m_s1.x2, m_s1.y2);
            shift(m_s1, u, w);
            const T y = (L::first(w) + m_lastB) * T(0.5);
            m_lastB = L::second(w);
            return y;
        }
        V m_k0, m_k1;             // coefficients of the first and second sections
        LaneHistory m_s0, m_s1;   // histories of the first and second sections
        T m_lastB;                // as qvxcHalfbandPair::m_lastB, for the block's channel

    private:
        [[gnu::always_inline]] static void shift(LaneHistory& h, V x, V y)
        {
            h.x2 = h.x1;
            h.x1 = x;
            h.y2 = h.y1;
            h.y1 = y;
        }
    };
    // Every section's last two inputs and last two outputs are equal to the
    // bit, as they are after a repeated value.
    bool repeatedLast(int channel);
    // The bodies of repeatBlock and decimateBlock, built into each of the
    // two builds they run in.
    void repeatPass(const T* v, T* out, int n, int channel);
    void decimatePass(const T* in, T* out, int pairs, int channel);
    // decimateBlock's wide build (double only): both branches' lanes in one
    // AVX register, each branch's even and odd chains in its half.
    void decimateMonoWide(const T* in, T* out, int pairs, int channel);
    // The stereo passes' wide builds (double only; both channels' lanes in
    // one AVX register).
    void decimateStereoWide(const T* in0, const T* in1, T* out0, T* out1, int pairs);
    void repeatStereoWide(const T* v0, const T* v1, T* out0, T* out1, int n);

    qvxcAllpassCascade<T> m_cascadeA;   // direct branch
    qvxcAllpassCascade<T> m_cascadeB;   // branch delayed by one sample
    T m_lastB[2] = {0, 0};              // B output of the previous step, per channel
};

template <typename T>
[[gnu::always_inline]] inline qvxcHalfbandPair<T>::Lanes::Lanes(qvxcHalfbandPair& pair, int channel)
{
    const int c = channel != 0;
    qvxcAllpassCascade<T>& a = pair.m_cascadeA;
    qvxcAllpassCascade<T>& b = pair.m_cascadeB;
    m_k0 = L::pair(a.coefficient(0), b.coefficient(0));
    m_k1 = L::pair(a.coefficient(1), b.coefficient(1));
    const auto load = [c](qvxcAllpassSection<T>& fromA, qvxcAllpassSection<T>& fromB) {
        const typename qvxcAllpassSection<T>::History& ha = fromA.history(c);
        const typename qvxcAllpassSection<T>::History& hb = fromB.history(c);
        return LaneHistory{L::pair(ha.x1, hb.x1), L::pair(ha.x2, hb.x2), L::pair(ha.y1, hb.y1), L::pair(ha.y2, hb.y2)};
    };
    m_s0 = load(a.section(0), b.section(0));
    m_s1 = load(a.section(1), b.section(1));
    m_lastB = pair.m_lastB[c];
}

template <typename T>
[[gnu::always_inline]] inline void qvxcHalfbandPair<T>::Lanes::store(qvxcHalfbandPair& pair, int channel) const
{
    const int c = channel != 0;
    const auto save = [c](const LaneHistory& h, qvxcAllpassSection<T>& toA, qvxcAllpassSection<T>& toB) {
        toA.history(c) = {L::first(h.x1), L::first(h.x2), L::first(h.y1), L::first(h.y2)};
        toB.history(c) = {L::second(h.x1), L::second(h.x2), L::second(h.y1), L::second(h.y2)};
    };
    save(m_s0, pair.m_cascadeA.section(0), pair.m_cascadeB.section(0));
    save(m_s1, pair.m_cascadeA.section(1), pair.m_cascadeB.section(1));
    pair.m_lastB[c] = m_lastB;
}
