// The host callback a bench gives a loaded plug-in: it names a VST 2.4 host
// at 48 kHz and answers nothing else.
#pragma once

#include <cstdint>

#include "platform/vst2/qvxVst2Abi.h"

inline intptr_t qvxSilentVstHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (opcode == audioMasterGetSampleRate)
        return 48000;
    return 0;
}
