#include "dsp/resampling/qvxcOversampler.h"

#include <algorithm>
#include <bit>
#include <type_traits>

#include <immintrin.h>

#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"

namespace {

using Pair = __m128d;   // lane 0: first section, lane 1: second

// qvxFlushDenormal for both lanes: keeps exactly the values whose biased
// exponent lies in 2 .. 2046, so the lanes flush as the scalar steps do. Done
// with compares in the register, not through the integer unit, because it
// sits on the recursion's critical path.
inline Pair flushPair(Pair v)
{
    const Pair a = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    // NaN fails both compares and an infinity the second: both become 0.
    const Pair keep = _mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(0x1p-1021)),   // biased exponent 2
                                 _mm_cmple_pd(a, _mm_set1_pd(0x1.fffffffffffffp+1023)));
    return _mm_and_pd(v, keep);
}

// The one flush rule, for a value alone or for the lanes of a Pair.
inline double flush(double v) { return qvxFlushDenormal(v); }
inline Pair flush(Pair v) { return flushPair(v); }

// One section's histories as separate values, for the few steps a block
// runs with one section alone: of one channel, or of both channels in the
// lanes of a Pair.
template <typename V>
struct Steps {
    V x0, x1, x2, x3, x4, x5, x6, x7, x8;
    V y0, y1, y2, y3, y4, y5, y6, y7;

    // The section's step, term by term in the order of the definition.
    V step(V scaled)
    {
        x0 = x1; x1 = x2; x2 = x3; x3 = x4; x4 = x5; x5 = x6; x6 = x7; x7 = x8;
        x8 = scaled;
        const double* c = qvxcOversamplerSection::FEEDBACK;
        V sum = (x0 + x8) + 8.0 * (x1 + x7) + 28.0 * (x2 + x6) + 56.0 * (x3 + x5) + 70.0 * x4;
        sum += c[0] * y0;
        sum += c[1] * y1;
        sum += c[2] * y2;
        sum += c[3] * y3;
        sum += c[4] * y4;
        sum += c[5] * y5;
        sum += c[6] * y6;
        sum += c[7] * y7;
        const V result = flush(sum);
        y0 = y1; y1 = y2; y2 = y3; y3 = y4; y4 = y5; y5 = y6; y6 = y7;
        y7 = result;
        return result;
    }

    // Every history in order, for moving them between lanes.
    static constexpr V Steps::* MEMBERS[17] = {&Steps::x0, &Steps::x1, &Steps::x2, &Steps::x3, &Steps::x4, &Steps::x5,
                                               &Steps::x6, &Steps::x7, &Steps::x8, &Steps::y0, &Steps::y1, &Steps::y2,
                                               &Steps::y3, &Steps::y4, &Steps::y5, &Steps::y6, &Steps::y7};
};

using History = Steps<double>;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"   // only the intrinsic type's may_alias is dropped
using PairHistory = Steps<Pair>;                        // lane 0: channel 0, lane 1: channel 1
#pragma GCC diagnostic pop

PairHistory join(const History& left, const History& right)
{
    PairHistory both;
#pragma GCC unroll 17
    for (int i = 0; i < 17; ++i)
        both.*PairHistory::MEMBERS[i] = _mm_set_pd(right.*History::MEMBERS[i], left.*History::MEMBERS[i]);
    return both;
}

void split(const PairHistory& both, History& left, History& right)
{
#pragma GCC unroll 17
    for (int i = 0; i < 17; ++i) {
        _mm_storel_pd(&(left.*History::MEMBERS[i]), both.*PairHistory::MEMBERS[i]);
        _mm_storeh_pd(&(right.*History::MEMBERS[i]), both.*PairHistory::MEMBERS[i]);
    }
}

History load(const qvxcOversamplerSection& s)
{
    return {s.x[0], s.x[1], s.x[2], s.x[3], s.x[4], s.x[5], s.x[6], s.x[7], s.x[8],
            s.y[0], s.y[1], s.y[2], s.y[3], s.y[4], s.y[5], s.y[6], s.y[7]};
}

void store(const History& h, qvxcOversamplerSection& s)
{
    const double x[9] = {h.x0, h.x1, h.x2, h.x3, h.x4, h.x5, h.x6, h.x7, h.x8};
    const double y[8] = {h.y0, h.y1, h.y2, h.y3, h.y4, h.y5, h.y6, h.y7};
    std::copy_n(x, 9, s.x);
    std::copy_n(y, 8, s.y);
}

