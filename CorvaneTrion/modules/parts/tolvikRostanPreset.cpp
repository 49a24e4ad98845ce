/*
 * Fills a state record with the starting sound of an amplifier with a normal and a gain channel:
 * normal channel on, boost off, reverb at zero mix. Each part is first given a base by its loader
 * or tube helper, and the words that differ are written afterwards.
 */
#include "CorvaneTrion/modules/parts/tolvikRostanPreset.h"

#include <cstring>

#include "CorvaneTrion/modules/parts/tolvikTubeDefaults.h"

void tolvikRostanWriteDefaults(tolvikRostanPreset& s)
{
    qvxcSignalIO<float, 0>::loadDefaults(&s.signalIO);
    s.signalIO.nominalInputLevel = 0.17f;
    s.outputAdjust = 0.0f;
    s.normalVolume = 5.0f;
    s.clean = QVX_SWITCH_ON;
    s.boost = 0;
    s.preGain = 5.0f;
    s.postGain = 5.0f;

    constexpr int ecc83Sov = 16;
    tolvikTriode(s.stageV1A, ecc83Sov, 4.0f, 260.0f, 1.5f, 22.0f, 150.0f, 68.0f);
    tolvikTriode(s.stageV1B, ecc83Sov, -1.0f, 275.0f, 1.5f, 22.0f, 150.0f, 190.0f);
    tolvikTriode(s.stageV2A, ecc83Sov, 150.0f, 260.0f, 1.5f, 0.47f, 150.0f, 0.0f);
    tolvikTriode(s.stageV2B, ecc83Sov, -1.0f, 275.0f, 1.0f, 22.0f, 100.0f, 0.0f);
    tolvikTriode(s.stageV3A, ecc83Sov, -1.0f, 275.0f, 1.5f, 22.0f, 100.0f, 0.0f).cathodeUnbypassed = QVX_SWITCH_ON;
    tolvikTriode(s.driverStageV3B, ecc83Sov, 30.0f, 275.0f, 1.5f, -1.0f, 68.0f, 0.0f).cathodeUnbypassed = QVX_SWITCH_ON;
    // The helper's returned reference served for one word above; this second one goes through the
    // record, again after the helper has filled it.
    s.driverStageV3B.normalizeGain = QVX_SWITCH_ON;

    s.tonestack.bass = 7.0f;
    s.tonestack.mid = 5.0f;
    s.tonestack.treble = 7.0f;
    s.tonestack.modelId = 12;

    constexpr int el84 = 8;
    // The supply factor is set on the record the helper returns, so it lands after the helper's
    // own values.
    tolvikPushPull(s.outputStage, el84, 332.0f, 0.99f, 0.0f, 0.01f, 1.0f).saggedSupplyFactor = 0.75f;

    qvxcPowerSupply<float, 0>::loadTemplate(4, &s.powerSupply);
    s.powerSupply.filterTapCapacitorUf = 5.0f;
    qvxcTransformer<float, 0>::loadDefaults(5, &s.outputTransformer);

    // Filled as a fresh impulse record, then renamed: the whole name field
    // is zeros behind the name.
    std::memset(s.springReverb.impulseFile, 0, sizeof s.springReverb.impulseFile);
    // Has to follow the clearing: in the other order the name would be wiped and the field left
    // empty.
    std::strcpy(s.springReverb.impulseFile, "Amps/Rostan spring.ewav");
    s.springReverb.relativePath = QVX_SWITCH_ON;
    s.springReverb.halfRate = QVX_SWITCH_ON;
    s.springReverb.mix = 0.0f;
    std::memset(s.springReverb.reserved, 0, 4);

    s.feedbackCoefficient = 1.0f;
}
