// The state record of the Hexan amplifier, shared by its preamp, power-amp
// and complete-amplifier modules: each reads the words of its own part of the
// circuit and carries the others through save and load. A file format. The
// ids beside the words are the preamp's (pre_tolvikHexanIds).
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
struct tolvikHexanPreset {
    int32_t lowInput;      // switch: low-sensitivity input, signal halved (kLowInput)
    qvxcTubeParams tube1;  // input triode
    qvxcTubeParams tube2;  // lead-channel triode
    qvxcTubeParams tube3;  // rhythm-channel triode
    float leadGain;        // lead gain 0..10 (kLeadGain)
    float rhythmGain;      // rhythm gain 0..10 (kRhythmGain)
    qvxcTubeParams tube4;  // the four triodes before the tone stack
    qvxcTubeParams tube5;
    qvxcTubeParams tube6;
    qvxcTubeParams tube7;
    qvxcTubeParams tube8;               // triode after the tone stack
    qvxcTubeParams tube9;               // phase inverter, positive input
    qvxcTubeParams tube10;              // phase inverter, negative input
    qvxcTubeParams tube11;              // push-pull output stage
    qvxcTonestackParams tonestack;      // +20 switch word, +24 the playing channel's post knob
    float leadPost;                     // lead post gain 0..10 (kLeadPost)
    float rhythmPost;                   // rhythm post gain 0..10 (kRhythmPost)
    float presence;                     // the power modules'
    float resonance;                    // the power modules'
    qvxcPowerSupplyParams powerSupply;  // the supply, 80 bytes
    float feedback;                     // NFB amount; negative = inverted
    float outputLevel;                  // output level dB (kOutputLevel, kPowerampOutputLevel)
    qvxcTransformerParams transformer;  // six words
    uint8_t transformerTail[52];        // carried, never written
    int32_t rhythmChannel;              // switch: rhythm channel plays (kRhythmChannel)
    int32_t bright;                     // switch: rhythm bright (kBright)
    int32_t crunch;                     // switch: rhythm crunch (kCrunch)
    qvxcSignalIOParams signalIO;        // input and output shaping
    uint8_t reserved[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(tolvikHexanPreset, 2704);
static_assert(offsetof(tolvikHexanPreset, leadGain) == 544);
static_assert(offsetof(tolvikHexanPreset, tube4) == 552);
static_assert(offsetof(tolvikHexanPreset, tube8) == 1272);
static_assert(offsetof(tolvikHexanPreset, tube9) == 1452);
static_assert(offsetof(tolvikHexanPreset, tube11) == 1812);
static_assert(offsetof(tolvikHexanPreset, tonestack) == 1992);
static_assert(offsetof(tolvikHexanPreset, leadPost) == 2140);
static_assert(offsetof(tolvikHexanPreset, powerSupply) == 2156);
static_assert(offsetof(tolvikHexanPreset, feedback) == 2236);
static_assert(offsetof(tolvikHexanPreset, transformer) == 2244);
static_assert(offsetof(tolvikHexanPreset, rhythmChannel) == 2320);
static_assert(offsetof(tolvikHexanPreset, signalIO) == 2332);
static_assert(offsetof(tolvikHexanPreset, reserved) == 2576);

// Where the tone-stack record keeps the Hexan's two extra words.
constexpr size_t HEXAN_TONESTACK_SWITCH = 20;  // int32, 2006
constexpr size_t HEXAN_TONESTACK_POST = 24;    // float, the playing channel's post knob

void tolvikHexanWriteDefaults(tolvikHexanPreset& s);
