// The state record of the complete Hexan plus amplifier: per-channel Pre,
// Post, tone, presence and resonance, fourteen tube stages, the supply, the
// transformer and the signal I/O. A file format; no other module reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/core/qvxRecordIO.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTonestackParams.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTubeParams.h"

#pragma pack(push, 4)
// The ids beside the words are amp_tolvikHexanplusIds (amp_tolvikHexanplus.h).
struct tolvikHexanplusPreset {
    qvxcTubeParams tubeV1A;  // input triode, both channels
    qvxcTubeParams tubeV1B;  // lead channel
    float leadPre;           // kPre on the lead channel
    float rhythmPre;         // kPre on the rhythm channel
    qvxcTubeParams tubeV2A;  // lead channel
    qvxcTubeParams tubeV2B;
    qvxcTubeParams tubeV5B;
    qvxcTubeParams tubeV5A;
    qvxcTubeParams tubeRhythmTriode;  // rhythm channel, "Triode"
    qvxcTubeParams tubeV6B;           // rhythm channel
    qvxcTubeParams tubeV3A;           // driver, both channels
    qvxcTubeParams tubeLtpPositive;   // phase inverter
    qvxcTubeParams tubeLtpNegative;
    qvxcTubeParams tubeOutput;  // push-pull pentodes
    qvxcTonestackParams leadTonestack;
    qvxcTonestackParams rhythmTonestack;
    float leadPost;                     // kPost on the lead channel
    float rhythmPost;                   // kPost on the rhythm channel
    float rhythmPresence;               // kAmpPresence on the rhythm channel
    float rhythmResonance;              // kAmpResonance on the rhythm channel
    qvxcPowerSupplyParams powerSupply;  // 80 bytes
    float feedback;                     // NFB amount; negative = inverted
    float outputAdjust;                 // dB, 40 = unity (kOutputLevel, kOutputAdjust)
    qvxcTransformerParams transformer;  // six words
    uint8_t transformerTail[52];        // carried, never written
    int32_t rhythmChannel;              // switch: the rhythm channel plays (kRhythmChannel)
    int32_t bright;                     // switch: rhythm bright (kBright)
    int32_t crunch;                     // switch: rhythm crunch (kCrunch)
    qvxcSignalIOParams signalIO;        // input and output shaping
    float leadPresence;                 // kAmpPresence on the lead channel
    float leadResonance;                // kAmpResonance on the lead channel
    uint8_t reserved[120];
};
#pragma pack(pop)
QVX_RECORD_SIZE(tolvikHexanplusPreset, 3028);
static_assert(offsetof(tolvikHexanplusPreset, leadPre) == 360);
static_assert(offsetof(tolvikHexanplusPreset, tubeV2A) == 368);
static_assert(offsetof(tolvikHexanplusPreset, tubeRhythmTriode) == 1088);
static_assert(offsetof(tolvikHexanplusPreset, tubeOutput) == 1988);
static_assert(offsetof(tolvikHexanplusPreset, leadTonestack) == 2168);
static_assert(offsetof(tolvikHexanplusPreset, rhythmTonestack) == 2316);
static_assert(offsetof(tolvikHexanplusPreset, leadPost) == 2464);
static_assert(offsetof(tolvikHexanplusPreset, powerSupply) == 2480);
static_assert(offsetof(tolvikHexanplusPreset, feedback) == 2560);
static_assert(offsetof(tolvikHexanplusPreset, transformer) == 2568);
static_assert(offsetof(tolvikHexanplusPreset, rhythmChannel) == 2644);
static_assert(offsetof(tolvikHexanplusPreset, signalIO) == 2656);
static_assert(offsetof(tolvikHexanplusPreset, leadPresence) == 2900);
static_assert(offsetof(tolvikHexanplusPreset, reserved) == 2908);

// The amplifier's defaults, written over the record; words it does not name
// keep their value.
void tolvikHexanplusWriteDefaults(tolvikHexanplusPreset& s);