// Both sections of a cascade advanced together, lane 0 the first section on
// x[k] and lane 1 the second on the first's output of LAG samples before,
// for k = LAG .. m-1. The nine inputs and the older seven outputs of each
// step are read from linear buffers instead of being shifted through
// registers, which would cost more instructions than the step's arithmetic.
template <typename T>
void runPaired(History& a, History& b, T* x, int32_t m, double* pending)
{
    constexpr int32_t LAG = qvxcOversamplerCascade::LAG;
    constexpr int32_t CHUNK = 64;
    const Pair K = _mm_set1_pd(qvxcOversamplerSection::GAIN);
    const double* c = qvxcOversamplerSection::FEEDBACK;
    Pair xs[8 + CHUNK];   // step j reads its nine scaled inputs at xs[j .. j + 8]
    Pair ys[7 + CHUNK];   // and its seven older outputs at ys[j .. j + 6]
    const double ax[8] = {a.x1, a.x2, a.x3, a.x4, a.x5, a.x6, a.x7, a.x8};
    const double bx[8] = {b.x1, b.x2, b.x3, b.x4, b.x5, b.x6, b.x7, b.x8};
    const double ay[7] = {a.y0, a.y1, a.y2, a.y3, a.y4, a.y5, a.y6};
    const double by[7] = {b.y0, b.y1, b.y2, b.y3, b.y4, b.y5, b.y6};
    for (int i = 0; i < 8; ++i)
        xs[i] = _mm_set_pd(bx[i], ax[i]);
    for (int i = 0; i < 7; ++i)
        ys[i] = _mm_set_pd(by[i], ay[i]);
    Pair last = _mm_set_pd(b.y7, a.y7);   // the newest output stays in a register: it is on the critical path

    // x[k] enters lane 0 while lane 1 writes x[k - LAG]; chunks are whole
    // multiples of LAG, so step j of any chunk finds its pending slot at j % LAG.
    static_assert(CHUNK % LAG == 0);
    const Pair c0 = _mm_set1_pd(c[0]), c1 = _mm_set1_pd(c[1]), c2 = _mm_set1_pd(c[2]), c3 = _mm_set1_pd(c[3]);
    const Pair c4 = _mm_set1_pd(c[4]), c5 = _mm_set1_pd(c[5]), c6 = _mm_set1_pd(c[6]), c7 = _mm_set1_pd(c[7]);
    T* in = x + LAG;
    int32_t left = m - LAG;
    int32_t j = 0;
    for (;;) {
        const int32_t length = std::min(left, CHUNK);
        // In groups of LAG steps: the second section's inputs for a whole
        // group are the first section's outputs of the group before, so the
        // feed-forward sums of the group are formed first, all independent of
        // each other, and the recursion then runs through the group with
        // nothing but its own chain to wait for.
        for (int32_t g = 0; g < length; g += LAG) {
            const int32_t n = std::min(LAG, length - g);
            Pair forward[LAG];
            for (int32_t i = 0; i < n; ++i) {
                j = g + i;
                xs[j + 8] = _mm_div_pd(_mm_set_pd(pending[j & (LAG - 1)], double(in[j])), K);
                const Pair* h = xs + j;
                forward[i] = (h[0] + h[8]) + 8.0 * (h[1] + h[7]) + 28.0 * (h[2] + h[6]) + 56.0 * (h[3] + h[5]) +
                             70.0 * h[4];
            }
            for (int32_t i = 0; i < n; ++i) {
                j = g + i;
                const Pair* y = ys + j;
                Pair sum = forward[i];
                sum += c0 * y[0];
                sum += c1 * y[1];
                sum += c2 * y[2];
                sum += c3 * y[3];
                sum += c4 * y[4];
                sum += c5 * y[5];
                sum += c6 * y[6];
                sum += c7 * last;
                ys[j + 7] = last;
                last = flushPair(sum);
                double second;
                _mm_storel_pd(&pending[j & (LAG - 1)], last);
                _mm_storeh_pd(&second, last);
                in[j - LAG] = T(second);
            }
        }
        j = length;
        left -= length;
        if (left == 0)
            break;
        in += length;
        std::copy_n(xs + CHUNK, 8, xs);
        std::copy_n(ys + CHUNK, 7, ys);
    }

    // j >= 1 here: the histories after the last step lie at xs[j - 1 .. j + 7]
    // and ys[j .. j + 6], with `last` the newest output.
    double* const axs[9] = {&a.x0, &a.x1, &a.x2, &a.x3, &a.x4, &a.x5, &a.x6, &a.x7, &a.x8};
    double* const bxs[9] = {&b.x0, &b.x1, &b.x2, &b.x3, &b.x4, &b.x5, &b.x6, &b.x7, &b.x8};
    double* const ays[8] = {&a.y0, &a.y1, &a.y2, &a.y3, &a.y4, &a.y5, &a.y6, &a.y7};
    double* const bys[8] = {&b.y0, &b.y1, &b.y2, &b.y3, &b.y4, &b.y5, &b.y6, &b.y7};
    for (int i = 0; i < 9; ++i) {
        _mm_storel_pd(axs[i], xs[j - 1 + i]);
        _mm_storeh_pd(bxs[i], xs[j - 1 + i]);
    }
    for (int i = 0; i < 7; ++i) {
        _mm_storel_pd(ays[i], ys[j + i]);
        _mm_storeh_pd(bys[i], ys[j + i]);
    }
    _mm_storel_pd(ays[7], last);
    _mm_storeh_pd(bys[7], last);
}

using Quad = __m256d;   // lanes 0, 1: first section of channels 0, 1; lanes 2, 3: second section

// flushPair for four lanes, on the bits: the doubled bits (sign shifted out)
// of a value to keep lie from 2 << 53 up to below 2047 << 53, and the offset
// moves the rest to the top of the signed numbers, so that one compare finds
// it. Four instructions on the recursion's path instead of five.
[[gnu::target("avx2"), gnu::always_inline]] inline Quad flushQuad(Quad v)
{
    const __m256i doubled = _mm256_slli_epi64(_mm256_castpd_si256(v), 1);
    const __m256i moved = _mm256_add_epi64(doubled, _mm256_set1_epi64x(0x7fc0000000000000));
    const __m256i drop = _mm256_cmpgt_epi64(moved, _mm256_set1_epi64x(0x7f9fffffffffffff));
    return _mm256_andnot_pd(_mm256_castsi256_pd(drop), v);
}

// The four sections' histories in and out of the step buffers: the first
// sections' in the low half, the second sections' in the high half.
[[gnu::target("avx2")]] void loadQuads(const PairHistory& a, const PairHistory& b, Quad* xs, Quad* ys, Quad& last)
{
    const Pair ax[8] = {a.x1, a.x2, a.x3, a.x4, a.x5, a.x6, a.x7, a.x8};
    const Pair bx[8] = {b.x1, b.x2, b.x3, b.x4, b.x5, b.x6, b.x7, b.x8};
    const Pair ay[7] = {a.y0, a.y1, a.y2, a.y3, a.y4, a.y5, a.y6};
    const Pair by[7] = {b.y0, b.y1, b.y2, b.y3, b.y4, b.y5, b.y6};
    for (int i = 0; i < 8; ++i)
        xs[i] = _mm256_set_m128d(bx[i], ax[i]);
    for (int i = 0; i < 7; ++i)
        ys[i] = _mm256_set_m128d(by[i], ay[i]);
    last = _mm256_set_m128d(b.y7, a.y7);
}

[[gnu::target("avx2")]] void storeQuads(const Quad* xs, const Quad* ys, const Quad& last, PairHistory& a,
                                        PairHistory& b)
{
    Pair* const ax[9] = {&a.x0, &a.x1, &a.x2, &a.x3, &a.x4, &a.x5, &a.x6, &a.x7, &a.x8};
    Pair* const bx[9] = {&b.x0, &b.x1, &b.x2, &b.x3, &b.x4, &b.x5, &b.x6, &b.x7, &b.x8};
    Pair* const ay[8] = {&a.y0, &a.y1, &a.y2, &a.y3, &a.y4, &a.y5, &a.y6, &a.y7};
    Pair* const by[8] = {&b.y0, &b.y1, &b.y2, &b.y3, &b.y4, &b.y5, &b.y6, &b.y7};
    for (int i = 0; i < 9; ++i) {
        *ax[i] = _mm256_castpd256_pd128(xs[i]);
        *bx[i] = _mm256_extractf128_pd(xs[i], 1);
    }
    for (int i = 0; i < 7; ++i) {
        *ay[i] = _mm256_castpd256_pd128(ys[i]);
        *by[i] = _mm256_extractf128_pd(ys[i], 1);
    }
    *ay[7] = _mm256_castpd256_pd128(last);
    *by[7] = _mm256_extractf128_pd(last, 1);
}

