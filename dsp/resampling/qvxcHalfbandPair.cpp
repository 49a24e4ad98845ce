#include "dsp/resampling/qvxcHalfbandPair.h"

#include <cstring>

#include "base/core/qvxWideIsa.h"

namespace {

// The block passes in two builds: the baseline, and AVX2 where the sample
// loops take the wide build. The wide one leaves out FMA, so every product
// and sum rounds as in the baseline and the samples are the same to the bit;
// its three-operand forms only save the register copies of the baseline's.
template <typename Pass>
[[gnu::target("avx2"), gnu::noinline, gnu::flatten]] void runAvx2(Pass& pass)
{
    pass();
}

template <typename Pass>
[[gnu::noinline, gnu::flatten]] void runBaseline(Pass& pass)
{
    pass();
}

template <typename Pass>
void runPass(Pass&& pass)
{
    if (qvxWideIsa())
        runAvx2(pass);
    else
        runBaseline(pass);
}

// Order 4, not steep: two sections per branch.
const double g_coefficientsA[] = {0.07986642623635751, 0.5453536510711322};
const double g_coefficientsB[] = {0.28382934487410993, 0.8344118914807379};

template <typename T>
qvxcAllpassCascade<T> makeCascade(const double* table, int count)
{
    T coefficients[2];
    for (int i = 0; i < count; ++i)
        coefficients[i] = T(table[i]);   // the 32-bit filter keeps them rounded to float
    return qvxcAllpassCascade<T>(coefficients, count);
}

}

template <typename T>
qvxcAllpassCascade<T>::qvxcAllpassCascade(const T* coefficients, int count)
{
    m_sections.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i)
        m_sections.emplace_back(coefficients[i]);
}

template <typename T>
void qvxcAllpassCascade<T>::reset()
{
    for (qvxcAllpassSection<T>& s : m_sections)
        s.reset();
}

template <typename T>
qvxcHalfbandPair<T>::qvxcHalfbandPair(int, bool)
    : m_cascadeA(makeCascade<T>(g_coefficientsA, 2)), m_cascadeB(makeCascade<T>(g_coefficientsB, 2))
{
}

template <typename T>
void qvxcHalfbandPair<T>::reset()
{
    m_cascadeA.reset();
    m_cascadeB.reset();
    m_lastB[0] = m_lastB[1] = 0;
}

template <typename T>
bool qvxcHalfbandPair<T>::repeatedLast(int channel)
{
    const int c = channel != 0;
    const auto same = [](T a, T b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (qvxcAllpassCascade<T>* cascade : {&m_cascadeA, &m_cascadeB})
        for (int i = 0; i < cascade->sectionCount(); ++i) {
            const typename qvxcAllpassSection<T>::History& h = cascade->section(i).history(c);
            if (!same(h.x1, h.x2) || !same(h.y1, h.y2))
                return false;
        }
    return true;
}

// A section fed the same value twice gives the same output twice: the second
// step reads the history one step older, and after a repeated value that
// history is the same as the newer one. So while the histories show a
// repeated last value (always, from reset, for a stream of repeated values),
// one step per value serves both samples, with each section's older history
// standing for both.
template <typename T>
void qvxcHalfbandPair<T>::repeatBlock(const T* v, T* out, int n, int channel)
{
    if (n <= 0)
        return;
    runPass([&] { repeatPass(v, out, n, channel); });
}

template <typename T>
[[gnu::always_inline]] inline void qvxcHalfbandPair<T>::repeatPass(const T* v, T* out, int n, int channel)
{
    Lanes lanes(*this, channel);
    if (!repeatedLast(channel)) {
        for (int m = 0; m < n; ++m) {
            const T x = v[m];
            out[2 * m] = lanes.step(x);
            out[2 * m + 1] = lanes.step(x);
        }
        lanes.store(*this, channel);
        return;
    }
    const V k0 = lanes.m_k0, k1 = lanes.m_k1;
    V x0 = lanes.m_s0.x2, y0 = lanes.m_s0.y2, x1 = lanes.m_s1.x2, y1 = lanes.m_s1.y2;
    T lastB = lanes.m_lastB;
    for (int m = 0; m < n; ++m) {
        const V x = L::both(v[m]);
        const V u = L::step(k0, x, x0, y0);
        const V w = L::step(k1, u, x1, y1);
        x0 = x;
        y0 = u;
        x1 = u;
        y1 = w;
        const T a = L::first(w);
        out[2 * m] = (a + lastB) * T(0.5);
        lastB = L::second(w);
        out[2 * m + 1] = (a + lastB) * T(0.5);
    }
    lanes.m_s0 = {x0, x0, y0, y0};
    lanes.m_s1 = {x1, x1, y1, y1};
    lanes.m_lastB = lastB;
    lanes.store(*this, channel);
}

// The pairs start where a section's even and odd chains part: lane 0 holds
// the even chain's history (the inputs and outputs two samples back), lane 1
// the odd chain's (one back), and each section steps both samples of a pair
// at once.
template <typename T>
void qvxcHalfbandPair<T>::decimateBlock(const T* in, T* out, int pairs, int channel)
{
    if (pairs <= 0)
        return;
    runPass([&] { decimatePass(in, out, pairs, channel); });
}

template <typename T>
[[gnu::always_inline]] inline void qvxcHalfbandPair<T>::decimatePass(const T* in, T* out, int pairs, int channel)
{
    const int c = channel != 0;
    struct Chains {
        V k, x, y;
    };
    const auto load = [c](qvxcAllpassSection<T>& s) {
        const typename qvxcAllpassSection<T>::History& h = s.history(c);
        return Chains{L::both(s.coefficient()), L::pair(h.x2, h.x1), L::pair(h.y2, h.y1)};
    };
    const auto save = [c](const Chains& p, qvxcAllpassSection<T>& s) {
        s.history(c) = {L::second(p.x), L::first(p.x), L::second(p.y), L::first(p.y)};
    };
    const auto step = [](Chains& p, V x) {
        const V y = L::step(p.k, x, p.x, p.y);
        p.x = x;
        p.y = y;
        return y;
    };
    Chains a0 = load(m_cascadeA.section(0)), a1 = load(m_cascadeA.section(1));
    Chains b0 = load(m_cascadeB.section(0)), b1 = load(m_cascadeB.section(1));
    V lastB = L::both(m_lastB[c]);   // its second lane is the B output before the pair
    for (int m = 0; m < pairs; ++m) {
        const V x = L::load(in + 2 * m);
        const V a = step(a1, step(a0, x));
        const V b = step(b1, step(b0, x));
        const V y = L::mul(L::add(a, L::straddle(lastB, b)), L::both(T(0.5)));
        lastB = b;
        out[m] = T(0.5) * (L::first(y) + L::second(y));
    }
    save(a0, m_cascadeA.section(0));
    save(a1, m_cascadeA.section(1));
    save(b0, m_cascadeB.section(0));
    save(b1, m_cascadeB.section(1));
    m_lastB[c] = L::second(lastB);
}

template class qvxcAllpassCascade<float>;
template class qvxcAllpassCascade<double>;
template class qvxcHalfbandPair<float>;
template class qvxcHalfbandPair<double>;
