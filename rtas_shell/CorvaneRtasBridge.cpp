// The bridge to CorvaneVst: the library beside the shell, one effect per
// process, the host callback, and the dispatcher calls. Every wrapper does
// nothing (and answers 0) without an effect, so a shell whose ".bin" is
// missing passes audio through and never calls through a null pointer.
#include <cstring>

#include "platform/qvxDynamicLibrary.h"
#include "platform/vst2/qvxVstPrivateChannel.h"
#include "rtas_shell/CCorvaneRtasProcess.h"
#include "rtas_shell/CorvaneRtasShell.h"

namespace {

// Shared by all processes of the module: fn_openBuddy sets it, fn_createOneVST calls it,
// fn_closeBuddy clears it.
qvxVst2MainEntry g_entry = nullptr;   // CorvaneVst's entry; null while not loaded

intptr_t dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f)
{
    return effect && effect->dispatcher ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : 0;
}

// Private messages travel as vendor-specific calls: the index carries the private code, the value
// says which message, and ptr or opt holds its data.
intptr_t sendPrivate(AEffect* effect, int32_t kind, void* ptr = nullptr, float opt = 0.0f)
{
    return dispatch(effect, effVendorSpecific, QVX_VST_PRIVATE_CODE, kind, ptr, opt);
}

}  // namespace

void* fn_openBuddy()
{
    fn_Scope scope("fn_openBuddy");
    auto* library = new qvxDynamicLibrary;
    if (!library->open(fn_libraryPath())) {
        delete library;
        fn_messageBox("Could not load binary ", fn_libraryPath().c_str());
        return nullptr;
    }
    // The library stays open even if no entry is found. The handle is then valid while g_entry is
    // null, and fn_createOneVST answers null.
    g_entry = fn_getMainEntry(library);
    return library;
}

qvxVst2MainEntry fn_getMainEntry(void* handle)
{
    if (!handle)
        return nullptr;
    auto* library = static_cast<qvxDynamicLibrary*>(handle);
    // VSTPluginMain is the usual VST 2 export; "main" is the older name and is tried only when the
    // first is absent.
    void* entry = library->symbol("VSTPluginMain");
    if (!entry)
        entry = library->symbol("main");
    if (!entry) {
        fn_messageBox("Could not find internal main function", nullptr);
        return nullptr;
    }
    return reinterpret_cast<qvxVst2MainEntry>(entry);
}

void fn_closeBuddy(void* handle)
{
    // Cleared first, because it points into the library about to be deleted. A null handle is
    // fine, as deleting null does nothing.
    g_entry = nullptr;
    delete static_cast<qvxDynamicLibrary*>(handle);
}

AEffect* fn_createOneVST(CCorvaneRtasProcessRTAS* process)
{
    fn_Scope scope("fn_createOneVST");
    if (!g_entry)
        return nullptr;
    AEffect* effect = g_entry(&RtasHostCallback);
    fn_writeLog("fn_createOneVST (1)");
    if (!effect || effect->magic != kVstMagic) {
        // Not an effect: nothing of it is touched again.
        fn_log(nullptr, "fn_createOneVST: the entry made no effect", nullptr);
        return nullptr;
    }
    dispatch(effect, effOpen);
    // Sent after effOpen and before the caller gets the effect, so it precedes any rate, block
    // size or editor call from the process.
    sendPrivate(effect, QVX_VST_PRIVATE_UNDER_RTAS);
    fn_writeLog("fn_createOneVST (2)");
    // This field is the link back from effect to process that RtasHostCallback reads. A sample
    // rate request made earlier, during the entry call or effOpen, finds no process if the field
    // is still zero and is answered with 44100.
    effect->resvd1 = reinterpret_cast<intptr_t>(process);
    return effect;
}

// The effect may be null, since a plug-in can call its host from inside the entry before its
// effect exists. The magic is therefore checked only on a non-null pointer.
intptr_t RtasHostCallback(AEffect* effect, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    if (effect && effect->magic != kVstMagic) {
        fn_messageBox("Effect or effect magic is bad.", nullptr);
        return 0;
    }
    switch (opcode) {
    case 1:   // audioMasterVersion
        return kVstVersion;
    case 3:   // audioMasterIdle
    case 6:   // audioMasterWantMidi
    case 7:   // audioMasterGetTime: no time information
    case 10:  // audioMasterTempoAt
    case 14:  // audioMasterNeedIdle
    case 23:  // audioMasterGetCurrentProcessLevel
        return 0;
    case 16: {   // audioMasterGetSampleRate
        // Cast back to the very type fn_createOneVST stored. With several base classes, a
        // different pointer type could mean a different address.
        auto* process = effect ? reinterpret_cast<CCorvaneRtasProcessRTAS*>(effect->resvd1) : nullptr;
        if (process) {
            const int32_t rate = process->GetSampleRate();
            fn_logInt(nullptr, "audioMasterGetSampleRate, pRTASobject->GetSampleRate() returns: ", rate);
            return rate;
        }
        fn_log(nullptr, "audioMasterGetSampleRate, pRTASobject not defined yet.", nullptr);
        return 44100;
    }
    // The copied lengths here and below include the terminating zero: six letters make 7 bytes,
    // eleven characters make 12.
    case 32:   // audioMasterGetVendorString
        if (ptr)
            std::memcpy(ptr, "Tolvik", 7);
        return 1;
    case 33:   // audioMasterGetProductString
        if (ptr)
            std::memcpy(ptr, "qvxRTAS2VST", 12);
        return 1;
    case 34:   // audioMasterGetVendorVersion
        return 2;
    case 37: {   // audioMasterCanDo
        if (!ptr)
            return 0;
        const char* text = static_cast<const char*>(ptr);
        fn_log(effect, "VST plug-in ask if host can do: ", text);
        for (const char* yes : {"sendVstEvents", "sendVstMidiEvents", "supplyIdle", "sizeWindow",
                                "sendVstMidiEventFlagIsRealtime"})
            if (std::strcmp(text, yes) == 0)
                return 1;
        return 0;
    }
    default:
        fn_logInt(effect, "RTAS HostCallback: Unhandled opcode ", opcode);
        return 0;
    }
}

