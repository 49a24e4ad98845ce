// A filter's stored record as the modules' defaults write it: frequency, band
// gain, Q, gain and type; the words after them keep what they hold.
#pragma once

#include <cstdint>

#include "dsp/filters/qvxcGenfilter.h"

inline void writeGenfilterRecord(qvxcGenfilterSettings& s, float hz, float bandDb, float q, float gainDb, int32_t type)
{
    s.frequency = hz;
    s.bandGainDb = bandDb;
    s.q = q;
    s.gainDb = gainDb;
    s.type = type;
}
