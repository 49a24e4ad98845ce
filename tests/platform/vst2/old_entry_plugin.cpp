// A library of an older age: its entry is exported as "main" only, and what
// it returns is not an effect unless the host asks for a version it knows.
#include <cstring>

#include "platform/vst2/qvxVst2Abi.h"

namespace {
AEffect g_effect;
}

extern "C" AEffect* qvxOldEntry(qvxVst2HostCallback host) __asm__("main");
extern "C" AEffect* qvxOldEntry(qvxVst2HostCallback host)
{
    std::memset(&g_effect, 0, sizeof g_effect);
    g_effect.magic = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 2400 ? kVstMagic : 0x12345678;
    return &g_effect;
}
