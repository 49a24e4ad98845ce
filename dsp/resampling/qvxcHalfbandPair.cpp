#include "dsp/resampling/qvxcHalfbandPair.h"

#include <cstring>
#include <limits>
#include <type_traits>

#include <immintrin.h>

#include "base/core/qvxWideIsa.h"
#include "dsp/resampling/qvxRunSameRounding.h"

namespace {

// Two channels' lanes of one section in an AVX register: lanes 0 and 1 for
// channel 0, 2 and 3 for channel 1, each pair as qvxcAllpassLanes<double>
// holds one channel. Every lane does qvxcAllpassLanes' step, operation for
// operation (built without FMA), so the values are the same to the bit.
using Quad = __m256d;

struct QuadChains {
    Quad k, x, y;   // coefficients; the histories two samples back (of the lane's chain)
};

[[gnu::target("avx2"), gnu::always_inline]] inline Quad quadFlush(Quad y)
{
    const Quad magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), y);
    const Quad keep = _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(0x1p-1021), _CMP_GE_OQ),
                                    _mm256_cmp_pd(magnitude, _mm256_set1_pd(std::numeric_limits<double>::infinity()),
                                                  _CMP_LT_OQ));
    return _mm256_and_pd(y, keep);
}

[[gnu::target("avx2"), gnu::always_inline]] inline Quad quadStep(Quad k, Quad x, Quad x2, Quad y2)
{
    return quadFlush(_mm256_add_pd(_mm256_mul_pd(k, _mm256_sub_pd(x, y2)), x2));
}

[[gnu::target("avx2"), gnu::always_inline]] inline Quad quadStep(QuadChains& p, Quad x)
{
    const Quad y = quadStep(p.k, x, p.x, p.y);
    p.x = x;
    p.y = y;
    return y;
}

// decimateBlock's loop for both channels; c[0], c[1] the direct branch's
// sections, c[2], c[3] the delayed one's; last's lanes 1 and 3 hold each
// channel's B output before the pair.
[[gnu::target("avx2")]] void decimateQuads(QuadChains (&c)[4], Quad& last, const double* in0, const double* in1,
                                           double* out0, double* out1, int pairs)
{
    QuadChains a0 = c[0], a1 = c[1], b0 = c[2], b1 = c[3];
    Quad lastB = last;
    const Quad half = _mm256_set1_pd(0.5);
    for (int m = 0; m < pairs; ++m) {
        const Quad x = _mm256_set_m128d(_mm_loadu_pd(in1 + 2 * m), _mm_loadu_pd(in0 + 2 * m));
        const Quad a = quadStep(a1, quadStep(a0, x));
        const Quad b = quadStep(b1, quadStep(b0, x));
        // qvxcAllpassLanes' straddle in each half: lastB's second lane, b's first
        const Quad y = _mm256_mul_pd(_mm256_add_pd(a, _mm256_shuffle_pd(lastB, b, 0x5)), half);
        lastB = b;
        // each half's two lanes summed, as first + second
        const Quad mean = _mm256_mul_pd(half, _mm256_hadd_pd(y, y));
        out0[m] = _mm256_cvtsd_f64(mean);
        out1[m] = _mm_cvtsd_f64(_mm256_extractf128_pd(mean, 1));
    }
    c[0] = a0;
    c[1] = a1;
    c[2] = b0;
    c[3] = b1;
    last = lastB;
}

// decimateBlock's loop for one channel: c[0] the first sections of both
// branches, c[1] the second ones, each lanes 0 and 1 the direct branch's
// even and odd chains and lanes 2 and 3 the delayed one's; last's lane 3
// holds the B output before the pair.
[[gnu::target("avx2")]] void decimateQuadsMono(QuadChains (&c)[2], Quad& last, const double* in, double* out,
                                               int pairs)
{
    QuadChains s0 = c[0], s1 = c[1];
    __m128d lastB = _mm256_extractf128_pd(last, 1);
    const __m128d half = _mm_set1_pd(0.5);
    for (int m = 0; m < pairs; ++m) {
        // both branches take the pair
        const Quad x = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(in + 2 * m));
        const Quad w = quadStep(s1, quadStep(s0, x));
        const __m128d a = _mm256_castpd256_pd128(w), b = _mm256_extractf128_pd(w, 1);
        // qvxcAllpassLanes' straddle: lastB's second lane, b's first
        const __m128d y = _mm_mul_pd(_mm_add_pd(a, _mm_shuffle_pd(lastB, b, 1)), half);
        lastB = b;
        out[m] = 0.5 * (_mm_cvtsd_f64(y) + _mm_cvtsd_f64(_mm_unpackhi_pd(y, y)));
    }
    c[0] = s0;
    c[1] = s1;
    last = _mm256_set_m128d(lastB, lastB);
}

