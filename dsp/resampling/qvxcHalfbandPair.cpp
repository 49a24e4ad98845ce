#include "dsp/resampling/qvxcHalfbandPair.h"

namespace {

// Order 4, not steep: two sections per branch.
const double g_coefficientsA[] = {0.07986642623635751, 0.5453536510711322};
const double g_coefficientsB[] = {0.28382934487410993, 0.8344118914807379};

template <typename T>
qvxcAllpassCascade<T> makeCascade(const double* table, int count)
{
    T coefficients[2];
    for (int i = 0; i < count; ++i)
        coefficients[i] = T(table[i]);   // the 32-bit filter keeps them rounded to float
    return qvxcAllpassCascade<T>(coefficients, count);
}

}

template <typename T>
qvxcAllpassCascade<T>::qvxcAllpassCascade(const T* coefficients, int count)
{
    m_sections.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i)
        m_sections.emplace_back(coefficients[i]);
}

template <typename T>
void qvxcAllpassCascade<T>::reset()
{
    for (qvxcAllpassSection<T>& s : m_sections)
        s.reset();
}

template <typename T>
qvxcHalfbandPair<T>::qvxcHalfbandPair(int, bool)
    : m_cascadeA(makeCascade<T>(g_coefficientsA, 2)), m_cascadeB(makeCascade<T>(g_coefficientsB, 2))
{
}

template <typename T>
void qvxcHalfbandPair<T>::reset()
{
    m_cascadeA.reset();
    m_cascadeB.reset();
    m_lastB[0] = m_lastB[1] = 0;
}

template class qvxcAllpassCascade<float>;
template class qvxcAllpassCascade<double>;
template class qvxcHalfbandPair<float>;
template class qvxcHalfbandPair<double>;