void fn_closeOneVST(AEffect* effect)
{
    if (!effect)
        return;
    // Switched off before it is closed. effClose ends the effect's life, so the caller must drop
    // its pointer afterwards.
    dispatch(effect, effMainsChanged, 0, 0);
    dispatch(effect, effClose);
}

intptr_t fn_suspend(AEffect* effect) { return dispatch(effect, effMainsChanged, 0, 0); }
intptr_t fn_resume(AEffect* effect) { return dispatch(effect, effMainsChanged, 0, 1); }
// The rate travels in the float argument, whereas the block size below goes in the integer value.
intptr_t fn_setSampleRate(AEffect* effect, float rate) { return dispatch(effect, effSetSampleRate, 0, 0, nullptr, rate); }
intptr_t fn_setBlockSize(AEffect* effect, int32_t frames) { return dispatch(effect, effSetBlockSize, 0, frames); }

void fn_processReplacing(AEffect* effect, float** channels, int32_t frames)
{
    // The same table serves as input and output, so the effect works in place and overwrites the
    // buffers.
    if (effect && effect->processReplacing)
        effect->processReplacing(effect, channels, channels, frames);
}

intptr_t fn_editGetRect(AEffect* effect, int16_t* left, int16_t* top, int16_t* right, int16_t* bottom)
{
    ERect* rect = nullptr;
    // The effect answers with a pointer to its own rectangle, which is only read. If it gives
    // none, the four outputs stay untouched, so callers must set them beforehand.
    const intptr_t r = dispatch(effect, effEditGetRect, 0, 0, &rect);
    if (rect) {
        *left = rect->left;
        *top = rect->top;
        *right = rect->right;
        *bottom = rect->bottom;
    }
    return r;
}

intptr_t fn_editOpen(AEffect* effect, void* window, float x, float y)
{
    // The offsets and overrides go out before effEditOpen, so the effect has them when it builds
    // its editor.
    sendPrivate(effect, QVX_VST_PRIVATE_GUI_OFFSET_X, nullptr, x);
    sendPrivate(effect, QVX_VST_PRIVATE_GUI_OFFSET_Y, nullptr, y);
    // A local array, because the message takes a non-const pointer; it exists only until this
    // function returns.
    char overrides[] = "bStayOnTop bDummy";
    sendPrivate(effect, QVX_VST_PRIVATE_GUI_OVERRIDES, overrides);
    return dispatch(effect, effEditOpen, 0, 0, window);
}

intptr_t fn_editClose(AEffect* effect) { return dispatch(effect, effEditClose); }

intptr_t fn_sendEditorRect(AEffect* effect, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    // The order changes to top, left, bottom, right: an editor 800 wide and 600 high at 0, 0 is
    // sent as 0, 0, 600, 800.
    int16_t rect[4] = {top, left, bottom, right};
    return sendPrivate(effect, QVX_VST_PRIVATE_UNUSED, rect);
}

int32_t fn_getChunk(AEffect* effect, uint8_t** buffer)
{
    *buffer = nullptr;
    void* data = nullptr;
    // Index 1 asks for the current program, where 0 would mean the whole bank; fn_setChunk uses
    // the same index, so saved data returns as what it was.
    const intptr_t n = dispatch(effect, effGetChunk, 1, 0, &data);
    // A count without data, or one that no 32-bit size word could carry,
    // gives no chunk.
    if (n <= 0 || !data || n > intptr_t(INT32_MAX - 56))
        return 0;
    *buffer = new uint8_t[size_t(n)];
    // The data stays the effect's own, so the caller gets a separate copy and must free it with
    // delete[].
    std::memcpy(*buffer, data, size_t(n));
    return int32_t(n);
}

intptr_t fn_setChunk(AEffect* effect, const uint8_t* data, int32_t size)
{
    // The cast only satisfies the dispatcher's signature; the bytes are input for the effect and
    // still belong to the caller.
    return dispatch(effect, effSetChunk, 1, size, const_cast<uint8_t*>(data));
}

int32_t fn_getNumAutomatableParams(AEffect*) { return 0; }

intptr_t fn_getParamName(AEffect* effect, int32_t index, char* text)
{
    return dispatch(effect, effGetParamName, index, 0, text);
}

void fn_setParameter(AEffect*, int32_t, float) {}
