// Flush-to-zero and denormals-are-zero for audio threads. Denormal numbers
// in feedback paths (filters, reverbs) cost a hundred times a normal
// operation; with these modes the processor treats them as zero.
#pragma once

#include <cstdint>
#include <xmmintrin.h>

constexpr uint32_t QVX_MXCSR_FTZ = 0x8000;   // flush denormal results to zero
constexpr uint32_t QVX_MXCSR_DAZ = 0x0040;   // read denormal inputs as zero

// Switches both modes on for the calling thread; returns the MXCSR before.
inline uint32_t qvxEnableFlushDenormals()
{
    uint32_t before = _mm_getcsr();
    _mm_setcsr(before | QVX_MXCSR_FTZ | QVX_MXCSR_DAZ);
    return before;
}

// Both modes on for the guard's life; the thread's MXCSR as it was afterwards.
class qvxScopedFlushDenormals {
public:
    qvxScopedFlushDenormals() : m_saved(qvxEnableFlushDenormals()) {}
    ~qvxScopedFlushDenormals() { _mm_setcsr(m_saved); }
    qvxScopedFlushDenormals(const qvxScopedFlushDenormals&) = delete;
    qvxScopedFlushDenormals& operator=(const qvxScopedFlushDenormals&) = delete;

private:
    uint32_t m_saved;   // MXCSR at construction
};
