#pragma once
// Growable array of samples whose data starts on a 32-byte boundary.
//
// A buffer either owns its memory (it then grows on demand, keeping its
// contents, and never shrinks) or is a view of someone else's memory (it then
// never grows). Every allocation holds 32 values more than asked so that the
// data pointer can be rounded up to the boundary. Storage comes from
// ::operator new, so a failure is std::bad_alloc: allocate() is left empty,
// grow() keeps the old storage. Prepare-time code allocates; the audio path
// grows only when a request exceeds everything seen before.

#include <cstdint>
#include <cstring>
#include <new>

template <typename T>
class qvxcSampleBuffer
{
public:
  qvxcSampleBuffer() = default;
  ~qvxcSampleBuffer() { release(); }
  qvxcSampleBuffer(const qvxcSampleBuffer&) = delete;
  qvxcSampleBuffer& operator=(const qvxcSampleBuffer&) = delete;

  // Frees the memory when owned; afterwards empty and owning.
  void release()
  {
    if (m_bOwns && m_pAllocation)
      ::operator delete(m_pAllocation);
    m_pAllocation = nullptr;
    m_pData = nullptr;
    m_iCapacity = 0;
    m_bOwns = true;
  }

  // Releases, then makes room for n zeroed values; owning.
  void allocate(int32_t n)
  {
    release();
    if (n < 0)
      n = 0;
    m_pAllocation = obtain(n, &m_pData);
    m_iCapacity = n;
  }

  // Owning and smaller than n: room for n values, the old contents kept and
  // the rest zeroed. A view is never grown. Answers whether it grew.
  bool grow(int32_t n)
  {
    if (!m_bOwns || m_iCapacity >= n)
      return false;
    T* data = nullptr;
    void* block = obtain(n, &data);
    if (m_iCapacity > 0)
      std::memcpy(static_cast<void*>(data), m_pData, sizeof(T) * static_cast<std::size_t>(m_iCapacity));
    if (m_pAllocation)
      ::operator delete(m_pAllocation);
    m_pAllocation = block;
    m_pData = data;
    m_iCapacity = n;
    return true;
  }

  // Becomes a view of n values at data (releasing owned memory first).
  void view(T* data, int32_t n)
  {
    release();
    m_pData = data;
    m_iCapacity = n < 0 ? 0 : n;
    m_bOwns = false;
  }

  T* data() { return m_pData; }
  const T* data() const { return m_pData; }
  T& operator[](int32_t i) { return m_pData[i]; }
  const T& operator[](int32_t i) const { return m_pData[i]; }
  int32_t capacity() const { return m_iCapacity; }
  bool ownsMemory() const { return m_bOwns; }

private:
  // n + 32 values, data at the first 32-byte boundary, n values zeroed.
  static void* obtain(int32_t n, T** data)
  {
    void* block = ::operator new(sizeof(T) * (static_cast<std::size_t>(n) + 32));
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
    *data = reinterpret_cast<T*>((address + 31) & ~static_cast<std::uintptr_t>(31));
    std::memset(static_cast<void*>(*data), 0, sizeof(T) * static_cast<std::size_t>(n));
    return block;
  }

  void* m_pAllocation = nullptr;   // what was obtained and is released; null for a view
  T* m_pData = nullptr;            // first 32-byte boundary in the allocation, or the viewed memory
  int32_t m_iCapacity = 0;         // values usable at m_pData
  bool m_bOwns = true;             // false while a view
};
