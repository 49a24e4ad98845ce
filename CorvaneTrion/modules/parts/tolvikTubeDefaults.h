// How the amplifier records write a tube stage's defaults: the tube type's
// own values, then the words the amplifier's circuit sets, by name.
#pragma once

#include <cstddef>

#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/circuit/qvxcTubeTypes.h"

static_assert(offsetof(qvxcTubeParams, couplingHz) == 24 && offsetof(qvxcTubeParams, saggedSupplyFactor) == 36 &&
                  offsetof(qvxcTubeParams, supplyVolt) == 40 && offsetof(qvxcTubeParams, biasClass) == 56 &&
                  offsetof(qvxcTubeParams, configuration) == 60 && offsetof(qvxcTubeParams, dynamicBiasAmount) == 72 &&
                  offsetof(qvxcTubeParams, clipSoftness) == 84 && offsetof(qvxcTubeParams, cathodeResistor) == 88 &&
                  offsetof(qvxcTubeParams, cathodeCapacitor) == 92 && offsetof(qvxcTubeParams, plateLoad) == 96 &&
                  offsetof(qvxcTubeParams, gridResistor) == 112 && offsetof(qvxcTubeParams, attenuationDb) == 116 &&
                  offsetof(qvxcTubeParams, cathodeUnbypassed) == 124 &&
                  offsetof(qvxcTubeParams, extraHeadroom) == 128 && offsetof(qvxcTubeParams, normalizeGain) == 144,
              "the amplifier tables name these words by offset");

// A triode stage's usual words: coupling (Hz), supply (V), Rk (kOhm),
// Ck (uF), Rp (kOhm), Rg (kOhm). A negative coupling or Ck keeps the tube
// type's value.
inline qvxcTubeParams& tolvikTriode(qvxcTubeParams& p, int type, float couplingHz, float supplyVolt, float rk, float ck,
                                    float rp, float rg)
{
    qvxcTubeTypes::loadTubeType(type, &p);
    if (couplingHz >= 0.0f)
        p.couplingHz = couplingHz;
    p.supplyVolt = supplyVolt;
    p.cathodeResistor = rk;
    if (ck >= 0.0f)
        p.cathodeCapacitor = ck;
    p.plateLoad = rp;
    p.gridResistor = rg;
    return p;
}

// A push-pull pentode output stage: supply (V), class setting, Rk (< 0 keeps
// the tube type's), Ck, and the transformer impedance (kOhm) as plate load.
inline qvxcTubeParams& tolvikPushPull(qvxcTubeParams& p, int type, float supplyVolt, float biasClass, float rk,
                                      float ck, float impedance)
{
    qvxcTubeTypes::loadTubeType(type, &p);
    p.supplyVolt = supplyVolt;
    p.biasClass = biasClass;
    p.configuration = 2;
    if (rk >= 0.0f)
        p.cathodeResistor = rk;
    p.cathodeCapacitor = ck;
    p.plateLoad = impedance;
    return p;
}
