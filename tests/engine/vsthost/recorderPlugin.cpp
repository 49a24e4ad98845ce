// A VST 2 plug-in for the host's tests: records every call it gets into a
// fixed log (no allocation while processing), keeps parameters, programs
// and optionally a chunk, passes audio through.
#include "tests/engine/vsthost/recorderPlugin.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/vst2/qvxVst2Abi.h"

namespace {

// Static storage starts zeroed, so the log, params and chunk buffers begin at zero without
// initialisers. VSTPluginMain never resets it: settings made before the entry runs take effect,
// and results outlive a closed effect while the library stays loaded.
qvxRecorderState g_state;
AEffect g_effect;
qvxVst2HostCallback g_host = nullptr;

void record(int32_t opcode, int32_t index, intptr_t value, float opt, int32_t extra = 0,
            const uint8_t* midi = nullptr)
{
    // Once 8192 calls are stored, later ones are dropped and callCount stays there, so the
    // earliest calls are kept.
    if (g_state.callCount >= qvxRecorderState::kMaxCalls)
        return;
    qvxRecorderCall& c = g_state.calls[g_state.callCount++];
    c = qvxRecorderCall{opcode, index, int64_t(value), opt, extra, {0, 0, 0}};
    if (midi)
        std::memcpy(c.midi, midi, 3);
}

void fillChunk()
{
    // The seed restarts on each call, so repeated requests give identical bytes. The compressible
    // pattern runs 0 to 6 and repeats; the other takes the top byte of a wrapping 32-bit
    // generator, whose first step gives 87628868 and so the byte 5.
    uint32_t seed = 12345;
    for (int32_t i = 0; i < g_state.chunkSize && i < qvxRecorderState::kMaxChunk; ++i) {
        seed = seed * 1664525u + 1013904223u;
        g_state.chunk[i] = g_state.compressibleChunk ? uint8_t(i % 7) : uint8_t(seed >> 24);
    }
}

intptr_t dispatcher(AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // Only effSetChunk and effProcessEvents change these from their defaults; the entry is logged
    // after the switch so that it can carry them. Unhandled opcodes are logged too and answer 0.
    int32_t extra = 0;
    const uint8_t* midi = nullptr;
    intptr_t answer = 0;
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effClose:
        g_state.effectAlive = false;
        break;
    case effSetProgram:
        g_state.program = int32_t(value);
        break;
    case effGetParamLabel:
        std::strcpy(text, index == 2 ? "" : "%");
        break;
    case effGetParamDisplay:
        if (index >= 0 && index < qvxRecorderState::kMaxParams)
            std::snprintf(text, 72, "%d%%", int(g_state.params[index] * 100.0f + 0.5f));
        break;
    case effGetParamName:
        // For the nameless parameter nothing is written, so the caller's buffer keeps what it
        // held.
        if (index != g_state.namelessParam)
            std::snprintf(text, 72, "Param %d", index);
        break;
    case effGetProgram:
        answer = g_state.program;
        break;
    case effGetProgramNameIndexed:
        // Here the index is not checked against numPrograms, so a host that counts programs by
        // asking until the answer is 0 would not stop by itself.
        if (g_state.namesEveryIndex) {
            std::strcpy(text, "Default");
            answer = 1;
        } else if (index >= 0 && index < g_state.numPrograms && index != g_state.emptyNameAt) {
            std::snprintf(text, 24, "Program %d", index);
            answer = 1;
        }
        break;
    case effGetEffectName:
        std::strcpy(text, "Recorder effect");
        break;
    case effGetProductString:
        std::snprintf(text, 64, "%s", g_state.productName);
        break;
    case effCanDo:
        answer = std::strcmp(text, "receiveVstMidiEvent") == 0 ? g_state.midiAnswer : 0;
        break;
    case effGetChunk:
        // The host gets a pointer into g_state, not a copy, and the next request refills the same
        // buffer.
        if (g_state.chunks) {
            fillChunk();
            *static_cast<void**>(ptr) = g_state.chunkNullData ? nullptr : g_state.chunk;
            answer = g_state.chunkSize;
        }
        break;
    case effSetChunk:
        // The size is noted even when it is too large to copy; lastSetChunk then keeps its earlier
        // bytes.
        g_state.lastSetChunkSize = int32_t(value);
        if (value > 0 && value <= qvxRecorderState::kMaxChunk)
            std::memcpy(g_state.lastSetChunk, ptr, size_t(value));
        extra = value > 0 ? static_cast<uint8_t*>(ptr)[0] : 0;
        break;
    case effProcessEvents: {
        auto* events = static_cast<VstEvents*>(ptr);
        // Only the first event of a batch is logged. Its bytes still belong to the host here;
        // record copies them before the call returns.
        if (events && events->numEvents > 0) {
            auto* e = reinterpret_cast<VstMidiEvent*>(events->events[0]);
            extra = e->byteSize;
            midi = e->midiData;
        }
        answer = 1;
        break;
    }
    case effEditGetRect: {
        // Static because the host receives its address and reads it after this call has returned.
        static ERect rect{0, 0, 120, 200};
        *static_cast<ERect**>(ptr) = &rect;
        answer = 1;
        break;
    }
    default:
        break;
    }
    record(opcode, index, value, opt, extra, midi);
    return answer;
}

