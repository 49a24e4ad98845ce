// The library's entry: one function, exported as "VSTPluginMain" and again as
// "main" (the version script exports nothing else), and what happens when
// the library is loaded (wx ends with the library: MyDllApp).
#include <xmmintrin.h>

#include "CorvaneVst/MyDllApp.h"
#include "CorvaneVst/qvxVSTWrapper.h"
#include "platform/qvxFlushDenormals.h"
#include "platform/vst2/qvxVst2Abi.h"

namespace {

// Flush-to-zero for the loading thread; denormals-are-zero is left to the
// audio path, which sets both around each block.
__attribute__((constructor)) void onLibraryLoad()
{
    _mm_setcsr(_mm_getcsr() | QVX_MXCSR_FTZ);
}

}  // namespace

extern "C" AEffect* VSTPluginMain(qvxVst2HostCallback host)
{
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    if (!startDllWxApp())
        return nullptr;
    // Nothing may throw into a host.
    try {
        return (new qvxVSTWrapper(host))->getAeffect();
    } catch (...) {
        return nullptr;
    }
}

// The older name of the same entry.
extern "C" AEffect* qvxVstMainAlias(qvxVst2HostCallback host) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