// A group of N steps of runPairedStereo, from step j0 on: the feed-forward
// sums first, then the recursions. Step j takes as the second sections' input
// the first sections' output of step j - LAG, from ys[j]: stored by a group
// before, so that every input of the sums is there when they are formed.
template <int32_t N, bool AVERAGE, typename T>
[[gnu::target("avx2"), gnu::always_inline]] inline void stereoGroup(Quad* xs, Quad* ys, Quad& last, T* in0, T* in1,
                                                                    T* out0, T* out1, int32_t j0)
{
    static_assert(N >= 1 && N <= qvxcOversamplerCascade::LAG);
    constexpr int32_t LAG = qvxcOversamplerCascade::LAG;
    const double* c = qvxcOversamplerSection::FEEDBACK;
    const Quad K = _mm256_set1_pd(qvxcOversamplerSection::GAIN);
    // Whole fours of double samples are read and written four to a register
    // and moved between the channels' buffers and the steps' lanes in it.
    constexpr bool FOURS = std::is_same_v<T, double> && N % 4 == 0;
    Quad forward[N];
    // Samples j .. j + 3 of the channels in pairs: (j, j + 2) in `even`,
    // (j + 1, j + 3) in `odd`, channel 0 first in each.
    [[maybe_unused]] Quad even = _mm256_setzero_pd(), odd = even;
#pragma GCC unroll 8
    for (int32_t i = 0; i < N; ++i) {
        const int32_t j = j0 + i;
        Quad v;
        if constexpr (FOURS) {
            if (i % 4 == 0) {
                const Quad a = _mm256_loadu_pd(in0 + j);
                const Quad b = _mm256_loadu_pd(in1 + j);
                even = _mm256_unpacklo_pd(a, b);
                odd = _mm256_unpackhi_pd(a, b);
            }
            const Quad pairs = i % 2 == 0 ? even : odd;
            // The pair in the low half, the first sections' outputs of
            // step j - LAG in the high.
            v = i % 4 < 2 ? _mm256_permute2f128_pd(pairs, ys[j], 0x20) : _mm256_permute2f128_pd(pairs, ys[j], 0x21);
        } else {
            const __m128d fresh = _mm_set_pd(double(in1[j]), double(in0[j]));
            v = _mm256_insertf128_pd(_mm256_castpd128_pd256(fresh), _mm256_castpd256_pd128(ys[j]), 1);
        }
        xs[j + 8] = _mm256_div_pd(v, K);
        const Quad* h = xs + j;
        forward[i] = (h[0] + h[8]) + 8.0 * (h[1] + h[7]) + 28.0 * (h[2] + h[6]) + 56.0 * (h[3] + h[5]) + 70.0 * h[4];
    }
#pragma GCC unroll 8
    for (int32_t i = 0; i < N; ++i) {
        const int32_t j = j0 + i;
        const Quad* y = ys + j;
        Quad sum = forward[i];
        sum += c[0] * y[0];
        sum += c[1] * y[1];
        sum += c[2] * y[2];
        sum += c[3] * y[3];
        sum += c[4] * y[4];
        sum += c[5] * y[5];
        sum += c[6] * y[6];
        sum += c[7] * last;
        last = flushQuad(sum);
        ys[j + 8] = last;
        if constexpr (!AVERAGE && !FOURS) {
            const __m128d second = _mm256_extractf128_pd(last, 1);
            in0[j - LAG] = T(_mm_cvtsd_f64(second));
            in1[j - LAG] = T(_mm_cvtsd_f64(_mm_unpackhi_pd(second, second)));
        }
    }
    if constexpr (!AVERAGE && FOURS) {
        // The second sections' outputs of each four steps, from the high
        // halves, back into the channels' buffers.
        for (int32_t i = 0; i < N; i += 4) {
            const Quad* y = ys + j0 + i + 8;
            even = _mm256_permute2f128_pd(y[0], y[2], 0x31);
            odd = _mm256_permute2f128_pd(y[1], y[3], 0x31);
            _mm256_storeu_pd(in0 + j0 + i - LAG, _mm256_unpacklo_pd(even, odd));
            _mm256_storeu_pd(in1 + j0 + i - LAG, _mm256_unpackhi_pd(even, odd));
        }
    }
    if constexpr (AVERAGE) {
        // The downsampler's average of each four outputs, as average does
        // it, taken from ys: the outputs need not go through the buffer.
        static_assert(N % 4 == 0 && std::is_same_v<T, double>);
        for (int32_t i = 0; i < N; i += 4) {
            const Quad* y = ys + j0 + i + 8;
            const __m128d mean = _mm256_extractf128_pd(0.25 * (y[0] + y[1] + y[2] + y[3]), 1);
            out0[(j0 + i) / 4] = _mm_cvtsd_f64(mean);
            out1[(j0 + i) / 4] = _mm_cvtsd_f64(_mm_unpackhi_pd(mean, mean));
        }
    }
}

// runPaired for two channels at once, all four sections in one AVX register.
// Built for AVX2 without FMA: each lane then rounds every product and sum as
// the baseline build does, and the results are those of the plain cascade.
// With AVERAGE (the downsampler, m a multiple of 4) the second sections'
// outputs are not stored: each four of them leave as their average, the
// average of samples 4f .. 4f + 3 into x0[f] and x1[f].
template <bool AVERAGE, typename T>
[[gnu::target("avx2")]] void runPairedStereo(PairHistory& a, PairHistory& b, T* x0, T* x1, int32_t m)
{
    constexpr int32_t LAG = qvxcOversamplerCascade::LAG;
    constexpr int32_t CHUNK = 64;
    static_assert(CHUNK % LAG == 0 && LAG % 4 == 0);
    alignas(32) Quad xs[8 + CHUNK];
    alignas(32) Quad ys[8 + CHUNK];   // ys[j + 8]: the output of step j, kept for the step LAG later
    Quad last;
    loadQuads(a, b, xs, ys, last);
    ys[7] = last;
    T* in0 = x0 + LAG;
    T* in1 = x1 + LAG;
    T* out0 = x0;
    T* out1 = x1;
    int32_t left = m - LAG;
    int32_t j = 0;
    for (;;) {
        const int32_t length = std::min(left, CHUNK);
        int32_t g = 0;
        for (; g + LAG <= length; g += LAG)
            stereoGroup<LAG, AVERAGE>(xs, ys, last, in0, in1, out0, out1, g);
        if constexpr (AVERAGE) {
            // Chunks and groups are whole multiples of 4 and so is m - LAG:
            // what is left is one group of 4 or nothing.
            if (g < length)
                stereoGroup<4, AVERAGE>(xs, ys, last, in0, in1, out0, out1, g);
        } else {
            for (; g < length; ++g)
                stereoGroup<1, AVERAGE>(xs, ys, last, in0, in1, out0, out1, g);
        }
        j = length;
        left -= length;
        if (left == 0)
            break;
        in0 += length;
        in1 += length;
        out0 += length / 4;
        out1 += length / 4;
        std::copy_n(xs + CHUNK, 8, xs);
        std::copy_n(ys + CHUNK, 8, ys);
    }
    storeQuads(xs + j - 1, ys + j, last, a, b);
}

} // namespace

double qvxcOversamplerSection::step(double v)
{
    History h = load(*this);
    const double result = h.step(v / GAIN);
    store(h, *this);
    return result;
}

template <typename T>
void qvxcOversamplerCascade::run(T* x, int32_t m)
{
    constexpr double K = qvxcOversamplerSection::GAIN;
    // First-section outputs not yet taken by the second section, by sample
    // index modulo LAG: they stay double, as in the plain cascade.
    double pending[LAG];
    History a = load(first), b = load(second);

    // The first section runs ahead alone ...
    const int32_t lead = std::min(LAG, m);
    for (int32_t k = 0; k < lead; ++k)
        pending[k] = a.step(double(x[k]) / K);

    // ... then both advance together, the second LAG samples behind ...
    if (m > LAG)
        runPaired(a, b, x, m, pending);

    // ... and the second catches up at the end of the block.
    for (int32_t k = std::max(0, m - LAG); k < m; ++k)
        x[k] = T(b.step(pending[k & (LAG - 1)] / K));
    store(a, first);
    store(b, second);
}

