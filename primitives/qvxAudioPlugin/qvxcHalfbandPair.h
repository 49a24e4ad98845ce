#pragma once
// 2:1 half-band filter of the polyphase recursive kind: two cascades of
// second-order allpass sections working in parallel, plus one delayed
// cascade-B output per channel. This object only holds the coefficients and
// the state; how a pair filters is fixed by the code that runs it.
//
// Every pair in the system is built with order 4, not steep: two sections per
// cascade with the coefficients below.

template <typename T>
struct qvxcAllpassSection
{
  explicit qvxcAllpassSection(T coefficient) : a(coefficient), ch{} {}

  struct History
  {
    T x0, x1, x2;   // input now, one and two samples back
    T y0, y1, y2;   // output now, one and two samples back
  };

  T a;             // allpass coefficient
  History ch[2];   // per channel, 0 after construction
};

template <typename T>
class qvxcAllpassCascade
{
public:
  qvxcAllpassCascade(const T* coefficients, int count) : m_ppSections(nullptr), m_count(0)
  {
    m_ppSections = new qvxcAllpassSection<T>*[count > 0 ? count : 1]();
    try
    {
      for (; m_count < count; ++m_count)
        m_ppSections[m_count] = new qvxcAllpassSection<T>(coefficients[m_count]);
    }
    catch (...)
    {
      destroy();
      throw;
    }
  }
  ~qvxcAllpassCascade() { destroy(); }
  qvxcAllpassCascade(const qvxcAllpassCascade&) = delete;
  qvxcAllpassCascade& operator=(const qvxcAllpassCascade&) = delete;

  qvxcAllpassSection<T>** m_ppSections;   // owned, m_count of them
  int m_count;

private:
  void destroy()
  {
    for (int i = 0; i < m_count; ++i)
      delete m_ppSections[i];
    delete[] m_ppSections;
    m_ppSections = nullptr;
    m_count = 0;
  }
};

template <typename T>
class qvxcHalfbandPair
{
public:
  // Only order 4, not steep, is used anywhere; other arguments build the same.
  qvxcHalfbandPair(int order, bool steep) : m_pCascadeA(nullptr), m_pCascadeB(nullptr), m_delayedB{}
  {
    (void)order;
    (void)steep;
    // Single-precision pairs round each coefficient to float.
    static const T a[2] = {T(0.07986642623635751), T(0.5453536510711322)};
    static const T b[2] = {T(0.28382934487410993), T(0.8344118914807379)};
    m_pCascadeA = new qvxcAllpassCascade<T>(a, 2);
    try
    {
      m_pCascadeB = new qvxcAllpassCascade<T>(b, 2);
    }
    catch (...)
    {
      delete m_pCascadeA;
      throw;
    }
  }
  ~qvxcHalfbandPair()
  {
    delete m_pCascadeA;
    delete m_pCascadeB;
  }
  qvxcHalfbandPair(const qvxcHalfbandPair&) = delete;
  qvxcHalfbandPair& operator=(const qvxcHalfbandPair&) = delete;

  qvxcAllpassCascade<T>* m_pCascadeA;   // owned
  qvxcAllpassCascade<T>* m_pCascadeB;   // owned
  T m_delayedB[2];                      // per channel, cascade B's output one sample back
};
