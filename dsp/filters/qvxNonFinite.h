#pragma once
// The NaN rule's record. Kernels that keep the rule once per block of their
// own (rather than flushing every stored value) return a state that went NaN
// or infinite to rest and count it here from the audio thread, which must not
// log. A thread that may log reports the count once, later.
//
// The block checks below look at the exponent field alone, in integer lanes:
// no float compare, so the loops vectorise without fast-math and cost a
// fraction of a nanosecond per sample.

#include <cstdint>
#include <cstring>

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
    uint32_t bad = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        bad |= uint32_t((bits & 0x7f800000u) == 0x7f800000u);
    }
    return bad == 0;
}

inline bool qvxAllFinite(const double* x, int32_t n)
{
    uint64_t bad = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint64_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        bad |= uint64_t((bits & 0x7ff0000000000000ull) == 0x7ff0000000000000ull);
    }
    return bad == 0;
}

// Index of the first NaN or infinity in x[0 .. n); n when there is none.
// Cheap on clean blocks: one vectorised pass, the search only on a bad one.
template <typename T>
int32_t qvxFirstNonFinite(const T* x, int32_t n)
{
    if (qvxAllFinite(x, n))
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
