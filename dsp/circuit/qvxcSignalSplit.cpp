#include "dsp/circuit/qvxcSignalSplit.h"

#include "dsp/filters/qvxParallel.h"

#include <algorithm>
#include <cmath>

namespace
{
// a / b, 0 where the division has no value; keeps odd pot and load
// combinations from handing the owner an infinite weight.
template <typename T>
T ratioOrZero(T a, T b)
{
    const T r = a / b;
    return std::isfinite(r) ? r : T(0);
}

template <typename T>
T clamp01(T v)
{
    if (!(v > T(0)))
        return T(0);
    return v > T(1) ? T(1) : v;
}
}

template <typename T, int Q>
void qvxcSignalSplit<T, Q>::setup(T sampleRate, T potOhms, T capFarad, T position, T loadOhms, bool logTaper,
                                  int type)
{
    setupWithBase(sampleRate, potOhms, capFarad, position, loadOhms, logTaper ? T(0.1) : T(-1), type);
}

template <typename T, int Q>
void qvxcSignalSplit<T, Q>::setup(T sampleRate, T potOhms, T capFarad, T position, T loadOhms, float taperBase,
                                  int type)
    requires std::is_same_v<T, float>
{
    setupWithBase(sampleRate, potOhms, capFarad, position, loadOhms, taperBase, type);
}

template <typename T, int Q>
void qvxcSignalSplit<T, Q>::setupPot(T sampleRate, T position, bool logTaper, int type)
{
    setup(sampleRate, T(1000000), T(1e-9f), position, T(-1), logTaper, type);
}

template <typename T, int Q>
void qvxcSignalSplit<T, Q>::setupWithBase(T sampleRate, T potOhms, T capFarad, T position, T loadOhms,
                                          T taperBase, int type)
{
    m_type = type;
    m_sampleRate = sampleRate;
    m_potOhms = potOhms;
    m_loadOhms = loadOhms;
    m_capFarad = capFarad;
    m_mix = position;
    m_taperBase = taperBase;
    switch (type)
    {
    case 0:
    case 3:
    case 4:
        m_filter.setupHP(sampleRate, T(1000), T(0.5f));
        break;
    case 1:
    case 5:
        m_filter.setupLP(sampleRate, T(1000), T(0.5f));
        break;
    default:
        break;
    }
    setPosition(position);
}

template <typename T, int Q>
void qvxcSignalSplit<T, Q>::setPosition(T position)
{
    m_atMinimum = position <= T(0.001f);

    // Both tapers hold the position within the pot's travel: past its ends a
    // linear pot would hand type 1 weights with no meaning.
    T p;
    if (m_taperBase <= T(0))
        p = clamp01(position);
    else
        p = std::exp(T(2) * std::log(m_taperBase) * (T(1) - T(static_cast<float>(clamp01(position)))));

    const T R = m_potOhms;
    const T RL = m_loadOhms;
    const T S = p * R; // wiper to ground
    const T U = R - S; // input to wiper
    const T twoPi = T(6.283f);
    switch (m_type)
    {
    case 0:
    {
        const T Uload = RL > T(0) ? qvxParallel(U, RL) : U;
        const T r = qvxParallel(S, Uload);
        const T f = T(1) / (std::max(r, T(1)) * twoPi * m_capFarad);
        m_filter.setFrequency(f);
        // A corner beyond 0.9 x half the rate can't be designed; lower the
        // capacitor path's gain in proportion instead.
        if (f > T(0.45f) * m_sampleRate)
            m_filter.setGain(T(0.9f) / (f / (T(0.5f) * m_sampleRate)));
        else
            m_filter.setGain(T(1));
        m_mix = clamp01(ratioOrZero(S, S + Uload));
        break;
    }
    case 1:
    {
        const T r = qvxParallel(U + RL, S);
        m_filter.setFrequency(T(1) / (r * twoPi * m_capFarad));
        m_mixFiltered = ratioOrZero(S, R + RL);
        m_mixDirect = ratioOrZero(U, U + RL);
        break;
    }
    case 4:
        m_loadParallel = qvxParallel(S, RL);
        break;
    case 5:
        m_filter.setFrequency(T(1) / (twoPi * R * m_capFarad));
        m_mixDirect = T(1) - p;
        break;
    default: // 2, 3: nothing further
        break;
    }
}

template class qvxcSignalSplit<float, 0>;
template class qvxcSignalSplit<double, 1>;