// repeatBlock's short way for both channels: lanes 0 and 2 the direct
// branch, 1 and 3 the delayed one; s0, s1 the two sections' histories (a
// repeated value's, one for both steps), last's lanes 1 and 3 each
// channel's B output before.
[[gnu::target("avx2")]] void repeatQuads(Quad k0, Quad k1, Quad (&h)[4], Quad& last, const double* v0,
                                         const double* v1, double* out0, double* out1, int n)
{
    Quad x0 = h[0], y0 = h[1], x1 = h[2], y1 = h[3];
    Quad lastB = last;
    const Quad half = _mm256_set1_pd(0.5);
    for (int m = 0; m < n; ++m) {
        const Quad x = _mm256_set_m128d(_mm_set1_pd(v1[m]), _mm_set1_pd(v0[m]));
        const Quad u = quadStep(k0, x, x0, y0);
        const Quad w = quadStep(k1, u, x1, y1);
        x0 = x;
        y0 = u;
        x1 = u;
        y1 = w;
        // (a + the B output before, a + the new one) in each half, halved
        const Quad a = _mm256_unpacklo_pd(w, w);
        const Quad b = _mm256_shuffle_pd(lastB, w, 0xf);
        const Quad y = _mm256_mul_pd(_mm256_add_pd(a, b), half);
        lastB = w;
        _mm_storeu_pd(out0 + 2 * m, _mm256_castpd256_pd128(y));
        _mm_storeu_pd(out1 + 2 * m, _mm256_extractf128_pd(y, 1));
    }
    h[0] = x0;
    h[1] = y0;
    h[2] = x1;
    h[3] = y1;
    last = lastB;
}

// The two samples a value becomes, from the second sections' outputs in the
// high half of w: (a + the B output before, a + the new one), halved.
[[gnu::target("avx2"), gnu::always_inline]] inline void leaveRepeated(double* to, Quad w, __m128d& lastB, __m128d half)
{
    const __m128d second = _mm256_extractf128_pd(w, 1);
    _mm_storeu_pd(to, _mm_mul_pd(_mm_add_pd(_mm_unpacklo_pd(second, second), _mm_shuffle_pd(lastB, second, 3)), half));
    lastB = second;
}

// repeatBlock's short way for one channel: lanes 0 and 1 the first section's
// direct and delayed branches, 2 and 3 the second's, which trails the first
// by one value, so that each step advances both sections and neither waits
// for the other. k holds the sections' coefficients, x and y their
// histories (a repeated value's, one for both steps), each a pair of the
// direct and the delayed branch, the first section's first; lastB is the B
// output before. Every lane steps as repeatQuads' do.
[[gnu::target("avx2")]] void repeatQuadsMono(const __m128d (&k)[2], __m128d (&x)[2], __m128d (&y)[2], double& lastB,
                                             const double* v, double* out, int n)
{
    const __m128d half = _mm_set1_pd(0.5);
    const Quad both = _mm256_set_m128d(k[1], k[0]);
    Quad hx = _mm256_set_m128d(x[1], x[0]), hy = _mm256_set_m128d(y[1], y[0]);
    // The first section alone on the first value: the second's lanes keep
    // their histories.
    Quad in = _mm256_set1_pd(v[0]);
    Quad stepped = quadStep(both, in, hx, hy);
    hx = _mm256_blend_pd(in, hx, 0xc);
    hy = _mm256_blend_pd(stepped, hy, 0xc);
    __m128d last = _mm_set1_pd(lastB);
    for (int m = 1; m < n; ++m) {
        // The first section on value m, the second on the first's output
        // for value m - 1.
        in = _mm256_insertf128_pd(_mm256_set1_pd(v[m]), _mm256_castpd256_pd128(hy), 1);
        stepped = quadStep(both, in, hx, hy);
        hx = in;
        hy = stepped;
        leaveRepeated(out + 2 * (m - 1), stepped, last, half);
    }
    // The second section alone on the last value: the first's lanes keep
    // theirs.
    in = _mm256_insertf128_pd(hx, _mm256_castpd256_pd128(hy), 1);
    stepped = quadStep(both, in, hx, hy);
    hx = _mm256_blend_pd(hx, in, 0xc);
    hy = _mm256_blend_pd(hy, stepped, 0xc);
    leaveRepeated(out + 2 * (n - 1), stepped, last, half);
    x[0] = _mm256_castpd256_pd128(hx);
    x[1] = _mm256_extractf128_pd(hx, 1);
    y[0] = _mm256_castpd256_pd128(hy);
    y[1] = _mm256_extractf128_pd(hy, 1);
    lastB = _mm_cvtsd_f64(_mm_unpackhi_pd(last, last));
}

