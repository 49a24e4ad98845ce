#pragma once
// The NaN rule's record. Kernels that keep the rule once per block of their
// own (rather than flushing every stored value) return a state that went NaN
// or infinite to rest and count it here from the audio thread, which must not
// log. A thread that may log reports the count once, later.
//
// The block checks below look at the exponent field alone, in integer lanes,
// with no float compare: the field plus one unit of it carries into the sign
// bit exactly when it is all ones (NaN or infinity), so a block is finite when
// no lane's sum has its top bit set. That is an and, an add and an or per
// register of samples, written out in SSE2 (and AVX2, where the sample loops
// take their wide build) since the release build's vectoriser leaves such a
// loop scalar.

#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

#include "base/core/qvxWideIsa.h"

// Audio thread: one state of `what` (a static name) returned to rest.
void qvxCountNonFiniteReset(const char* what);

// Resets counted since the process started, and how many of them a report
// has told of.
int64_t qvxNonFiniteResets();
int64_t qvxNonFiniteResetsReported();

// Not on the audio thread: logs one warning naming the first kernel and the
// number of resets since the last report, when there were any; answers that
// number.
int64_t qvxReportNonFiniteResets();

// Whether x[0 .. n) holds only finite values (exponent field not all ones).
inline bool qvxAllFinite(const float* x, int32_t n)
{
    const __m128i field = _mm_set1_epi32(0x7f800000);
    const __m128i unit = _mm_set1_epi32(0x00800000);
    __m128i bad0 = _mm_setzero_si128();
    __m128i bad1 = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i + 4));
        bad0 = _mm_or_si128(bad0, _mm_add_epi32(_mm_and_si128(a, field), unit));
        bad1 = _mm_or_si128(bad1, _mm_add_epi32(_mm_and_si128(b, field), unit));
    }
    uint32_t rest = 0;
    for (; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        rest |= (bits & 0x7f800000u) + 0x00800000u;
    }
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(bad0, bad1))) == 0 && (rest >> 31) == 0;
}

inline bool qvxAllFinite(const double* x, int32_t n)
{
    const __m128i field = _mm_set1_epi64x(0x7ff0000000000000ll);
    const __m128i unit = _mm_set1_epi64x(0x0010000000000000ll);
    __m128i bad0 = _mm_setzero_si128();
    __m128i bad1 = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i + 2));
        bad0 = _mm_or_si128(bad0, _mm_add_epi64(_mm_and_si128(a, field), unit));
        bad1 = _mm_or_si128(bad1, _mm_add_epi64(_mm_and_si128(b, field), unit));
    }
    uint64_t rest = 0;
    for (; i < n; ++i) {
        uint64_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        rest |= (bits & 0x7ff0000000000000ull) + 0x0010000000000000ull;
    }
    return _mm_movemask_pd(_mm_castsi128_pd(_mm_or_si128(bad0, bad1))) == 0 && (rest >> 63) == 0;
}

// qvxAllFinite with registers twice as wide, for processors with AVX2
// (qvxWideIsa): the same test in about half the instructions.
[[gnu::target("avx2")]] inline bool qvxAllFiniteWide(const float* x, int32_t n)
{
    const __m256i field = _mm256_set1_epi32(0x7f800000);
    const __m256i unit = _mm256_set1_epi32(0x00800000);
    __m256i bad0 = _mm256_setzero_si256();
    __m256i bad1 = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i + 8));
        bad0 = _mm256_or_si256(bad0, _mm256_add_epi32(_mm256_and_si256(a, field), unit));
        bad1 = _mm256_or_si256(bad1, _mm256_add_epi32(_mm256_and_si256(b, field), unit));
    }
    return _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(bad0, bad1))) == 0 && qvxAllFinite(x + i, n - i);
}

[[gnu::target("avx2")]] inline bool qvxAllFiniteWide(const double* x, int32_t n)
{
    const __m256i field = _mm256_set1_epi64x(0x7ff0000000000000ll);
    const __m256i unit = _mm256_set1_epi64x(0x0010000000000000ll);
    __m256i bad0 = _mm256_setzero_si256();
    __m256i bad1 = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i + 4));
        bad0 = _mm256_or_si256(bad0, _mm256_add_epi64(_mm256_and_si256(a, field), unit));
        bad1 = _mm256_or_si256(bad1, _mm256_add_epi64(_mm256_and_si256(b, field), unit));
    }
    return _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_or_si256(bad0, bad1))) == 0 && qvxAllFinite(x + i, n - i);
}

// Index of the first NaN or infinity in x[0 .. n); n when there is none.
// Cheap on clean blocks: one vectorised pass, the search only on a bad one.
template <typename T>
int32_t qvxFirstNonFinite(const T* x, int32_t n)
{
    if (qvxWideIsa() ? qvxAllFiniteWide(x, n) : qvxAllFinite(x, n))
        return n;
    for (int32_t i = 0; i < n; ++i)
        if (!qvxAllFinite(x + i, 1))
            return i;
    return n;
}

// Whether a single value (a state) is finite: x - x is 0 for every finite x,
// NaN for NaN and either infinity.
template <typename T>
bool qvxIsFinite(T x)
{
    return x - x == T(0);
}
