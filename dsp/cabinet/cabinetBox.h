// The cabinet box: the way from the front to the back wall and back, and
// between the side walls, as five reflection lines at 330 m/s; a low-passed
// direct sound, high-passed reflections, and three +6 dB peaks at the box's
// lowest standing waves (half a wavelength across width, height and depth).
#pragma once

#include <cstdint>
#include <memory>

#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcDelayline.h"
#include "dsp/filters/qvxcGenfilter.h"

struct cabinetBoxParams
{
    float height;      // inner height, m
    float width;       // inner width, m
    float depth;       // inner depth, m
    int32_t speakers;  // 1, 2 or 4
};
QVX_RECORD_SIZE(cabinetBoxParams, 16);

inline constexpr float kSpeedOfSound = 330.0f;   // m/s, of every distance in the cabinet

// Samples sound takes over metres at rate, truncated; a damaged record's huge
// distance is held to one second of samples before it becomes an int.
int32_t qvxCabinetSamples(double metres, double rate);

template <typename T, int Q>
class cabinetBox
{
public:
    cabinetBox();
    virtual ~cabinetBox() = default;
    cabinetBox(const cabinetBox&) = delete;
    cabinetBox& operator=(const cabinetBox&) = delete;

    // Prepare time: rebuilds the lines (silent) and the five filters.
    void prepare(float sampleRate, const cabinetBoxParams* params);

    std::unique_ptr<qvxcDelayline<T, Q>> m_lines[5][2];   // reflection lines per channel; null until prepared
    qvxcGenfilter<T, Q> m_directFilter;                   // low pass, first-order form
    qvxcGenfilter<T, Q> m_reflectionFilter;               // high pass, first-order form
    qvxcGenfilter<T, Q> m_cabinetFilters[3];              // peaks for width, height, depth; biquads
};

extern template class cabinetBox<float, 0>;
extern template class cabinetBox<double, 1>;