namespace {

// interpolate's arithmetic on both channels in the two lanes of one register,
// downwards in one pass: the four samples a host sample becomes lie at or
// above it and above the one before it. `first` holds the channels' samples
// before x0[0] and x1[0].
[[gnu::always_inline]] inline void interpolatePairsBody(double* x0, double* x1, int32_t n, Pair first)
{
    constexpr int32_t FACTOR = 4;
    Pair d = _mm_set_pd(x1[n - 1], x0[n - 1]);
    for (int32_t j = n - 1; j >= 0; --j) {
        const Pair c = j > 0 ? _mm_set_pd(x1[j - 1], x0[j - 1]) : first;
        const Pair a = (3.0 * c + d) / 4.0;
        const Pair b = (c + d) / 2.0;
        const Pair e = (c + 3.0 * d) / 4.0;
        double* out[2] = {x0 + FACTOR * j, x1 + FACTOR * j};
        _mm_storeu_pd(out[0], _mm_unpacklo_pd(a, b));
        _mm_storeu_pd(out[0] + 2, _mm_unpacklo_pd(e, d));
        _mm_storeu_pd(out[1], _mm_unpackhi_pd(a, b));
        _mm_storeu_pd(out[1] + 2, _mm_unpackhi_pd(e, d));
        d = c;
    }
}

void interpolatePairs(double* x0, double* x1, int32_t n, Pair first)
{
    interpolatePairsBody(x0, x1, n, first);
}

// Samples j and j + 1 of both channels.
[[gnu::target("avx2"), gnu::always_inline]] inline Quad twoSamples(const double* x0, const double* x1, int32_t j)
{
    const Pair a = _mm_loadu_pd(x0 + j), b = _mm_loadu_pd(x1 + j);
    return _mm256_set_m128d(_mm_unpackhi_pd(a, b), _mm_unpacklo_pd(a, b));
}

// Samples j - 2 and j - 1 of both channels, or at least j - 1 in the high half.
[[gnu::target("avx2"), gnu::always_inline]] inline Quad twoBelow(const double* x0, const double* x1, int32_t j,
                                                                  Pair first)
{
    if (j >= 2)
        return twoSamples(x0, x1, j - 2);
    const Pair previous = j == 1 ? _mm_set_pd(x1[0], x0[0]) : first;
    return _mm256_set_m128d(previous, previous);
}

// interpolatePairs built for AVX2 without FMA, two host samples of both
// channels to a register: lanes 0, 1 hold sample j of channels 0 and 1,
// lanes 2, 3 sample j + 1. The same roundings; each four results of a
// channel are gathered from four registers and leave in one store.
[[gnu::target("avx2")]] void interpolatePairsWide(double* x0, double* x1, int32_t n, Pair first)
{
    constexpr int32_t FACTOR = 4;
    // Downwards in twos; with n odd, sample 0 is left to the end.
    int32_t j = n - 2;
    Quad d = j >= 0 ? twoSamples(x0, x1, j) : _mm256_setzero_pd();
    for (; j >= 0; j -= 2) {
        const Quad under = twoBelow(x0, x1, j, first);
        const Quad c = _mm256_permute2f128_pd(under, d, 0x21);   // samples j - 1 and j
        const Quad a = (3.0 * c + d) / 4.0;
        const Quad b = (c + d) / 2.0;
        const Quad e = (c + 3.0 * d) / 4.0;
        const Quad ab0 = _mm256_unpacklo_pd(a, b), ed0 = _mm256_unpacklo_pd(e, d);
        const Quad ab1 = _mm256_unpackhi_pd(a, b), ed1 = _mm256_unpackhi_pd(e, d);
        _mm256_storeu_pd(x0 + FACTOR * j, _mm256_permute2f128_pd(ab0, ed0, 0x20));
        _mm256_storeu_pd(x0 + FACTOR * j + 4, _mm256_permute2f128_pd(ab0, ed0, 0x31));
        _mm256_storeu_pd(x1 + FACTOR * j, _mm256_permute2f128_pd(ab1, ed1, 0x20));
        _mm256_storeu_pd(x1 + FACTOR * j + 4, _mm256_permute2f128_pd(ab1, ed1, 0x31));
        d = under;
    }
    if (n % 2 != 0)
        interpolatePairsBody(x0, x1, 1, first);
}

// runStereo's wide build, all of it built for AVX2 (without FMA, so that the
// single-section steps round as the baseline's do); with AVERAGE (m a
// multiple of 4) also the downsampler's average, so that x0 and x1 end with
// m / 4 samples each.
template <bool AVERAGE, typename T>
[[gnu::target("avx2")]] void runBoth(qvxcOversamplerCascade& left, qvxcOversamplerCascade& right, T* x0, T* x1,
                                     int32_t m)
{
    constexpr int32_t LAG = qvxcOversamplerCascade::LAG;
    const Pair K = _mm_set1_pd(qvxcOversamplerSection::GAIN);
    // As in run, both channels in the lanes of a Pair.
    Pair pending[LAG];
    PairHistory a = join(load(left.first), load(right.first));
    PairHistory b = join(load(left.second), load(right.second));

    const int32_t lead = std::min(LAG, m);
    for (int32_t k = 0; k < lead; ++k)
        pending[k] = a.step(_mm_set_pd(double(x1[k]), double(x0[k])) / K);

    if (m > LAG) {
        runPairedStereo<AVERAGE>(a, b, x0, x1, m);
        // The first sections' histories end with their outputs not yet taken.
        const Pair y[8] = {a.y0, a.y1, a.y2, a.y3, a.y4, a.y5, a.y6, a.y7};
        for (int32_t i = 0; i < LAG; ++i)
            pending[(m - LAG + i) & (LAG - 1)] = y[i];
    }

    const int32_t tail = std::max(0, m - LAG);
    for (int32_t k = tail; k < m; ++k) {
        const Pair y = b.step(pending[k & (LAG - 1)] / K);
        x0[k] = T(_mm_cvtsd_f64(y));
        x1[k] = T(_mm_cvtsd_f64(_mm_unpackhi_pd(y, y)));
    }
    if constexpr (AVERAGE) {
        // The paired part averaged its own frames; this is the rest.
        const int32_t paired = m > LAG ? tail : 0;
        for (T* x : {x0, x1})
            for (int32_t k = paired; k < m; k += 4)
                x[k / 4] = T(0.25) * (x[k] + x[k + 1] + x[k + 2] + x[k + 3]);
    }
    History h[2];
    split(a, h[0], h[1]);
    store(h[0], left.first);
    store(h[1], right.first);
    split(b, h[0], h[1]);
    store(h[0], left.second);
    store(h[1], right.second);
}

// One channel's cascade built for AVX2 without FMA, two steps to a register:
// lanes 0, 1 hold step j's two sections as runPaired's Pair does, lanes 2, 3
// step j + 1's. Of a step's recursion only its last product waits for the
// step just before, so step j + 1's sum up to that product is formed beside
// step j's, and only the last product and sum of each step run one after
// the other; the flush leaves that chain for a check of each group's
// outputs (monoGroupFlushed). Each lane does the plain cascade's arithmetic in
// its order, so the results are the plain cascade's. ys[j + 8] holds the
// output of step j; step j takes as the second section's input the first
// section's output of step j - LAG, ys[j]'s low lane. With AVERAGE (the
// downsampler, m a multiple of 4) each four second-section outputs leave as
// their average, samples 4f .. 4f + 3 into x[f]; otherwise into x[j].
// Two neighbouring Pairs of a step buffer as one register.
[[gnu::target("avx2"), gnu::always_inline]] inline Quad quadAt(const Pair* p)
{
    return _mm256_loadu_pd(reinterpret_cast<const double*>(p));
}

// The high half of a and the low half of b: of two registers that hold
// neighbouring values, the one that lies between them.
[[gnu::target("avx2"), gnu::always_inline]] inline Quad between(Quad a, Quad b)
{
    return _mm256_permute2f128_pd(a, b, 0x21);
}

[[gnu::target("avx2"), gnu::always_inline]] inline Pair between(Pair a, Pair b)
{
    return _mm_shuffle_pd(a, b, 1);
}

// What a section's recursion reads of the eight outputs before a step, when
// a register holds a step's outputs and the next one's: the registers at
// even offsets from the step and those between them. Each term of the next
// register's steps reads what the term two on read here, so the window
// moves on by one register and forms only the new value between.
template <typename V>
struct OutputWindow {
    V y0, y1, y2, y3, y4, y5, y6;

