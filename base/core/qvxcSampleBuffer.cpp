/*
 * Manages zeroed, 32-byte-aligned storage for samples, or points at memory owned elsewhere. The
 * raw allocation and the aligned start are kept apart, because delete[] needs the raw pointer.
 * Allocating and viewing both go through release() first, which leaves the buffer empty and
 * owning; growing replaces the memory itself to keep the content.
 */
#include "base/core/qvxcSampleBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// Room for n samples plus the spare, and enough to move the start up to the
// next 32-byte boundary.
template <typename T>
uint8_t* allocateAligned(int32_t n, T** data)
{
    const size_t bytes = (size_t(n) + qvxcSampleBuffer<T>::SPARE) * sizeof(T) + 32;
    uint8_t* raw = new uint8_t[bytes];
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + 31) & ~uintptr_t(31);
    *data = reinterpret_cast<T*>(aligned);
    std::memset(*data, 0, (size_t(n) + qvxcSampleBuffer<T>::SPARE) * sizeof(T));
    return raw;
}

}

template <typename T>
void qvxcSampleBuffer<T>::release()
{
    if (m_bOwns)
        delete[] m_pAllocation;
    m_pAllocation = nullptr;
    m_pData = nullptr;
    m_iCapacity = 0;
    m_bOwns = true;
}

template <typename T>
void qvxcSampleBuffer<T>::allocate(int32_t n)
{
    release();
    n = std::max(n, int32_t(0));
    m_pAllocation = allocateAligned<T>(n, &m_pData);
    m_iCapacity = n;
}

template <typename T>
bool qvxcSampleBuffer<T>::grow(int32_t n)
{
    if (!m_bOwns || n <= m_iCapacity)
        return false;
    T* data = nullptr;
    uint8_t* raw = allocateAligned<T>(n, &data);
    if (m_pData && m_iCapacity > 0)
        std::memcpy(data, m_pData, size_t(m_iCapacity) * sizeof(T));
    // The old memory goes only after the copy; if the allocation above throws, the buffer is
    // unchanged.
    delete[] m_pAllocation;
    m_pAllocation = raw;
    m_pData = data;
    m_iCapacity = n;
    return true;
}

template <typename T>
void qvxcSampleBuffer<T>::view(T* data, int32_t n)
{
    release();
    m_pData = data;
    m_iCapacity = std::max(n, int32_t(0));
    // Must follow release(), which sets owning; left true, grow() could swap the viewed memory for
    // a copy.
    m_bOwns = false;
}

template class qvxcSampleBuffer<float>;
template class qvxcSampleBuffer<double>;
