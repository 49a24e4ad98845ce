// What the recorder test plug-in keeps and how a test configures it. A test
// opens the recorder's library itself (the host's later dlopen of the same
// path gets the same copy) and reaches this through qvxRecorder().
#pragma once

#include <cstdint>

struct qvxRecorderCall {
    int32_t opcode;       // dispatcher opcode; kProcess for a processReplacing call
    int32_t index;
    int64_t value;
    float opt;
    int32_t extra;        // effProcessEvents: the event's byteSize; effSetChunk: first byte
    uint8_t midi[3];
};

struct qvxRecorderTime {
    double samplePos, sampleRate, nanoSeconds, ppqPos, tempo;
    int32_t numerator, denominator, flags;
    bool answered;
};

struct qvxRecorderState {
    static constexpr int32_t kProcess = -100;
    static constexpr int32_t kMaxCalls = 8192;
    static constexpr int32_t kMaxParams = 4096;
    static constexpr int32_t kMaxChunk = 65536;

    // Configuration, read when the entry makes the effect.
    int32_t numParams = 3;
    int32_t numPrograms = 4;
    int32_t numInputs = 2;
    int32_t numOutputs = 2;
    int32_t uniqueID = 0x52656331;     // 'Rec1'
    int32_t midiAnswer = 1;            // effCanDo "receiveVstMidiEvent"
    int32_t emptyNameAt = -1;          // program without a name
    bool namesEveryIndex = false;
    int32_t namelessParam = -1;        // parameter whose name is empty      // names any index "Default", as many one-program plug-ins do
    bool chunks = false;               // effGetChunk answers chunkSize bytes
    int32_t chunkSize = 0;
    bool compressibleChunk = true;     // else pseudo-random bytes
    bool chunkNullData = false;        // answers the size but no data
    bool askTimeInProcess = false;
    bool hasEditor = false;
    char productName[64] = "Recorder";
    int32_t initialDelay = 0;          // the latency the effect reports

    // What happened.
    int32_t callCount = 0;
    qvxRecorderCall calls[kMaxCalls];
    float params[kMaxParams];
    int32_t program = 0;
    uint8_t chunk[kMaxChunk];
    int32_t lastSetChunkSize = 0;
    uint8_t lastSetChunk[kMaxChunk];
    qvxRecorderTime time{};
    // How many channel entries processReplacing found non-null, and whether
    // the ones past the block's channels were silent.
    int32_t nonNullChannels = 0;
    float firstSample[4] = {};         // in[k][0] of the last block, for k below 4
    float inputPeak = 0.0f;            // largest |in| of any block so far
    bool effectAlive = false;
};

extern "C" qvxRecorderState* qvxRecorder();
