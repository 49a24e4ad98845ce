// The microphone in front of the cabinet: one path per speaker, delayed by
// its time of flight and weighted by inverse distance, then the filters of
// the chosen microphone model and a high shelf that darkens the sound as the
// microphone moves from the cone towards the edge. Channel 0 and 1 each have
// their own microphone, 0.22 m apart.
#pragma once

#include <cstdint>
#include <memory>

#include "base/core/qvxRecordIO.h"
#include "dsp/cabinet/cabinetBox.h"
#include "dsp/filters/qvxcDelayline.h"
#include "dsp/filters/qvxcGenfilter.h"

struct mikingParams
{
    float distance;     // from the speaker plane, m
    float coneOffset;   // from the cone centre towards the edge, m
    float angle;        // direction of that offset, rad
    int32_t on;         // 0: no microphone
    int32_t model;      // 0..19, a row of qvxMicrophoneModels
};
QVX_RECORD_SIZE(mikingParams, 20);

// One filter stage of a microphone model (type codes of qvxcGenfilter).
struct qvxMicrophoneStage
{
    int type;
    float frequency;   // Hz
    float q;
    float gainDb;      // used by peaking and shelf types only
};
struct qvxMicrophoneModel
{
    const char* label;
    int stages;
    qvxMicrophoneStage stage[3];
};
extern const qvxMicrophoneModel qvxMicrophoneModels[20];

template <typename T, int Q>
class miking
{
public:
    static constexpr int kMaxPaths = 8;

    miking();
    virtual ~miking() = default;
    miking(const miking&) = delete;
    miking& operator=(const miking&) = delete;

    // Prepare time: rebuilds the path lines (silent), gains and filters.
    void prepare(float sampleRate, const mikingParams* mic, const cabinetBoxParams* cabinet);

    // Time of flight, in whole samples, from a speaker centred at (x, y) on
    // the baffle to the microphone of one side (-1: channel 0, +1: channel 1).
    static int32_t getPathDelay(float x, float y, float z, float angle, float radius, int side, float sampleRate);

    int32_t m_pathCount = 0;                                     // paths in use: speakers in the cabinet, or 0
    std::unique_ptr<qvxcDelayline<T, Q>> m_pathLines[kMaxPaths][2];   // null beyond the path count
    float m_pathGains[kMaxPaths][2] = {};                        // per channel, summing to 1
    bool m_micOff = false;                                       // no microphone: the step is skipped
    int32_t m_filterCount = 0;                                   // microphone filter stages in use
    qvxcGenfilter<T, Q> m_micFilters[4][2];                      // stage x channel, each in its channel-0 state
    qvxcGenfilter<T, Q> m_finalFilter;                           // high shelf, first-order form
};

extern template class miking<float, 0>;
extern template class miking<double, 1>;
