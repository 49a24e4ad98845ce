// The state record of the Fernhold amplifier, shared by its preamp, power-amp
// and complete-amplifier modules: each reads the words of its own part of the
// circuit and carries the others through save and load. A file format. The
// ids beside the words are the preamp's (pre_tolvikFernholdIds).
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
#include "dsp/dynamics/qvxcDiodeGate.h"

#pragma pack(push, 4)
struct tolvikFernholdPreset {
    qvxcTubeParams tubeStage[8];  // V1A, V1B no cap, V1B cap, V2A, V2B, V3A, V3B, output
    int32_t cleanChannel;         // switch: clean channel plays (kCleanChannel)
    qvxcTonestackParams cleanTonestack;
    int32_t bright;   // switch: clean bright (kBright)
    float cleanGain;  // 0..10 (kGain on the clean channel)
    qvxcTonestackParams leadTonestack;
    float leadGain;                     // 0..10 (kGain on the lead channel)
    float leadVolume;                   // 0..10 (kLeadVolume)
    int32_t gainBoost;                  // switch (kGainBoost)
    int32_t volumeBoost;                // switch (kVolumeBoost)
    float presence;                     // the power modules'
    float resonance;                    // the power modules'
    qvxcPowerSupplyParams powerSupply;  // the supply, 80 bytes
    float feedback;                     // NFB coefficient; negative = inverted
    float masterVolume;                 // the power modules'
    float outputLevel;                  // output level dB (kOutputLevel, kPowerampOutputLevel)
    qvxcTransformerParams transformer;  // six words
    uint8_t transformerTail[52];        // carried, never written
    qvxcDiodeGateParams diodeGate;      // lead channel's gate
    qvxcSignalIOParams signalIO;        // input and output shaping
    qvxcFFTConvolverParams reverb;      // built-in spring reverb; its mix is kReverbAmount / 10
    uint8_t reserved[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(tolvikFernholdPreset, 2696);
static_assert(offsetof(tolvikFernholdPreset, cleanChannel) == 1440);
static_assert(offsetof(tolvikFernholdPreset, cleanTonestack) == 1444);
static_assert(offsetof(tolvikFernholdPreset, bright) == 1592);
static_assert(offsetof(tolvikFernholdPreset, leadTonestack) == 1600);
static_assert(offsetof(tolvikFernholdPreset, gainBoost) == 1756);
static_assert(offsetof(tolvikFernholdPreset, powerSupply) == 1772);
static_assert(offsetof(tolvikFernholdPreset, feedback) == 1852);
static_assert(offsetof(tolvikFernholdPreset, transformer) == 1864);
static_assert(offsetof(tolvikFernholdPreset, diodeGate) == 1940);
static_assert(offsetof(tolvikFernholdPreset, signalIO) == 1988);
static_assert(offsetof(tolvikFernholdPreset, reverb) == 2232);
static_assert(offsetof(tolvikFernholdPreset, reserved) == 2568);

void tolvikFernholdWriteDefaults(tolvikFernholdPreset& s);