    [[gnu::target("avx2"), gnu::always_inline]] OutputWindow(V a, V b, V c, V d)
        : y0(a), y1(between(a, b)), y2(b), y3(between(b, c)), y4(c), y5(between(c, d)), y6(d)
    {
    }
    // sum and the products of the first seven coefficients, in their order.
    template <typename C>
    [[gnu::target("avx2"), gnu::always_inline]] V feedback(V sum, const C* c) const
    {
        sum += c[0] * y0;
        sum += c[1] * y1;
        sum += c[2] * y2;
        sum += c[3] * y3;
        sum += c[4] * y4;
        sum += c[5] * y5;
        sum += c[6] * y6;
        return sum;
    }
    [[gnu::target("avx2"), gnu::always_inline]] void push(V newest)
    {
        y0 = y2;
        y2 = y4;
        y4 = y6;
        y6 = newest;
        y1 = y3;
        y3 = y5;
        y5 = between(y4, y6);
    }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"   // only the intrinsic types' may_alias is dropped
using QuadWindow = OutputWindow<Quad>;
using PairWindow = OutputWindow<Pair>;
#pragma GCC diagnostic pop

// The lanes of q that flushQuad zeroes, +0 among them.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i zeroedLanes(Quad q)
{
    const __m256i bits = _mm256_castpd_si256(q);
    const __m256i moved = _mm256_add_epi64(_mm256_slli_epi64(bits, 1), _mm256_set1_epi64x(0x7fc0000000000000));
    return _mm256_cmpgt_epi64(moved, _mm256_set1_epi64x(0x7f9fffffffffffff));
}

// Whether flushQuad would change any of the `count` values from q on: zero
// any but +0 (a -0 it makes +0).
[[gnu::target("avx2")]] bool anyFlushed(const Quad* q, int32_t count)
{
    __m256i changed = _mm256_setzero_si256();
    for (int32_t i = 0; i < count; ++i)
        changed = _mm256_or_si256(changed, _mm256_andnot_si256(_mm256_cmpeq_epi64(_mm256_castpd_si256(q[i]),
                                                                                  _mm256_setzero_si256()),
                                                               zeroedLanes(q[i])));
    return !_mm256_testz_si256(changed, changed);
}

// The constants of the one-channel steps, each in every lane of a register:
// V a Quad for runMonoWide's groups, a Pair for a section's steps alone.
// Each product reads its constant from memory: held in registers, the
// constants would leave too few for the values the steps pass on, and the
// compiler would keep them on the stack, each use a load of its own. So the
// steps hide the table's address from the compiler at every step, and it
// cannot keep what it reads.
template <typename V>
struct StepConstants {
    V gain;              // K
    V binomial[4];       // 8, 28, 56, 70
    V feedback[8];       // c0 .. c7
    Pair lastFeedback;   // c7, for the groups' one step at a time
    V magnitude;         // every bit but the sign
    V largestKept;       // the largest double
    V smallestKept;      // the smallest magnitude the flush keeps
};

template <typename V>
[[gnu::target("avx2")]] constexpr V everyLane(double v)
{
    if constexpr (sizeof(V) == sizeof(Quad))
        return V{v, v, v, v};
    else
        return V{v, v};
}

template <typename V>
[[gnu::target("avx2")]] constexpr StepConstants<V> stepConstants()
{
    const double* c = qvxcOversamplerSection::FEEDBACK;
    StepConstants<V> k{};
    k.gain = everyLane<V>(qvxcOversamplerSection::GAIN);
    const double binomial[4] = {8.0, 28.0, 56.0, 70.0};
    for (int i = 0; i < 4; ++i)
        k.binomial[i] = everyLane<V>(binomial[i]);
    for (int i = 0; i < 8; ++i)
        k.feedback[i] = everyLane<V>(c[i]);
    k.lastFeedback = everyLane<Pair>(c[7]);
    k.magnitude = everyLane<V>(std::bit_cast<double>(uint64_t(0x7fffffffffffffff)));
    k.largestKept = everyLane<V>(0x1.fffffffffffffp+1023);
    k.smallestKept = everyLane<V>(0x1p-1021);
    return k;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"   // only the intrinsic types' may_alias is dropped
constexpr StepConstants<Quad> kQuadConstants = stepConstants<Quad>();
constexpr StepConstants<Pair> kPairConstants = stepConstants<Pair>();
#pragma GCC diagnostic pop

// N steps of runMonoWide from step j0 of the chunk on, two at a time: the
// feed-forward sums first, then the recursions. `in` holds the first
// section's inputs of the chunk's steps; `out` the block, `done` the steps of
// the chunks before.
//
// Each term of a step reads its values two steps after the same term of the
// step before, so what the group reads is held in registers and moves along
// by one register a step: the step's own new values are the only ones formed
// (the scaled input, the inputs at odd offsets, the outputs at odd offsets),
// and no product waits for a load from the buffers it has just written.
//
// Without FLUSH the outputs are not flushed, which takes the flush off the
// recursion's chain; the result says whether a flush would have zeroed any
// of them (+0 included, which the caller then looks at again). Where none
// would change, every value is the flushed steps' own; where
// one would, the caller runs the group again with FLUSH from the same state:
// the group reads nothing it writes (the second sections' inputs come from
// the groups before, and the block's samples it reads lie above those it
// writes).
template <int32_t N, bool AVERAGE, bool FLUSH>
[[gnu::target("avx2"), gnu::always_inline]] inline bool monoGroup(Pair* xs, Pair* ys, Quad& newest, const double* in,
                                                                  double* out, int32_t done, int32_t j0)
{
    static_assert(N % 4 == 0 && N <= qvxcOversamplerCascade::LAG);
    const auto* k = &kQuadConstants;

    // The scaled inputs of the eight steps before: e at even offsets from
    // the step, o at odd ones.
    Quad e0 = quadAt(xs + j0), e1 = quadAt(xs + j0 + 2), e2 = quadAt(xs + j0 + 4), e3 = quadAt(xs + j0 + 6);
    Quad o0 = between(e0, e1), o1 = between(e1, e2), o2 = between(e2, e3);
    Quad forward[N / 2];
    Quad inputs = _mm256_setzero_pd();   // x[j] .. x[j + 3] for the step j of each four
#pragma GCC unroll 8
    for (int32_t i = 0; i < N; i += 2) {
        const int32_t j = j0 + i;
        asm volatile("" : "+r"(k));
        // (x[j], ys[j] low, x[j + 1], ys[j + 1] low), scaled.
        if (i % 4 == 0)
            inputs = _mm256_loadu_pd(in + j);
        const Quad fresh = i % 4 == 0 ? _mm256_permute4x64_pd(inputs, 0x50) : _mm256_permute4x64_pd(inputs, 0xfa);
        const Quad v = _mm256_div_pd(_mm256_unpacklo_pd(fresh, quadAt(ys + j)), k->gain);
        _mm256_store_pd(reinterpret_cast<double*>(xs + j + 8), v);
        const Quad o3 = between(e3, v);
        forward[i / 2] = (e0 + v) + k->binomial[0] * (o0 + o3) + k->binomial[1] * (e1 + e3) +
                         k->binomial[2] * (o1 + o2) + k->binomial[3] * e2;
        e0 = e1;
        e1 = e2;
        e2 = e3;
        e3 = v;
        o0 = o1;
        o1 = o2;
        o2 = o3;
    }

    // The outputs of the eight steps before, the same way; the two newest
    // come from a register.
    QuadWindow y(quadAt(ys + j0), quadAt(ys + j0 + 2), quadAt(ys + j0 + 4), newest);
    Pair last = _mm256_extractf128_pd(newest, 1);
    [[maybe_unused]] Pair outputs[N];
    // The smallest magnitude among the outputs: a NaN leaves it as it is,
    // and the last outputs' own look finds it.
    [[maybe_unused]] Quad smallest = _mm256_set1_pd(1.0);
#pragma GCC unroll 8
    for (int32_t i = 0; i < N; i += 2) {
        const int32_t j = j0 + i;
        asm volatile("" : "+r"(k));
        const Quad sum = y.feedback(forward[i / 2], k->feedback);
        Pair now = _mm256_castpd256_pd128(sum) + k->lastFeedback * last;
        if constexpr (FLUSH)
            now = flushPair(now);
        last = _mm256_extractf128_pd(sum, 1) + k->lastFeedback * now;
        if constexpr (FLUSH)
            last = flushPair(last);
        const Quad both = _mm256_set_m128d(last, now);
        if constexpr (!FLUSH)
            smallest = _mm256_min_pd(_mm256_and_pd(both, k->magnitude), smallest);
        _mm256_store_pd(reinterpret_cast<double*>(ys + j + 8), both);
        if constexpr (AVERAGE) {
            outputs[i] = now;
            outputs[i + 1] = last;
        } else if (i % 4 == 2) {
            // The second sections' outputs of this step, the one before and
            // the two before that, in one store.
            const Quad four = _mm256_permute4x64_pd(_mm256_unpackhi_pd(y.y6, both), 0xd8);
            _mm256_storeu_pd(out + done + j - 2, four);
        }
        y.push(both);
    }
    newest = y.y6;
    if constexpr (AVERAGE) {
        // The downsampler's average of each four second-section outputs, as
        // average does it.
#pragma GCC unroll 2
        for (int32_t i = 0; i < N; i += 4) {
            const Pair* four = outputs + i;
            const Pair mean = 0.25 * (((four[0] + four[1]) + four[2]) + four[3]);
            _mm_storeh_pd(out + (done + j0 + i) / 4, mean);
        }
    }
    if constexpr (FLUSH) {
        return false;
    } else {
        // A NaN or an infinity the flush would have caught passes on through
        // each later step of its section, so it is among the last outputs.
        const Quad tiny = _mm256_cmp_pd(smallest, k->smallestKept, _CMP_LT_OQ);
        const Quad lost = _mm256_cmp_pd(_mm256_and_pd(newest, k->magnitude), k->largestKept, _CMP_NLE_UQ);
        const Quad changed = _mm256_or_pd(tiny, lost);
        return !_mm256_testz_pd(changed, changed);
    }
}

// monoGroup with FLUSH, apart: inlined beside the group without it, its
// sums would be kept from that group's on the stack.
template <int32_t N, bool AVERAGE>
[[gnu::target("avx2"), gnu::noinline]] void monoGroupAgain(Pair* xs, Pair* ys, Quad& newest, const double* in,
                                                           double* out, int32_t done, int32_t j0)
{
    monoGroup<N, AVERAGE, true>(xs, ys, newest, in, out, done, j0);
}

// monoGroup, unflushed where that gives the flushed results.
template <int32_t N, bool AVERAGE>
[[gnu::target("avx2"), gnu::always_inline]] inline void monoGroupFlushed(Pair* xs, Pair* ys, Quad& newest,
                                                                         const double* in, double* out, int32_t done,
                                                                         int32_t j0)
{
    // Only the copy the second run takes has its address taken: what the
    // first run steps on stays in a register.
    Quad stepped = newest;
    // The first look takes +0 for a value the flush changes, which keeps it
    // short; only a group with a zero among its outputs (silence, mostly)
    // is looked at again.
    if (monoGroup<N, AVERAGE, false>(xs, ys, stepped, in, out, done, j0) &&
        anyFlushed(reinterpret_cast<const Quad*>(ys + j0 + 8), N / 2)) [[unlikely]] {
        Quad again = newest;
        monoGroupAgain<N, AVERAGE>(xs, ys, again, in, out, done, j0);
        stepped = again;
    }
    newest = stepped;
}

// Two neighbouring doubles.
[[gnu::target("avx2"), gnu::always_inline]] inline Pair pairAt(const double* p)
{
    return _mm_loadu_pd(p);
}

// Whether flushPair would change any of the window's eight outputs, as
// anyFlushed looks at a group's.
[[gnu::target("avx2")]] bool anyFlushed(const PairWindow& y)
{
    const Quad outputs[2] = {_mm256_set_m128d(y.y2, y.y0), _mm256_set_m128d(y.y6, y.y4)};
    return anyFlushed(outputs, 2);
}

// The recursions of aloneInPairs from the window y on, the sums up to their
// last products in `forward`. Without FLUSH as runMonoWide's groups run:
// the result says whether a flush would have changed an output (+0
// included, which the caller looks at again).
template <bool FLUSH>
[[gnu::target("avx2"), gnu::always_inline]] inline bool aloneRecursions(const Pair* forward, PairWindow& y, double* out)
{
    constexpr int32_t LAG = qvxcOversamplerCascade::LAG;
    const auto* k = &kPairConstants;
    Pair last = _mm_unpackhi_pd(y.y6, y.y6);   // the newest output, in the low lane
    [[maybe_unused]] Pair smallest = _mm_set1_pd(1.0);
#pragma GCC unroll 4
    for (int32_t i = 0; i < LAG; i += 2) {
        asm volatile("" : "+r"(k));
        const Pair sum = y.feedback(forward[i / 2], k->feedback);
        // Step i in the low lane, then step i + 1 in the high one; each
        // Pair's other lane is of no use.
        Pair now = sum + k->feedback[7] * last;
        if constexpr (FLUSH)
            now = flushPair(now);
        Pair next = sum + k->feedback[7] * _mm_movedup_pd(now);
        if constexpr (FLUSH)
            next = flushPair(next);
        const Pair both = _mm_blend_pd(now, next, 2);
        if constexpr (!FLUSH)
            smallest = _mm_min_pd(_mm_and_pd(both, k->magnitude), smallest);
        last = _mm_unpackhi_pd(both, both);
        _mm_storeu_pd(out + i, both);
        y.push(both);
    }
    if constexpr (FLUSH) {
        return false;
    } else {
        const Pair tiny = _mm_cmplt_pd(smallest, k->smallestKept);
        const Pair lost = _mm_cmpnle_pd(_mm_and_pd(y.y6, k->magnitude), k->largestKept);
        return _mm_movemask_pd(_mm_or_pd(tiny, lost)) != 0;
    }
}

// LAG steps of one section alone, as runMonoWide's first section runs ahead
// at the start of a block and its second catches up at the end: two steps to
// a Pair, lane 0 step k and lane 1 step k + 1, whose sum up to its last
// product is formed beside step k's. They run without the flush, and again
// with it where that would have changed an output. `in` holds the inputs
// before their scaling, `out` takes the outputs.
[[gnu::target("avx2")]] void aloneInPairs(History& h, const double* in, double* out)
{
    constexpr int32_t LAG = qvxcOversamplerCascade::LAG;
    const auto* k = &kPairConstants;
    // The scaled inputs, oldest first: the history, then the new ones.
    double xs[9 + LAG];
#pragma GCC unroll 9
    for (int i = 0; i < 9; ++i)
        xs[i] = h.*History::MEMBERS[i];
    for (int32_t i = 0; i < LAG; i += 2)
        _mm_storeu_pd(xs + 9 + i, _mm_loadu_pd(in + i) / k->gain);
    Pair forward[LAG / 2];
#pragma GCC unroll 4
    for (int32_t i = 0; i < LAG; i += 2) {
        asm volatile("" : "+r"(k));
        const double* x = xs + i + 1;   // step i's nine inputs, and step i + 1's one on
        forward[i / 2] = (pairAt(x) + pairAt(x + 8)) + k->binomial[0] * (pairAt(x + 1) + pairAt(x + 7)) +
                         k->binomial[1] * (pairAt(x + 2) + pairAt(x + 6)) +
                         k->binomial[2] * (pairAt(x + 3) + pairAt(x + 5)) + k->binomial[3] * pairAt(x + 4);
    }
    // The outputs of the eight steps before, at even offsets and between.
    const PairWindow before(_mm_set_pd(h.y1, h.y0), _mm_set_pd(h.y3, h.y2), _mm_set_pd(h.y5, h.y4),
                            _mm_set_pd(h.y7, h.y6));
    PairWindow y = before;
    if (aloneRecursions<false>(forward, y, out) && anyFlushed(y)) [[unlikely]] {
        y = before;
        aloneRecursions<true>(forward, y, out);
    }
#pragma GCC unroll 9
    for (int i = 0; i < 9; ++i)
        h.*History::MEMBERS[i] = xs[LAG + i];
    const Pair outputs[4] = {y.y0, y.y2, y.y4, y.y6};
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        _mm_storel_pd(&(h.*History::MEMBERS[9 + 2 * i]), outputs[i]);
        _mm_storeh_pd(&(h.*History::MEMBERS[10 + 2 * i]), outputs[i]);
    }
}

template <bool AVERAGE>
[[gnu::target("avx2")]] void runMonoWide(qvxcOversamplerCascade& cascade, double* x, int32_t m)
{
    constexpr int32_t LAG = qvxcOversamplerCascade::LAG;
    constexpr int32_t CHUNK = 256;
    static_assert(CHUNK % LAG == 0 && LAG % 4 == 0);
    constexpr double K = qvxcOversamplerSection::GAIN;
    History a = load(cascade.first), b = load(cascade.second);

    // The first section runs ahead alone, as in run; `pending` holds its
    // outputs the second section has yet to take, oldest first.
    double pending[LAG];
    if (m >= LAG) {
        aloneInPairs(a, x, pending);
    } else {
        for (int32_t k = 0; k < m; ++k)
            pending[k] = a.step(x[k] / K);
    }

    if (m > LAG) {
        alignas(32) Pair xs[8 + CHUNK];   // step j reads its nine scaled inputs at xs[j .. j + 8]
        alignas(32) Pair ys[8 + CHUNK];   // and its eight older outputs at ys[j .. j + 7]
        // x1 .. x8 and y0 .. y7 of both sections, the first's in the low lanes.
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            xs[i] = _mm_set_pd(b.*History::MEMBERS[1 + i], a.*History::MEMBERS[1 + i]);
            ys[i] = _mm_set_pd(b.*History::MEMBERS[9 + i], a.*History::MEMBERS[9 + i]);
        }
        Quad newest = quadAt(ys + 6);   // the outputs of the two steps before
        const double* in = x + LAG;
        int32_t done = 0;   // steps before this chunk
        int32_t j = 0;
        const int32_t steps = m - LAG;   // a multiple of 4, since m is
        for (;;) {
            const int32_t length = std::min(steps - done, CHUNK);
            int32_t g = 0;
            for (; g + LAG <= length; g += LAG)
                monoGroupFlushed<LAG, AVERAGE>(xs, ys, newest, in + done, x, done, g);
            // Chunks are whole multiples of LAG and m - LAG one of 4: what is
            // left is one group of 4 or nothing.
            if (g < length)
                monoGroupFlushed<4, AVERAGE>(xs, ys, newest, in + done, x, done, g);
            j = length;
            done += length;
            if (done == steps)
                break;
            std::copy_n(xs + CHUNK, 8, xs);
            std::copy_n(ys + CHUNK, 8, ys);
        }
        // The histories after the last step lie at xs[j - 1 .. j + 7] (x0 to
        // x8) and ys[j .. j + 7] (y0 to y7); the first section's outputs not
        // yet taken by the second are its last LAG, y0 to y7.
#pragma GCC unroll 9
        for (int i = 0; i < 9; ++i) {
            _mm_storel_pd(&(a.*History::MEMBERS[i]), xs[j - 1 + i]);
            _mm_storeh_pd(&(b.*History::MEMBERS[i]), xs[j - 1 + i]);
        }
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            _mm_storel_pd(&(a.*History::MEMBERS[9 + i]), ys[j + i]);
            _mm_storeh_pd(&(b.*History::MEMBERS[9 + i]), ys[j + i]);
            _mm_storel_pd(pending + i, ys[j + i]);
        }
    }