void process(AEffect* e, float** in, float** out, int32_t frames)
{
    int32_t nonNull = 0;
    // The larger count is used, so with 1 input and 2 outputs in[1] is read as well: the host's
    // input array needs that many entries. A null entry leaves -99 in firstSample.
    const int32_t n = e->numInputs > e->numOutputs ? e->numInputs : e->numOutputs;
    for (int32_t k = 0; k < n; ++k) {
        nonNull += in[k] != nullptr;
        if (k < 4)
            g_state.firstSample[k] = in[k] ? in[k][0] : -99.0f;
    }
    g_state.nonNullChannels = nonNull;
    for (int32_t k = 0; k < e->numInputs; ++k)
        for (int32_t i = 0; in[k] && i < frames; ++i)
            g_state.inputPeak = std::fmax(g_state.inputPeak, std::fabs(in[k][i]));
    // Channels processed in place already hold their result and are skipped; an output whose input
    // is null is left untouched.
    for (int32_t k = 0; k < e->numOutputs; ++k)
        if (out[k] && in[k] && out[k] != in[k])
            std::memcpy(out[k], in[k], sizeof(float) * size_t(frames));
    if (g_state.askTimeInProcess && g_host) {
        auto* t = reinterpret_cast<VstTimeInfo*>(g_host(e, audioMasterGetTime, 0, 0, nullptr, 0.0f));
        // Without an answer only this flag changes, and the times of an earlier block remain.
        g_state.time.answered = t != nullptr;
        if (t)
            g_state.time = {t->samplePos, t->sampleRate, t->nanoSeconds, t->ppqPos, t->tempo,
                            t->timeSigNumerator, t->timeSigDenominator, t->flags, true};
    }
    record(qvxRecorderState::kProcess, 0, frames, 0.0f);
}

void setParameter(AEffect*, int32_t index, float value)
{
    // Values are stored unclamped and without a log entry. The bound is the array's size, not
    // numParams.
    if (index >= 0 && index < qvxRecorderState::kMaxParams)
        g_state.params[index] = value;
}

float getParameter(AEffect*, int32_t index)
{
    return index >= 0 && index < qvxRecorderState::kMaxParams ? g_state.params[index] : 0.0f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) qvxRecorderState* qvxRecorder()
{
    return &g_state;
}

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(qvxVst2HostCallback host)
{
    g_host = host;
    g_effect = AEffect{};
    g_effect.magic = kVstMagic;
    g_effect.dispatcher = &dispatcher;
    g_effect.setParameter = &setParameter;
    g_effect.getParameter = &getParameter;
    g_effect.processReplacing = &process;
    // These counts are copied once, so changing them in g_state later does not alter an effect
    // already made, whereas the dispatcher reads its settings at each call.
    g_effect.numParams = g_state.numParams;
    g_effect.numPrograms = g_state.numPrograms;
    g_effect.numInputs = g_state.numInputs;
    g_effect.numOutputs = g_state.numOutputs;
    g_effect.uniqueID = g_state.uniqueID;
    g_effect.initialDelay = g_state.initialDelay;
    g_effect.flags = effFlagsCanReplacing | (g_state.chunks ? effFlagsProgramChunks : 0) |
                     (g_state.hasEditor ? effFlagsHasEditor : 0);
    g_state.effectAlive = true;
    return &g_effect;
}
