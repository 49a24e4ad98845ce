#pragma once
// Growable array of samples whose data starts on a 32-byte boundary.
//
// Every allocation holds 32 values more than asked so that the data pointer
// can be rounded up to the boundary. Growth keeps the old contents and zeroes
// the rest; a buffer never shrinks. Storage comes from ::operator new, so an
// allocation failure is std::bad_alloc. Prepare-time code allocates and grows;
// the audio path only grows when a request exceeds everything seen before.

#include <cstdint>
#include <cstring>
#include <new>

template <typename T>
class qvxcSampleBuffer
{
public:
  qvxcSampleBuffer() : m_allocation(nullptr), m_data(nullptr), m_capacity(0), m_owned(true) {}
  ~qvxcSampleBuffer() { release(); }
  qvxcSampleBuffer(const qvxcSampleBuffer&) = delete;
  qvxcSampleBuffer& operator=(const qvxcSampleBuffer&) = delete;

  // Replaces the contents with n zero values. The old storage is gone first,
  // so a failure leaves the buffer empty.
  void allocate(int n)
  {
    release();
    if (n < 0)
      n = 0;
    void* block = obtain(n);
    m_allocation = block;
    m_data = alignUp(block);
    std::memset(static_cast<void*>(m_data), 0, sizeof(T) * static_cast<std::size_t>(n));
    m_capacity = n;
    m_owned = true;
  }

  // Makes room for at least n values and keeps the contents; the new values
  // are zero. A failure leaves the old storage as it was.
  void grow(int n)
  {
    if (!m_owned || m_capacity >= n)
      return;
    void* block = obtain(n);
    T* data = alignUp(block);
    std::memset(static_cast<void*>(data), 0, sizeof(T) * static_cast<std::size_t>(n));
    if (m_capacity > 0)
      std::memcpy(static_cast<void*>(data), m_data, sizeof(T) * static_cast<std::size_t>(m_capacity));
    if (m_allocation)
      ::operator delete(m_allocation);
    m_allocation = block;
    m_data = data;
    m_capacity = n;
    m_owned = true;
  }

  void release()
  {
    if (m_owned && m_allocation)
      ::operator delete(m_allocation);
    m_allocation = nullptr;
    m_data = nullptr;
    m_capacity = 0;
    m_owned = true;
  }

  // Sets every value up to the capacity to zero.
  void clear()
  {
    if (m_capacity > 0)
      std::memset(static_cast<void*>(m_data), 0, sizeof(T) * static_cast<std::size_t>(m_capacity));
  }

  T* data() { return m_data; }
  const T* data() const { return m_data; }
  int capacity() const { return m_capacity; }
  bool owned() const { return m_owned; }
  T& operator[](int i) { return m_data[i]; }
  const T& operator[](int i) const { return m_data[i]; }

private:
  static void* obtain(int n)
  {
    return ::operator new(sizeof(T) * (static_cast<std::size_t>(n) + 32));
  }
  static T* alignUp(void* block)
  {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t rounded = (address + 31) & ~static_cast<std::uintptr_t>(31);
    return reinterpret_cast<T*>(rounded);
  }

  void* m_allocation;   // what was obtained and is released
  T* m_data;            // first 32-byte boundary at or after m_allocation
  int32_t m_capacity;   // values available at m_data
  bool m_owned;         // the buffer may release and replace its storage
};
