#pragma once
// qvxcZine: a one-period wave table for low-frequency oscillators. It starts as
// a sine; owners refill it scaled and shifted, or write their own shape, and
// read it at their own phase p (0 <= p < N) with linear interpolation that
// wraps from the last entry to the first.
//
// The angle advances by the single-precision value of 2 pi / 256, accumulated
// in the sample type, so the float and double tables differ slightly (entry
// 128 is about -1.5e-6 in float and -8.7e-8 in double, not 0).

#include <cmath>

template <int N, typename T, int Q>
class qvxcZine
{
public:
    qvxcZine() { fill(T(1), T(0)); }
    virtual ~qvxcZine() = default;

    // entry i = sin(angle i) x a + b, formed in double and rounded once.
    virtual void fill(T a, T b)
    {
        const T step = T(0.024543693289160728f);
        T angle = T(0);
        for (int i = 0; i < N; ++i) {
            m_table[i] = T(std::sin(double(angle)) * double(a) + double(b));
            angle = angle + step;
        }
    }

    T m_table[N]; // one period
};
