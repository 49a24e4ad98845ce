#pragma once
// First-in, first-out queue of samples over one qvxcSampleBuffer, oldest at
// data()[0]. The convolver reads and adds into the queued samples in place
// (overlap-add) through data() and fill(). Taking samples from the front only
// moves a start index; the queue moves down to the storage's start when its
// end would run past the storage, so a queue that is read in small pieces
// is not moved once per piece.

#include "base/core/qvxcSampleBuffer.h"

#include <cstring>

// Sets every value up to the buffer's capacity to zero.
template <typename T>
inline void qvxZeroSamples(qvxcSampleBuffer<T>& buffer)
{
  if (buffer.capacity() > 0)
    std::memset(static_cast<void*>(buffer.data()), 0, sizeof(T) * static_cast<std::size_t>(buffer.capacity()));
}

// to takes from's values, as many as both hold.
template <typename T>
inline void qvxCopySamples(qvxcSampleBuffer<T>& to, const qvxcSampleBuffer<T>& from)
{
  const int n = to.capacity() < from.capacity() ? to.capacity() : from.capacity();
  if (n > 0)
    std::memcpy(static_cast<void*>(to.data()), from.data(), sizeof(T) * static_cast<std::size_t>(n));
}

// to[k] = from[k] + 0 for k < n, on arrays that never overlap: what adding
// from into zeros gives (a zero's sign included). A function so that the
// compiler takes the restrict as given (it does not for local pointers) and
// vectorises the fixed inner count.
template <typename T>
inline void qvxCopyOntoZeros(T* __restrict to, const T* __restrict from, int n)
{
  int k = 0;
  for (; k + 16 <= n; k += 16)
    for (int j = 0; j < 16; ++j)
      to[k + j] = from[k + j] + T(0);
  for (; k < n; ++k)
    to[k] = from[k] + T(0);
}

template <typename T>
class qvxFifo
{
public:
  qvxFifo() : m_start(0), m_fill(0) {}
  virtual ~qvxFifo() { m_storage.release(); }
  qvxFifo(const qvxFifo&) = delete;
  qvxFifo& operator=(const qvxFifo&) = delete;

  // Empties the queue and fills it with prefill zeros. Storage that has the
  // room is kept (zeroed), so a reset on the audio thread need not allocate;
  // otherwise the capacity becomes prefill.
  void reset(int prefill)
  {
    if (prefill < 0)
      prefill = 0;
    if (m_storage.capacity() >= prefill && m_storage.capacity() > 0)
      qvxZeroSamples(m_storage);
    else
      m_storage.allocate(prefill);
    m_start = 0;
    m_fill = prefill;
  }

  // Room for n queued samples from the storage's start, contents kept:
  // prepare steps make it so that later pushes need not allocate.
  void reserve(int n)
  {
    if (m_storage.capacity() < n)
      m_storage.grow(n);
  }

  void push(const T* src, int n)
  {
    if (n <= 0)
      return;
    makeRoom(n);
    std::memcpy(static_cast<void*>(data() + m_fill), src, sizeof(T) * static_cast<std::size_t>(n));
    m_fill += n;
  }

  void appendZeros(int n)
  {
    if (n <= 0)
      return;
    makeRoom(n);
    std::memset(static_cast<void*>(data() + m_fill), 0, sizeof(T) * static_cast<std::size_t>(n));
    m_fill += n;
  }

  // Appends src[k] + 0 for k < n: the values that adding src into appended
  // zeros gives (a zero's sign included), in one pass rather than two.
  void pushOntoZeros(const T* src, int n)
  {
    if (n <= 0)
      return;
    makeRoom(n);
    qvxCopyOntoZeros(data() + m_fill, src, n);
    m_fill += n;
  }

  // Drops the n oldest samples; does nothing unless n samples are queued.
  void discard(int n)
  {
    if (n <= 0 || n > m_fill)
      return;
    m_fill -= n;
    m_start = m_fill > 0 ? m_start + n : 0;
  }

  // Moves the n oldest samples to dst; does nothing unless n samples are queued.
  void pop(T* dst, int n)
  {
    if (n <= 0 || n > m_fill)
      return;
    std::memcpy(static_cast<void*>(dst), data(), sizeof(T) * static_cast<std::size_t>(n));
    discard(n);
  }

  // Becomes a copy of other's queue, room made as a push makes it.
  void assign(const qvxFifo& other)
  {
    m_start = 0;
    m_fill = 0;
    makeRoom(other.m_fill);
    if (other.m_fill > 0)
      std::memcpy(static_cast<void*>(data()), other.data(), sizeof(T) * static_cast<std::size_t>(other.m_fill));
    m_fill = other.m_fill;
  }

  T* data() { return m_storage.data() + m_start; }
  const T* data() const { return m_storage.data() + m_start; }
  int fill() const { return m_fill; }
  int capacity() const { return m_storage.capacity(); }
  // Zeroes the whole storage and keeps the fill: the timing survives.
  void clear() { qvxZeroSamples(m_storage); }

private:
  // The 1024-sample margin keeps blocks of slightly varying length from
  // allocating on every call.
  void makeRoom(int n)
  {
    if (m_storage.capacity() - m_start >= m_fill + n)
      return;
    if (m_start > 0)
    {
      T* storage = m_storage.data();
      std::memmove(static_cast<void*>(storage), storage + m_start, sizeof(T) * static_cast<std::size_t>(m_fill));
      m_start = 0;
    }
    if (m_storage.capacity() < m_fill + n)
      m_storage.grow(m_fill + n + 1024);
  }

  qvxcSampleBuffer<T> m_storage;   // taken samples, queued ones from m_start, then free room
  int32_t m_start;                 // index of the oldest queued sample
  int32_t m_fill;                  // samples queued
};
