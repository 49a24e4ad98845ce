// A potentiometer in a tube circuit whose wiper divides the signal between a
// direct path and a path through a capacitor (the member filter). Type 0 is
// a volume pot with a bright capacitor across its upper part: the divided
// signal plus the treble the capacitor lets around it. Type 1 mixes a
// low-passed and a direct part with weights that follow the pot and its load.
// The owner runs the sample step (or writes it out in its own loop).
#pragma once

#include <cstdint>
#include <type_traits>

#include "dsp/filters/qvxcGenfilter.h"

template <typename T, int Q>
class qvxcSignalSplit
{
public:
    qvxcSignalSplit() = default;
    virtual ~qvxcSignalSplit() = default;

    // Prepare step. A logarithmic pot has the taper base 0.1, a linear one
    // none (-1).
    void setup(T sampleRate, T potOhms, T capFarad, T position, T loadOhms, bool logTaper, int type);
    // The float splitter also takes the taper base itself (0 or below: linear).
    void setup(T sampleRate, T potOhms, T capFarad, T position, T loadOhms, float taperBase, int type)
        requires std::is_same_v<T, float>;

    // A 1 MOhm pot without load and a 1 nF capacitor.
    void setupPot(T sampleRate, T position, bool logTaper, int type);

    // New pot position 0..1 (knob value x 0.1); knob speed.
    void setPosition(T position);

    // Sample step of type 0: the divided signal plus the treble around the
    // upper part. Audio thread; stores unflushed (audio threads flush
    // denormals themselves), the owner keeps the NaN rule once per block.
    T filterSample(T x, int channel)
    {
        const T y = m_filter.runFirstOrderCarried(x, channel);
        return y + (x - y) * m_mix;
    }

    qvxcGenfilter<T, Q> m_filter; // the capacitor path
    T m_sampleRate = T(44100);
    T m_potOhms = T(0);           // total pot resistance R
    T m_loadOhms = T(0);          // load RL; 0 or below: no load
    T m_capFarad = T(0);          // capacitance C
    T m_mix = T(0);               // type 0: divider ratio of the sample step
    T m_taperBase = T(-1);        // log taper base; 0 or below: linear pot
    int32_t m_type = 0;           // circuit type 0..5
    T m_mixFiltered = T(0);       // type 1: weight of the low-passed part
    T m_mixDirect = T(0);         // type 1: weight of the direct part
    bool m_atMinimum = false;     // last position at most 0.001
    T m_loadParallel = T(0);      // type 4: lower part in parallel with the load

private:
    void setupWithBase(T sampleRate, T potOhms, T capFarad, T position, T loadOhms, T taperBase, int type);
};

extern template class qvxcSignalSplit<float, 0>;
extern template class qvxcSignalSplit<double, 1>;
