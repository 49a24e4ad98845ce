#pragma once
// 2:1 half-band filter of the polyphase recursive kind: two cascades of
// second-order allpass sections in z^2,
//
//     H(z) = ( A(z^2) + z^-1 B(z^2) ) / 2,
//
// each section (a + z^-2) / (1 + a z^-2). Every pair in the system is built
// with order 4, not steep: two sections per cascade with the coefficients
// below, rounded to T.

#include "primitives/qvxAudioPlugin/qvxSampleUtil.h"

#include <vector>

// y[n] = a (x[n] - y[n-2]) + x[n-2], for two channels.
template <typename T>
class qvxcAllpassSection
{
public:
  explicit qvxcAllpassSection(T a) : m_a(a) {}

  T process(T x, int channel)
  {
    History& h = m_history[channel != 0];
    const T y = qvxFlushDenormal(T(m_a * (x - h.y2) + h.x2));
    h.x2 = h.x1;
    h.x1 = x;
    h.y2 = h.y1;
    h.y1 = y;
    return y;
  }
  void reset() { m_history[0] = m_history[1] = History{}; }
  T coefficient() const { return m_a; }

private:
  struct History
  {
    T x1 = 0, x2 = 0;   // inputs one and two samples back
    T y1 = 0, y2 = 0;   // outputs one and two samples back
  };
  T m_a;                  // section coefficient
  History m_history[2];   // per channel
};

// Sections run one after the other.
template <typename T>
class qvxcAllpassCascade
{
public:
  qvxcAllpassCascade(const T* coefficients, int count)
  {
    m_sections.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i)
      m_sections.emplace_back(coefficients[i]);
  }

  T process(T x, int channel)
  {
    for (qvxcAllpassSection<T>& s : m_sections)
      x = s.process(x, channel);
    return x;
  }
  void reset()
  {
    for (qvxcAllpassSection<T>& s : m_sections)
      s.reset();
  }
  int sectionCount() const { return int(m_sections.size()); }
  T coefficient(int i) const { return m_sections[i].coefficient(); }

private:
  std::vector<qvxcAllpassSection<T>> m_sections;
};

template <typename T>
class qvxcHalfbandPair
{
public:
  // Only order 4, not steep, exists; any other request gets the same table.
  explicit qvxcHalfbandPair(int order = 4, bool steep = false)
    : m_cascadeA(kCoefficientsA, 2), m_cascadeB(kCoefficientsB, 2)
  {
    (void)order;
    (void)steep;
  }

  // One step at the full rate: (A(x) + b) / 2 with b the B output of the
  // previous step, then b = B(x).
  T process(T x, int channel)
  {
    const int c = channel != 0;
    const T y = (m_cascadeA.process(x, c) + m_lastB[c]) * T(0.5);
    m_lastB[c] = qvxFlushDenormal(m_cascadeB.process(x, c));
    return y;
  }
  void reset()
  {
    m_cascadeA.reset();
    m_cascadeB.reset();
    m_lastB[0] = m_lastB[1] = 0;
  }

  const qvxcAllpassCascade<T>& cascadeA() const { return m_cascadeA; }
  const qvxcAllpassCascade<T>& cascadeB() const { return m_cascadeB; }

private:
  static constexpr T kCoefficientsA[2] = {T(0.07986642623635751), T(0.5453536510711322)};
  static constexpr T kCoefficientsB[2] = {T(0.28382934487410993), T(0.8344118914807379)};

  qvxcAllpassCascade<T> m_cascadeA;   // direct branch
  qvxcAllpassCascade<T> m_cascadeB;   // branch delayed by one sample
  T m_lastB[2] = {0, 0};              // B output of the previous step, per channel
};
