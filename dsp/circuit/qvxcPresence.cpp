#include "dsp/circuit/qvxcPresence.h"

#include <algorithm>
#include <cmath>

#include "base/core/qvxSampleUtil.h"

namespace
{
// Setting 0..10 to 0..1; beyond the travel it holds the end, NaN the bottom.
template <typename T>
T settingPosition(T setting)
{
    const T p = setting / T(10);
    if (!(p >= T(0)))
        return T(0);
    return std::min(p, T(1));
}

template <typename T>
T logTaper(T position, T base)
{
    return std::exp(T(2) * std::log(base) * (T(1) - position));
}

template <typename T>
T parallelOrOne(T x, T y)
{
    return (x > T(0) && y > T(0)) ? T(1) / (T(1) / x + T(1) / y) : T(1);
}

template <typename T>
T ratioToDb(T ratio)
{
    return ratio > T(0) ? T(8.656f) * std::log(ratio) : T(qvxSilenceDb);
}
}

template <typename T, int Q>
void qvxcPresence<T, Q>::update()
{
    // The presence pot shunts resistorA: less of it, less treble fed back.
    const T x = T(1) - settingPosition(presence);
    const T Rp = presencePot * logTaper(x, T(0.15f));
    const T m = parallelOrOne(resistorA, Rp);
    const T f = parallelOrOne(resistorA, presencePot);
    const T gainP = ratioToDb(m / f);
    const T fP = T(1) / (T(6.283185f) * std::max(presenceCap, T(1e-12f)) * std::max(resistorA, T(1e-12f)));
    presenceFilter.setupGainLP(sampleRate, fP, gainP, T(0.5f));

    // The resonance pot loads the network's lower leg: more of it, less bass
    // fed back.
    const T y = settingPosition(resonance);
    const T Rr = resonancePot * logTaper(y, T(0.05f));
    const T F = m + resistorB;
    const T H = parallelOrOne(F, Rr);
    const T fR = T(1) / (T(6.283185f) * std::max(resonanceCap, T(1e-12f)) * std::max(H, T(1e-12f)));
    const T gainR = ratioToDb(F / (F + Rr));
    resonanceFilter.setupGainHP(sampleRate, fR, gainR, T(0.5f));
}

template class qvxcPresence<float, 0>;
template class qvxcPresence<double, 1>;
