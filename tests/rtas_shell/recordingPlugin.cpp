#include "tests/rtas_shell/recordingPlugin.h"

#include <cstring>

using namespace rtasTest;

namespace {

Recorder& recorder()
{
    static Recorder r;
    return r;
}

intptr_t dispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    Recorder& r = recorder();
    RecordedCall call;
    call.opcode = opcode;
    call.index = index;
    call.value = value;
    call.opt = opt;
    call.ptr = ptr;
    if (opcode == effVendorSpecific && ptr && (value == 3 || value == 4))
        call.text = static_cast<const char*>(ptr);
    if (opcode == effVendorSpecific && ptr && value == 2)
        std::memcpy(call.rect, ptr, sizeof call.rect);
    r.calls.push_back(call);
    switch (opcode) {
    case effOpen:
        r.rateAtOpen = r.host(effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
        return 0;
    case effClose:
        delete effect;
        if (r.effect == effect)
            r.effect = nullptr;
        return 0;
    case effEditGetRect:
        if (!r.hasEditor)
            return 0;
        *static_cast<ERect**>(ptr) = &r.editor;
        return 1;
    case effGetChunk:
        *static_cast<void**>(ptr) = r.chunk.empty() ? nullptr : r.chunk.data();
        return intptr_t(r.chunk.size());
    case effSetChunk:
        r.chunkSet.assign(static_cast<const uint8_t*>(ptr), static_cast<const uint8_t*>(ptr) + value);
        return 1;
    default:
        return 0;
    }
}

void processReplacing(AEffect*, float** inputs, float** outputs, int32_t frames)
{
    RecordedCall call;
    call.opcode = PROCESS;
    call.value = frames;
    recorder().calls.push_back(call);
    // The shell's channel table ends with null entries.
    for (int c = 0; c < 2 && inputs[c] && outputs[c]; ++c)
        for (int32_t i = 0; i < frames; ++i)
            outputs[c][i] = 0.5f * inputs[c][i];
}

}  // namespace

extern "C" __attribute__((visibility("default"))) Recorder* rtasTestRecorder() { return &recorder(); }

// Variants: RECORDING_MAIN_ONLY exports the entry as "main" alone;
// RECORDING_NO_EFFECT's entry makes no effect.
#ifdef RECORDING_MAIN_ONLY
extern "C" __attribute__((visibility("default"))) AEffect* recordingMain(qvxVst2HostCallback host) __asm__("main");
extern "C" AEffect* recordingMain(qvxVst2HostCallback host)
#else
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(qvxVst2HostCallback host)
#endif
{
    Recorder& r = recorder();
    r.host = host;
    r.versionAnswer = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
#ifdef RECORDING_NO_EFFECT
    return nullptr;
#endif
    auto* e = new AEffect{};
    e->magic = kVstMagic;
    e->dispatcher = &dispatcher;
    e->processReplacing = &processReplacing;
    e->numInputs = 2;
    e->numOutputs = 2;
    e->flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor;
    r.effect = e;
    return e;
}
