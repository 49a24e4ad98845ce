// The state record of the three-channel Jorx preamp circuit, shared by its
// preamp and complete-amplifier modules. A file format. The ids beside the
// words are the preamp's (pre_tolvikJorxIds).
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
#include "dsp/dynamics/qvxcHarmonicConverger.h"

#pragma pack(push, 4)
struct tolvikJorxPreset {
    int32_t headerSwitch;    // written 2006, read by nobody
    qvxcTubeParams tubeV1A;  // input stage of all channels
    qvxcTubeParams tubeV1B;
    qvxcTubeParams tubeV2A;          // Crunch and Ultra only
    qvxcTubeParams tubeV2B;          // Crunch and Ultra only
    qvxcTubeParams tubeV3A;          // Crunch and Ultra only
    qvxcTubeParams tubeV3B;          // after the channel merge
    qvxcTubeParams tubeLtpPositive;  // phase inverter halves
    qvxcTubeParams tubeLtpNegative;
    qvxcTubeParams tubeOutput;  // push-pull pentodes
    qvxcTonestackParams tonestackClean;
    qvxcTonestackParams tonestackCrunch;
    qvxcTonestackParams tonestackUltra;
    float cleanGain;                    // 0..10 (kFirstGain)
    float crunchGain1;                  // 0..10 (kFirstGain)
    float ultraGain1;                   // 0..10 (kFirstGain)
    float crunchGain2;                  // 0..10 (kSecondGain)
    float ultraGain2;                   // 0..10 (kSecondGain)
    float master;                       // 0..10 (kMaster)
    float presence;                     // 0..10 (kAmpPresence)
    float resonance;                    // 0..10 (kAmpResonance)
    qvxcPowerSupplyParams powerSupply;  // the supply, 80 bytes
    float feedbackAmount;               // NFB, 1 = nominal
    float outputAdjust;                 // output level (kOutputLevel, kPowerampOutputLevel), 55 = unity
    qvxcTransformerParams transformer;  // six words
    uint8_t transformerTail[52];        // carried, never written
    int32_t ultraSelected;              // switch: Ultra plays (kSelectUltra)
    int32_t crunchSelected;             // switch: Crunch plays (kSelectCrunch)
    int32_t cleanSelected;              // switch: Clean plays (kSelectClean)
    int32_t ultraFat;                   // switch: Ultra fat (kFatSwitch)
    int32_t crunchFat;                  // switch: Crunch fat (kFatSwitch)
    qvxcHarmonicConvergerParams converger;
    qvxcDiodeGateParams noiseGate;  // +8 threshold (kNoiseGate)
    qvxcSignalIOParams signalIO;    // input and output shaping
    uint8_t reserved[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(tolvikJorxPreset, 2720);
static_assert(offsetof(tolvikJorxPreset, tubeOutput) == 1444);
static_assert(offsetof(tolvikJorxPreset, tonestackClean) == 1624);
static_assert(offsetof(tolvikJorxPreset, tonestackUltra) == 1920);
static_assert(offsetof(tolvikJorxPreset, cleanGain) == 2068);
static_assert(offsetof(tolvikJorxPreset, powerSupply) == 2100);
static_assert(offsetof(tolvikJorxPreset, feedbackAmount) == 2180);
static_assert(offsetof(tolvikJorxPreset, transformer) == 2188);
static_assert(offsetof(tolvikJorxPreset, ultraSelected) == 2264);
static_assert(offsetof(tolvikJorxPreset, converger) == 2284);
static_assert(offsetof(tolvikJorxPreset, noiseGate) == 2300);
static_assert(offsetof(tolvikJorxPreset, signalIO) == 2348);
static_assert(offsetof(tolvikJorxPreset, reserved) == 2592);

void tolvikJorxWriteDefaults(tolvikJorxPreset& s);
