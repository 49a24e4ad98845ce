// The state record of the Rostan amplifier, shared by its preamp, power-amp
// and complete-amplifier modules: each reads the words of its own part of the
// circuit and carries the others through save and load. A file format. The
// ids beside the words are the preamp's (pre_tolvikRostanIds).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/core/qvxRecordIO.h"
#include "dsp/convolver/qvxcFFTConvolverParams.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTonestackParams.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTubeParams.h"

#pragma pack(push, 4)
struct tolvikRostanPreset {
    int32_t clean;                            // switch: Normal channel; off = gain channel (kClean)
    float normalVolume;                       // Normal channel volume 0..10 (kNormalVolume)
    float preGain;                            // gain channel pre gain 0..10 (kPreGain)
    float postGain;                           // gain channel post gain 0..10 (kPostGain)
    qvxcTubeParams stageV1A;                  // "Input stage V1A"
    qvxcTubeParams stageV1B;                  // "Stage V1B", recovery after the reverb mix
    int32_t boost;                            // switch: tone-stack boost (kBoost)
    qvxcTubeParams stageV2A;                  // "Stage V2A"
    qvxcTubeParams stageV2B;                  // "Stage V2B"
    qvxcTubeParams stageV3A;                  // "Stage V3A"
    qvxcTubeParams driverStageV3B;            // power section's driver
    qvxcTubeParams outputStage;               // power section's push-pull pentodes
    qvxcTonestackParams tonestack;            // bass, mid, treble (kAmpBass .. kAmpTreble)
    qvxcPowerSupplyParams powerSupply;        // the supply, 80 bytes
    float feedbackCoefficient;                // power section's NFB; negative = inverted
    float outputAdjust;                       // output level (kPowerampOutputLevel), 44 = unity
    qvxcTransformerParams outputTransformer;  // six words
    uint8_t outputTransformerTail[52];        // carried, never written
    qvxcFFTConvolverParams springReverb;      // built-in spring reverb; its mix is kReverbAmount / 10
    qvxcSignalIOParams signalIO;              // input and output shaping
    uint8_t reserved[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(tolvikRostanPreset, 2300);
static_assert(offsetof(tolvikRostanPreset, stageV1A) == 16);
static_assert(offsetof(tolvikRostanPreset, boost) == 376);
static_assert(offsetof(tolvikRostanPreset, outputStage) == 1100);
static_assert(offsetof(tolvikRostanPreset, tonestack) == 1280);
static_assert(offsetof(tolvikRostanPreset, powerSupply) == 1428);
static_assert(offsetof(tolvikRostanPreset, feedbackCoefficient) == 1508);
static_assert(offsetof(tolvikRostanPreset, outputTransformer) == 1516);
static_assert(offsetof(tolvikRostanPreset, springReverb) == 1592);
static_assert(offsetof(tolvikRostanPreset, signalIO) == 1928);
static_assert(offsetof(tolvikRostanPreset, reserved) == 2172);

// The preamp's (and complete amplifier's) defaults, written over the record;
// words it does not name keep their value.
void tolvikRostanWriteDefaults(tolvikRostanPreset& s);