    // The second section catches up at the end of the block.
    const int32_t tail = std::max(0, m - LAG);
    if (m >= LAG) {
        aloneInPairs(b, pending, x + tail);
    } else {
        for (int32_t k = 0; k < m; ++k)
            x[k] = b.step(pending[k] / K);
    }
    if constexpr (AVERAGE) {
        const int32_t paired = m > LAG ? tail : 0;
        for (int32_t k = paired; k < m; k += 4)
            x[k / 4] = 0.25 * (x[k] + x[k + 1] + x[k + 2] + x[k + 3]);
    }
    store(a, cascade.first);
    store(b, cascade.second);
}

// interpolate built for AVX2 without FMA, four host samples to a register:
// the same roundings, downwards, each four results of a host sample gathered
// from four registers by a transpose. `first` is the sample before x[0].
[[gnu::target("avx2")]] void interpolateWide(double* x, int32_t n, double first)
{
    constexpr int32_t FACTOR = 4;
    const int32_t whole = n - n % 4;
    // The last n % 4 host samples first, above the whole fours: their results
    // lie above every sample still to be read.
    for (int32_t j = n - 1; j >= whole; --j) {
        const double d = x[j];
        const double c = j > 0 ? x[j - 1] : first;
        x[FACTOR * j] = (3.0 * c + d) / 4.0;
        x[FACTOR * j + 1] = (c + d) / 2.0;
        x[FACTOR * j + 2] = (c + 3.0 * d) / 4.0;
        x[FACTOR * j + 3] = d;
    }
    for (int32_t j = whole - 4; j >= 0; j -= 4) {
        const Quad d = _mm256_loadu_pd(x + j);
        const Quad c = j > 0 ? _mm256_loadu_pd(x + j - 1)
                             : _mm256_set_pd(x[2], x[1], x[0], first);
        const Quad a = (3.0 * c + d) / 4.0;
        const Quad b = (c + d) / 2.0;
        const Quad e = (c + 3.0 * d) / 4.0;
        // Rows a, b, e, d become each host sample's four results.
        const Quad ab0 = _mm256_unpacklo_pd(a, b), ed0 = _mm256_unpacklo_pd(e, d);   // samples j, j + 2
        const Quad ab1 = _mm256_unpackhi_pd(a, b), ed1 = _mm256_unpackhi_pd(e, d);   // samples j + 1, j + 3
        double* out = x + FACTOR * j;
        _mm256_storeu_pd(out + 12, _mm256_permute2f128_pd(ab1, ed1, 0x31));
        _mm256_storeu_pd(out + 8, _mm256_permute2f128_pd(ab0, ed0, 0x31));
        _mm256_storeu_pd(out + 4, _mm256_permute2f128_pd(ab1, ed1, 0x20));
        _mm256_storeu_pd(out, _mm256_permute2f128_pd(ab0, ed0, 0x20));
    }
}

} // namespace

