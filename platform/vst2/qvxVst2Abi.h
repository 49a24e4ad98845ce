// The VST 2 binary interface as the plug-in, the rack's VST host and the RTAS
// shell meet it: the plug-in structure, the two call signatures, the event
// and time records, the editor rectangle, the flags and the request numbers
// this system sends or answers. Declared here from the interface's binary
// layout (x86_64, natural alignment); every size and offset is pinned below,
// since a host compiled elsewhere reads these bytes blind.
#pragma once

#include <cstddef>
#include <cstdint>

struct AEffect;

// Both directions share one shape: (effect, request, index, value, pointer,
// float) -> pointer-sized answer.
using qvxVst2Dispatcher = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                       void* ptr, float opt);
using qvxVst2HostCallback = qvxVst2Dispatcher;
using qvxVst2ProcessFloat = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t frames);
using qvxVst2ProcessDouble = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t frames);
using qvxVst2SetParameter = void (*)(AEffect* effect, int32_t index, float value);
using qvxVst2GetParameter = float (*)(AEffect* effect, int32_t index);
// The library's entry: a new effect for the host callback, or null.
using qvxVst2MainEntry = AEffect* (*)(qvxVst2HostCallback host);

// A four-character code read as a big-endian 32-bit value ('VstP', 'CvTr' ...).
constexpr int32_t qvxVst2FourCC(const char (&c)[5])
{
    return int32_t((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
                   (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3])));
}

constexpr int32_t kVstMagic = qvxVst2FourCC("VstP");
static_assert(kVstMagic == 0x56737450);

// The interface version a 2.4 plug-in and host report.
constexpr int32_t kVstVersion = 2400;

struct AEffect {
    int32_t magic;                            // kVstMagic
    qvxVst2Dispatcher dispatcher;             // host -> effect requests
    void* processDeprecated;                  // accumulating process of old hosts; unused
    qvxVst2SetParameter setParameter;         // normalised 0..1
    qvxVst2GetParameter getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;                            // effFlags*
    intptr_t resvd1;                          // the host's; the effect sets it to 0
    intptr_t resvd2;
    int32_t initialDelay;                     // latency in samples
    int32_t realQualities;                    // unused
    int32_t offQualities;                     // unused
    float ioRatio;                            // unused
    void* object;                             // the effect's own object
    void* user;                               // the host's
    int32_t uniqueID;
    int32_t version;                          // the effect's own version
    qvxVst2ProcessFloat processReplacing;
    qvxVst2ProcessDouble processDoubleReplacing;
    char future[56];
};
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);

// Effect flags.
constexpr int32_t effFlagsHasEditor = 1;
constexpr int32_t effFlagsCanMono = 8;
constexpr int32_t effFlagsCanReplacing = 16;
constexpr int32_t effFlagsProgramChunks = 32;
constexpr int32_t effFlagsCanDoubleReplacing = 4096;

// Host -> effect requests.
enum qvxVst2EffectOpcode : int32_t {
    effOpen = 0,
    effClose = 1,                  // the effect deletes itself
    effSetProgram = 2,             // value: program
    effGetProgram = 3,
    effSetProgramName = 4,         // ptr: text
    effGetProgramName = 5,         // ptr: buffer of 24 characters and the end
    effGetParamLabel = 6,          // index, ptr: buffer of 8 and the end
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,         // opt: rate
    effSetBlockSize = 11,          // value: frames
    effMainsChanged = 12,          // value: 0 suspend, 1 resume
    effEditGetRect = 13,           // ptr: ERect** to fill
    effEditOpen = 14,              // ptr: parent window
    effEditClose = 15,
    effEditIdle = 19,              // the host's GUI thread, now and then while the editor is open
    effGetChunk = 23,              // index: 1 program, 0 bank; ptr: void** to fill; answer: size
    effSetChunk = 24,              // index as above; value: size; ptr: data
    effProcessEvents = 25,         // ptr: VstEvents*
    effCanBeAutomated = 26,        // index
    effGetProgramNameIndexed = 29, // index: program, value: category, ptr: buffer of 24 and the end
    effGetEffectName = 45,         // ptr: buffer of 32 and the end
    effGetVendorString = 47,       // ptr: buffer of 64 and the end
    effGetProductString = 48,      // ptr: buffer of 64 and the end
    effGetVendorVersion = 49,
    effVendorSpecific = 50,        // index, value, ptr, opt: the effect's own
    effCanDo = 51,                 // ptr: text; answer 1 yes, -1 no, 0 don't know
    effGetVstVersion = 58,
    effSetProcessPrecision = 77,   // value: 0 float, 1 double
};

