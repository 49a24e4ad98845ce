// The eight-band equaliser's record: stored by eq8, and held behind two
// header words by the cabinet models' speaker-model files, whose reader
// shares this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct eq8Preset {
    int32_t bandOn[8];              // 2006 on
    int32_t secondOrder[8];         // 2006 second-order section, else first order
    qvxcGenfilterSettings band[8];  // type codes as the filter takes them
    uint8_t reserved[24];
};
#pragma pack(pop)
QVX_RECORD_SIZE(eq8Preset, 376);
static_assert(offsetof(eq8Preset, band) == 64 && offsetof(eq8Preset, reserved) == 352);

// Every band off, second order, a flat peak at 1000 Hz; the bands' trailing
// words and the reserved bytes keep what they hold.
inline void eq8WriteDefaults(eq8Preset& s)
{
    for (int k = 0; k < 8; ++k) {
        s.bandOn[k] = 0;
        s.secondOrder[k] = QVX_SWITCH_ON;
        s.band[k].frequency = 1000.0f;
        s.band[k].bandGainDb = 0.0f;
        s.band[k].q = 0.7f;
        s.band[k].gainDb = 0.0f;
        s.band[k].type = 1;
    }
}
