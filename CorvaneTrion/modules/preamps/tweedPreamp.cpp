/*
 * Loads tube type 4 first, so that the values written after it stand over the type's own; four of
 * them come from the caller.
 */
#include "CorvaneTrion/modules/preamps/tweedPreamp.h"

#include "dsp/circuit/qvxcTubeTypes.h"

void tweedWriteStage(qvxcTubeParams& p, float rk, float ck, float rg, float attenuation)
{
    qvxcTubeTypes::loadTubeType(4, &p);
    p.character = 5;
    p.saggedSupplyFactor = 0.75f;
    p.supplyVolt = 375.0f;
    p.clipLimit = 1.0f;
    p.clipSoftness = 1.0f;
    p.cathodeResistor = rk;
    p.cathodeCapacitor = ck;
    p.plateLoad = 100.0f;
    p.gridResistor = rg;
    p.attenuationDb = attenuation;
}
