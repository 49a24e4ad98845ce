// A filter record as the pedals' and effects' defaults write it: the band's
// frequency, gain, Q and type, with the section gain at 0 dB, so every
// default reads back the same whatever module wrote it.
#pragma once

#include <cstdint>

#include "dsp/filters/qvxcGenfilter.h"

inline void stompSetFilterRecord(qvxcGenfilterSettings& s, float hz, float bandDb, float q, int32_t type)
{
    s.frequency = hz;
    s.bandGainDb = bandDb;
    s.q = q;
    s.gainDb = 0.0f;
    s.type = type;
}
