// Presence and resonance of a power amplifier's negative-feedback loop. Two
// first-order filters stand for the feedback network: the presence stage
// scales what lies above its corner (less treble fed back as presence goes up),
// the resonance stage what lies below its corner (less bass fed back as
// resonance goes up). The owner writes the component values and the two
// settings directly, then calls update().
#pragma once

#include "dsp/filters/qvxcGenfilter.h"

template <typename T, int Q>
class qvxcPresence
{
public:
    qvxcPresence() = default;
    virtual ~qvxcPresence() = default;

    // Recompute both filters from the members; knob speed. Histories stay.
    void update();

    // One sample of channel 0 or 1 through the presence stage and then the
    // resonance stage; audio thread. The steps store unflushed (audio threads
    // flush denormals themselves); owners keep the NaN rule once per block.
    T processSample(T x, int channel)
    {
        const T low = presenceFilter.runFirstOrderCarried(x, channel);
        const T u = low + presenceFilter.m_bandLevel * (x - low);
        const T high = resonanceFilter.runFirstOrderCarried(u, channel);
        return high + resonanceFilter.m_bandLevel * (u - high);
    }

    qvxcGenfilter<T, Q> presenceFilter;  // type 10: low pass with band level
    qvxcGenfilter<T, Q> resonanceFilter; // type 11: high pass with band level
    T sampleRate = T(44100);             // Hz
    T resistorA = T(0);                  // ohm, across the working part of the presence pot
    T resistorB = T(0);                  // ohm, in series with that in the resonance network
    T presencePot = T(0);                // ohm
    T presenceCap = T(0);                // farad
    T resonancePot = T(0);               // ohm
    T resonanceCap = T(0);               // farad
    T presence = T(0);                   // setting 0..10
    T resonance = T(0);                  // setting 0..10
};

extern template class qvxcPresence<float, 0>;
extern template class qvxcPresence<double, 1>;
