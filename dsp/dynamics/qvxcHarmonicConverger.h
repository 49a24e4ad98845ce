#pragma once
// qvxcHarmonicConverger: a low pass, three high passes, a gain and a
// transformer of its own, set up from a four-word record that its owners keep
// in their state records. The owners
// only prepare it; no signal runs through it, so it has no per-sample step.
// Its record and defaults must keep their layout and values, since they travel
// in stored programs.
//
// prepare: engine lock held, processing held off.

#include "base/core/qvxRecordIO.h"
#include "base/core/qvxSampleUtil.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/filters/qvxcGenfilter.h"

// Stored inside the owners' state records, directly before the diode gate's record (16 bytes, LE).
struct qvxcHarmonicConvergerParams
{
    float lowPassHz; // corner of the low pass
    float lowPassQ;  // q of the low pass
    float gainDb;    // gain, dB
    float factor;    // spread factor; used with a floor of 0.1
};
QVX_RECORD_SIZE(qvxcHarmonicConvergerParams, 16);

template <typename T, int Q>
class qvxcHarmonicConverger
{
public:
    qvxcHarmonicConverger() = default;
    virtual ~qvxcHarmonicConverger() = default;

    static void loadDefaults(qvxcHarmonicConvergerParams* params);
    void prepare(T sampleRate, const qvxcHarmonicConvergerParams* params);

    qvxcGenfilter<T, Q> m_lowPass;   // at lowPassHz with q lowPassQ
    qvxcGenfilter<T, Q> m_highPassA; // 400 Hz, q 0.5
    qvxcGenfilter<T, Q> m_highPassB; // 400 Hz, q 0.5
    qvxcGenfilter<T, Q> m_highPassC; // 100 Hz, q 0.5
    T m_gain = T(1);                 // level(gainDb)
    T m_scale = T(15);               // 15 x max(factor, 0.1)
    T m_inverseScale = T(1) / T(15); // 1 / m_scale
    qvxcTransformer<T, Q> m_transformer; // always matching 3 (level 9000), nothing else set
};

extern template class qvxcHarmonicConverger<float, 0>;
extern template class qvxcHarmonicConverger<double, 1>;