template <typename T>
void qvxcOversamplerCascade::runStereo(qvxcOversamplerCascade& left, qvxcOversamplerCascade& right, T* x0, T* x1,
                                       int32_t m)
{
    if (!qvxWideIsa()) {
        left.run(x0, m);
        right.run(x1, m);
        return;
    }
    runBoth<false>(left, right, x0, x1, m);
}

template <typename T, int Q>
void qvxcOversampler<T, Q>::interpolate(T* x, int32_t n, int32_t channel)
{
    // Downwards, so that no sample is overwritten before it has moved.
    for (int32_t j = n - 1; j >= 0; --j)
        x[FACTOR * j + 3] = x[j];
    double c = m_lastInput[channel];
    m_lastInput[channel] = double(x[FACTOR * n - 1]);
    for (int32_t k = 0; k < FACTOR * n; k += FACTOR) {
        const double d = double(x[k + 3]);
        x[k] = T((3.0 * c + d) / 4.0);
        x[k + 1] = T((c + d) / 2.0);
        x[k + 2] = T((c + 3.0 * d) / 4.0);
        c = d;
    }
}

template <typename T, int Q>
void qvxcOversampler<T, Q>::interpolateStereo(T* x0, T* x1, int32_t n)
{
    if constexpr (!std::is_same_v<T, double>) {
        interpolate(x0, n, 0);
        interpolate(x1, n, 1);
    } else {
        const Pair first = _mm_set_pd(m_lastInput[1], m_lastInput[0]);
        m_lastInput[0] = x0[n - 1];
        m_lastInput[1] = x1[n - 1];
        if (qvxWideIsa())
            interpolatePairsWide(x0, x1, n, first);
        else
            interpolatePairs(x0, x1, n, first);
    }
}

