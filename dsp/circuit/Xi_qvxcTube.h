#pragma once
// The tube-stage interface through which modules and the tube-stage tweak
// page drive a stage of either sample type.

#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/circuit/qvxcTubeTypes.h"

template <typename T, int Q>
class Xi_qvxcTube : public qvxcTubeTypes // loadTubeType, reachable through the interface
{
public:
    virtual ~Xi_qvxcTube() = default;

    // Builds the stage from the record. May repair the record's biasShiftTime
    // in place (the caller keeps the repaired value). Engine lock held, audio
    // held off; allocates.
    virtual void prepare(T sampleRate, qvxcTubeParams* params) = 0;

    // Read-outs of the tweak page; valid once the stage has been prepared.
    virtual T getMillerFrequency() = 0;    // Hz, -1 when not known
    virtual T getBypassCutFrequency() = 0; // Hz, -1 when the cathode is unbypassed
    virtual T getBypassGainDb() = 0;       // dB, 0 when the cathode is unbypassed
};
