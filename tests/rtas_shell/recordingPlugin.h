// A VST 2 plug-in for the shell's tests, loaded by the shell as its ".bin":
// it records every request the shell makes (and every block, as opcode
// PROCESS), answers an editor rectangle and a program chunk when told to,
// and halves the audio it processes. The test reaches its record by
// opening the same library file, which gives the same loaded copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vst2/qvxVst2Abi.h"

namespace rtasTest {

constexpr int32_t PROCESS = -1;

struct RecordedCall {
    int32_t opcode = 0;
    int32_t index = 0;
    intptr_t value = 0;
    float opt = 0.0f;
    std::string text;                 // ptr as text for private kinds 3 and 4
    int16_t rect[4] = {0, 0, 0, 0};   // private kind 2: top, left, bottom, right
    void* ptr = nullptr;
};

struct Recorder {
    std::vector<RecordedCall> calls;
    intptr_t versionAnswer = -1;      // the host's answer to audioMasterVersion in the entry
    intptr_t rateAtOpen = -1;         // the host's sample rate asked during effOpen
    bool hasEditor = false;
    ERect editor{0, 0, 0, 0};
    std::vector<uint8_t> chunk;       // answered to effGetChunk
    std::vector<uint8_t> chunkSet;    // last effSetChunk's bytes
    qvxVst2HostCallback host = nullptr;
    AEffect* effect = nullptr;        // the last one made
};

// Exported by the plug-in as "rtasTestRecorder".
using RecorderAccess = Recorder* (*)();

}  // namespace rtasTest