template <typename T, int Q>
void qvxcOversampler<T, Q>::average(T* x, int32_t n)
{
    for (int32_t k = 0; k < n; ++k) {
        const T* group = x + FACTOR * k;
        x[k] = T(0.25) * (group[0] + group[1] + group[2] + group[3]);
    }
}

template <typename T, int Q>
void qvxcOversampler<T, Q>::upsample(T* x, int32_t n, int32_t channel)
{
    if (!x || n <= 0)
        return;
    channel = channel != 0;
    if constexpr (std::is_same_v<T, double>) {
        if (qvxWideIsa()) {
            const double first = m_lastInput[channel];
            m_lastInput[channel] = x[n - 1];
            interpolateWide(x, n, first);
            runMonoWide<false>(m_up[channel], x, FACTOR * n);
            return;
        }
    }
    interpolate(x, n, channel);
    m_up[channel].run(x, FACTOR * n);
}

template <typename T, int Q>
void qvxcOversampler<T, Q>::downsample(T* x, int32_t n, int32_t channel)
{
    if (!x || n <= 0)
        return;
    channel = channel != 0;
    if constexpr (std::is_same_v<T, double>) {
        if (qvxWideIsa()) {
            runMonoWide<true>(m_down[channel], x, FACTOR * n);
            return;
        }
    }
    m_down[channel].run(x, FACTOR * n);
    average(x, n);
}

template <typename T, int Q>
void qvxcOversampler<T, Q>::upsample(T* x0, T* x1, int32_t n)
{
    if (!x0 || !x1 || n <= 0)
        return;
    interpolateStereo(x0, x1, n);
    qvxcOversamplerCascade::runStereo(m_up[0], m_up[1], x0, x1, FACTOR * n);
}

template <typename T, int Q>
void qvxcOversampler<T, Q>::downsample(T* x0, T* x1, int32_t n)
{
    if (!x0 || !x1 || n <= 0)
        return;
    if constexpr (std::is_same_v<T, double>) {
        if (qvxWideIsa()) {
            runBoth<true>(m_down[0], m_down[1], x0, x1, FACTOR * n);
            return;
        }
    }
    qvxcOversamplerCascade::runStereo(m_down[0], m_down[1], x0, x1, FACTOR * n);
    average(x0, n);
    average(x1, n);
}

template <typename T, int Q>
void qvxcOversampler<T, Q>::resetUpsampler()
{
    m_lastInput[0] = m_lastInput[1] = 0.0;
    m_up[0] = qvxcOversamplerCascade{};
    m_up[1] = qvxcOversamplerCascade{};
}

template class qvxcOversampler<float, 0>;
template class qvxcOversampler<double, 1>;