[[gnu::target("avx2"), gnu::always_inline]] inline Quad quadOf(double c0a, double c0b, double c1a, double c1b)
{
    return _mm256_set_pd(c1b, c1a, c0b, c0a);
}

[[gnu::target("avx2"), gnu::always_inline]] inline double lane(Quad v, int i)
{
    alignas(32) double x[4];
    _mm256_store_pd(x, v);
    return x[i];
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
void qvxcHalfbandPair<T>::copyChannel(int from, int to)
{
    for (qvxcAllpassCascade<T>* cascade : {&m_cascadeA, &m_cascadeB})
        for (int i = 0; i < cascade->sectionCount(); ++i)
            cascade->section(i).history(to) = cascade->section(i).history(from);
    m_lastB[to != 0] = m_lastB[from != 0];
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
    if constexpr (std::is_same_v<T, double>) {
        if (qvxWideIsa() && repeatedLast(channel)) {
            // As repeatPass's short way holds them.
            Lanes lanes(*this, channel);
            const V k[2] = {lanes.m_k0, lanes.m_k1};
            V x[2] = {lanes.m_s0.x2, lanes.m_s1.x2}, y[2] = {lanes.m_s0.y2, lanes.m_s1.y2};
            repeatQuadsMono(k, x, y, lanes.m_lastB, v, out, n);
            lanes.m_s0 = {x[0], x[0], y[0], y[0]};
            lanes.m_s1 = {x[1], x[1], y[1], y[1]};
            lanes.store(*this, channel);
            return;
        }
    }
    qvxRunSameRounding([&] { repeatPass(v, out, n, channel); });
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
    if constexpr (std::is_same_v<T, double>) {
        if (qvxWideIsa()) {
            decimateMonoWide(in, out, pairs, channel);
            return;
        }
    }
    qvxRunSameRounding([&] { decimatePass(in, out, pairs, channel); });
}

template <typename T>
[[gnu::target("avx2")]] void qvxcHalfbandPair<T>::decimateMonoWide(const T* in, T* out, int pairs, int channel)
{
    if constexpr (std::is_same_v<T, double>) {
        // As decimatePass loads them, the direct branch in the low half.
        const int ch = channel != 0;
        QuadChains c[2];
        for (int i = 0; i < 2; ++i) {
            const auto& a = m_cascadeA.section(i).history(ch);
            const auto& b = m_cascadeB.section(i).history(ch);
            const double ka = m_cascadeA.coefficient(i), kb = m_cascadeB.coefficient(i);
            c[i] = {quadOf(ka, ka, kb, kb), quadOf(a.x2, a.x1, b.x2, b.x1), quadOf(a.y2, a.y1, b.y2, b.y1)};
        }
        Quad last = _mm256_set1_pd(m_lastB[ch]);
        decimateQuadsMono(c, last, in, out, pairs);
        for (int i = 0; i < 2; ++i) {
            m_cascadeA.section(i).history(ch) = {lane(c[i].x, 1), lane(c[i].x, 0), lane(c[i].y, 1), lane(c[i].y, 0)};
            m_cascadeB.section(i).history(ch) = {lane(c[i].x, 3), lane(c[i].x, 2), lane(c[i].y, 3), lane(c[i].y, 2)};
        }
        m_lastB[ch] = lane(last, 3);
    }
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

template <typename T>
void qvxcHalfbandPair<T>::decimateBlockStereo(const T* in0, const T* in1, T* out0, T* out1, int pairs)
{
    if constexpr (std::is_same_v<T, double>) {
        if (pairs > 0 && qvxWideIsa()) {
            decimateStereoWide(in0, in1, out0, out1, pairs);
            return;
        }
    }
    decimateBlock(in0, out0, pairs, 0);
    decimateBlock(in1, out1, pairs, 1);
}

template <typename T>
void qvxcHalfbandPair<T>::repeatBlockStereo(const T* v0, const T* v1, T* out0, T* out1, int n)
{
    if constexpr (std::is_same_v<T, double>) {
        if (n > 0 && qvxWideIsa() && repeatedLast(0) && repeatedLast(1)) {
            repeatStereoWide(v0, v1, out0, out1, n);
            return;
        }
    }
    repeatBlock(v0, out0, n, 0);
    repeatBlock(v1, out1, n, 1);
}

template <typename T>
[[gnu::target("avx2")]] void qvxcHalfbandPair<T>::decimateStereoWide(const T* in0, const T* in1, T* out0, T* out1,
                                                                      int pairs)
{
    if constexpr (std::is_same_v<T, double>) {
        // As decimateBlock loads them: the even chain's history in a pair's
        // first lane, the odd chain's in its second.
        qvxcAllpassSection<T>* sections[4] = {&m_cascadeA.section(0), &m_cascadeA.section(1), &m_cascadeB.section(0),
                                              &m_cascadeB.section(1)};
        QuadChains c[4];
        for (int i = 0; i < 4; ++i) {
            const auto& h0 = sections[i]->history(0);
            const auto& h1 = sections[i]->history(1);
            c[i] = {_mm256_set1_pd(sections[i]->coefficient()), quadOf(h0.x2, h0.x1, h1.x2, h1.x1),
                    quadOf(h0.y2, h0.y1, h1.y2, h1.y1)};
        }
        Quad last = quadOf(m_lastB[0], m_lastB[0], m_lastB[1], m_lastB[1]);
        decimateQuads(c, last, in0, in1, out0, out1, pairs);
        for (int i = 0; i < 4; ++i)
            for (int ch = 0; ch < 2; ++ch)
                sections[i]->history(ch) = {lane(c[i].x, 2 * ch + 1), lane(c[i].x, 2 * ch), lane(c[i].y, 2 * ch + 1),
                                            lane(c[i].y, 2 * ch)};
        m_lastB[0] = lane(last, 1);
        m_lastB[1] = lane(last, 3);
    }
}

template <typename T>
[[gnu::target("avx2")]] void qvxcHalfbandPair<T>::repeatStereoWide(const T* v0, const T* v1, T* out0, T* out1, int n)
{
    if constexpr (std::is_same_v<T, double>) {
        // As repeatBlock's short way holds them: the older history of each
        // section stands for both, the direct branch in a pair's first lane.
        Quad h[4];
        for (int section = 0; section < 2; ++section) {
            const auto& a0 = m_cascadeA.section(section).history(0);
            const auto& b0 = m_cascadeB.section(section).history(0);
            const auto& a1 = m_cascadeA.section(section).history(1);
            const auto& b1 = m_cascadeB.section(section).history(1);
            h[2 * section] = quadOf(a0.x2, b0.x2, a1.x2, b1.x2);
            h[2 * section + 1] = quadOf(a0.y2, b0.y2, a1.y2, b1.y2);
        }
        const Quad k0 = quadOf(m_cascadeA.coefficient(0), m_cascadeB.coefficient(0), m_cascadeA.coefficient(0),
                               m_cascadeB.coefficient(0));
        const Quad k1 = quadOf(m_cascadeA.coefficient(1), m_cascadeB.coefficient(1), m_cascadeA.coefficient(1),
                               m_cascadeB.coefficient(1));
        Quad last = quadOf(m_lastB[0], m_lastB[0], m_lastB[1], m_lastB[1]);
        repeatQuads(k0, k1, h, last, v0, v1, out0, out1, n);
        for (int ch = 0; ch < 2; ++ch) {
            for (int section = 0; section < 2; ++section) {
                const Quad x = h[2 * section], y = h[2 * section + 1];
                const double xa = lane(x, 2 * ch), xb = lane(x, 2 * ch + 1);
                const double ya = lane(y, 2 * ch), yb = lane(y, 2 * ch + 1);
                m_cascadeA.section(section).history(ch) = {xa, xa, ya, ya};
                m_cascadeB.section(section).history(ch) = {xb, xb, yb, yb};
            }
        }
        m_lastB[0] = lane(last, 1);
        m_lastB[1] = lane(last, 3);
    }
}

template class qvxcAllpassCascade<float>;
template class qvxcAllpassCascade<double>;
template class qvxcHalfbandPair<float>;
template class qvxcHalfbandPair<double>;
