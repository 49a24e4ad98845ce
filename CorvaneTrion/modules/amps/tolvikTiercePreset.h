// The state record of the complete Tierce amplifier: nine tube stages, a
// tone stack and gain controls per channel (Clean, Crunch, Ultra), the
// channel words, the supply, the transformer, the diode gate and the signal
// I/O. A file format; no other module reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/core/qvxRecordIO.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTonestackParams.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/dynamics/qvxcDiodeGate.h"

#pragma pack(push, 4)
// The ids beside the words are amp_tolvikTierceIds (amp_tolvikTierce.h).
struct tolvikTiercePreset {
    int32_t reservedWord;     // 2006, written and carried, never read
    qvxcTubeParams stageV1A;  // second stage of every channel
    qvxcTubeParams stageV1B;  // the first stage
    qvxcTubeParams stageV2A;
    qvxcTubeParams stageV2B;
    qvxcTubeParams stageV3A;
    qvxcTubeParams stageV3B;
    qvxcTubeParams stageLtpPositive;
    qvxcTubeParams stageLtpNegative;
    qvxcTubeParams stageOutput;
    qvxcTonestackParams cleanTonestack;
    qvxcTonestackParams crunchTonestack;
    qvxcTonestackParams ultraTonestack;
    float cleanVolume;  // 0..10
    float crunchGain;
    float ultraGain;
    float ultraVolume;
    float crunchVolume;
    float master;     // kMaster
    float reservedA;  // 5, written and carried, never read
    float reservedB;
    qvxcPowerSupplyParams powerSupply;  // 80 bytes
    float feedback;                     // NFB amount; negative = inverted
    float outputLevel;                  // dB, 32 = unity (kOutputLevel, kOutputAdjust)
    qvxcTransformerParams transformer;  // six words
    uint8_t transformerTail[52];        // carried, never written
    int32_t ultraChannel;               // switch words: kUltra
    int32_t crunchChannel;              // kCrunch
    int32_t cleanChannel;               // kClean
    qvxcDiodeGateParams diodeGate;
    qvxcSignalIOParams signalIO;
    uint8_t reserved[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(tolvikTiercePreset, 2696);
static_assert(offsetof(tolvikTiercePreset, stageV1A) == 4);
static_assert(offsetof(tolvikTiercePreset, stageOutput) == 1444);
static_assert(offsetof(tolvikTiercePreset, cleanTonestack) == 1624);
static_assert(offsetof(tolvikTiercePreset, ultraTonestack) == 1920);
static_assert(offsetof(tolvikTiercePreset, cleanVolume) == 2068);
static_assert(offsetof(tolvikTiercePreset, master) == 2088);
static_assert(offsetof(tolvikTiercePreset, powerSupply) == 2100);
static_assert(offsetof(tolvikTiercePreset, feedback) == 2180);
static_assert(offsetof(tolvikTiercePreset, transformer) == 2188);
static_assert(offsetof(tolvikTiercePreset, ultraChannel) == 2264);
static_assert(offsetof(tolvikTiercePreset, diodeGate) == 2276);
static_assert(offsetof(tolvikTiercePreset, signalIO) == 2324);
static_assert(offsetof(tolvikTiercePreset, reserved) == 2568);

// The amplifier's defaults, written over the record; words it does not name
// keep their value.
void tolvikTierceWriteDefaults(tolvikTiercePreset& s);
