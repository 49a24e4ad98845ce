// Libraries that misbehave when tested as VST 2 plug-ins; the build makes one
// per behaviour: QVX_CRASH_IN_ENTRY, QVX_ABORT_IN_OPEN, QVX_HANG,
// QVX_NULL_EFFECT, QVX_NO_ENTRY.
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "platform/vst2/qvxVst2Abi.h"

#ifndef QVX_NO_ENTRY
namespace {

AEffect g_effect;

intptr_t dispatcher(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
#ifdef QVX_ABORT_IN_OPEN
    if (opcode == effOpen)
        std::abort();
#else
    (void)opcode;
#endif
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(qvxVst2HostCallback)
{
#ifdef QVX_CRASH_IN_ENTRY
    std::raise(SIGSEGV);
#endif
#ifdef QVX_HANG
    for (;;)
        pause();
#endif
#ifdef QVX_NULL_EFFECT
    return nullptr;
#endif
    g_effect = AEffect{};
    g_effect.magic = kVstMagic;
    g_effect.dispatcher = &dispatcher;
    g_effect.uniqueID = 77;
    return &g_effect;
}
#else
extern "C" __attribute__((visibility("default"))) int qvxNotAnEntry()
{
    return 1;
}
#endif
