// Aligned channel buffers of the audio road. A buffer either owns its memory
// (it then grows on demand and never shrinks) or is a view of someone else's
// memory (it then never grows). Growing allocates, so the audio path only
// grows when a block is longer than any before.
#pragma once

#include <cstdint>

template <typename T>
class qvxcSampleBuffer {
public:
    // Spare samples behind the capacity; SIMD loops may read a little past it.
    static constexpr int32_t SPARE = 32;

    qvxcSampleBuffer() = default;
    ~qvxcSampleBuffer() { release(); }
    qvxcSampleBuffer(const qvxcSampleBuffer&) = delete;
    qvxcSampleBuffer& operator=(const qvxcSampleBuffer&) = delete;

    // Frees the memory when owned; afterwards empty and owning.
    void release();
    // Releases, then makes room for n zeroed samples; owning.
    void allocate(int32_t n);
    // Owning and smaller than n: room for n samples, the old content kept and
    // the rest zeroed. A view is never grown. Answers whether it grew.
    bool grow(int32_t n);
    // Becomes a view of n samples at data (releasing owned memory first).
    void view(T* data, int32_t n);

    T* data() { return m_pData; }
    const T* data() const { return m_pData; }
    T& operator[](int32_t i) { return m_pData[i]; }
    const T& operator[](int32_t i) const { return m_pData[i]; }
    int32_t capacity() const { return m_iCapacity; }
    bool ownsMemory() const { return m_bOwns; }

private:
    uint8_t* m_pAllocation = nullptr;   // what new[] gave; null for a view
    T* m_pData = nullptr;               // first 32-byte boundary in the allocation, or the viewed memory
    int32_t m_iCapacity = 0;            // samples usable at m_pData
    bool m_bOwns = true;                // false while a view
};

// A block of the audio road: a length and two channel buffers, of which the
// first `channels` (1 or 2) carry signal.
template <typename T>
struct qvxcSignalBlock {
    int32_t length = 0;                 // samples per channel
    qvxcSampleBuffer<T> buffers[2];     // channel 0 and channel 1
    int32_t channels = 0;               // channels in use
};