// Effect -> host requests.
enum qvxVst2HostOpcode : int32_t {
    audioMasterAutomate = 0,       // index, opt: normalised value
    audioMasterVersion = 1,        // answer: the host's interface version; 0 none
    audioMasterIdle = 3,
    audioMasterWantMidi = 6,       // value: 1
    audioMasterGetTime = 7,        // value: mask of wanted fields; answer: VstTimeInfo*
    audioMasterTempoAt = 10,
    audioMasterIOChanged = 13,     // inputs, outputs or initialDelay changed
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,    // index: width, value: height
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,   // ptr: buffer of 64 and the end
    audioMasterGetProductString = 33,  // ptr: buffer of 64 and the end
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,         // ptr: text; answer 1 yes, 0 no
    audioMasterUpdateDisplay = 42, // parameters and program names changed as a whole: read them again
    audioMasterBeginEdit = 43,     // index
    audioMasterEndEdit = 44,       // index
};

// Buffer lengths of the texts, the end not counted.
constexpr int32_t kVstMaxParamStrLen = 8;
constexpr int32_t kVstMaxProgNameLen = 24;
constexpr int32_t kVstMaxEffectNameLen = 32;
constexpr int32_t kVstMaxVendorStrLen = 64;
constexpr int32_t kVstMaxProductStrLen = 64;

// Events.
constexpr int32_t kVstMidiType = 1;
constexpr int32_t kVstMidiEventIsRealtime = 1;

// VstTimeInfo flags.
constexpr int32_t kVstTransportPlaying = 1 << 1;
constexpr int32_t kVstNanosValid = 1 << 8;
constexpr int32_t kVstPpqPosValid = 1 << 9;
constexpr int32_t kVstTempoValid = 1 << 10;
constexpr int32_t kVstTimeSigValid = 1 << 13;

struct VstEvent {
    int32_t type;
    int32_t byteSize;       // of the record after type and byteSize
    int32_t deltaFrames;    // offset in the block
    int32_t flags;
    char data[16];
};
static_assert(sizeof(VstEvent) == 32);

struct VstMidiEvent {
    int32_t type;           // kVstMidiType
    int32_t byteSize;       // 24 by the interface; many hosts send 32
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    uint8_t midiData[4];    // status, data 1, data 2, 0
    int8_t detune;
    uint8_t noteOffVelocity;
    uint8_t reserved1;
    uint8_t reserved2;
};
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, byteSize) == 4);
static_assert(offsetof(VstMidiEvent, midiData) == 24);

// A list of events; the host allocates it with as many pointers as count.
// The two entries declared are the interface's; a longer list is read
// through qvxVst2EventPointers, never by indexing events past them.
struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[2];
};
static_assert(offsetof(VstEvents, numEvents) == 0);
static_assert(offsetof(VstEvents, events) == 16);

// The list's numEvents pointers, where the host put them: at the events
// field's offset in the host's (longer) allocation.
inline VstEvent* const* qvxVst2EventPointers(const VstEvents* list)
{
    return reinterpret_cast<VstEvent* const*>(reinterpret_cast<const char*>(list) + offsetof(VstEvents, events));
}

struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, flags) == 84);

struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(ERect) == 8);
static_assert(offsetof(ERect, right) == 6);
