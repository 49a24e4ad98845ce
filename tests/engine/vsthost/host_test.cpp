// The host object against the recorder plug-in (call order, MIDI, time,
// state transfer, channel table, no allocation on the block path) and
// against LSP's sidechain compressor, which reads four inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <limits>
#include <string>
#include <vector>

#include "engine/vsthost/qvxVSThost.h"
#include "tests/engine/vsthost/keepLspLoaded.h"
#include "tests/engine/vsthost/recorderPlugin.h"
#include "tests/support/qvxAllocationCounter.h"

namespace {

// The recorder's own state, reached through a handle of the test's own on
// the same library, reset before each test.
qvxRecorderState* recorder()
{
    // Opened once and never closed. The dynamic loader shares one copy of a library between
    // handles, so this is the state the host's plug-in writes to, and it survives the host
    // unloading its own handle.
    static void* handle = dlopen(QVX_RECORDER_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    auto get = reinterpret_cast<qvxRecorderState* (*)()>(dlsym(handle, "qvxRecorder"));
    // If the symbol is not found the result is null, which SetUp turns into a failed test.
    return get ? get() : nullptr;
}

// The calls logged from index from onwards. Tests save callCount as a mark, act, and pass the mark
// here. The result is a copy, so later calls to the plug-in do not change it.
std::vector<qvxRecorderCall> callsSince(int32_t from)
{
    const qvxRecorderState* r = recorder();
    return std::vector<qvxRecorderCall>(r->calls + from, r->calls + r->callCount);
}

// Reduces a call list to plain numbers that can be compared in one step. effMainsChanged is split
// by its value into 1200 for off and 1201 for on, since the order of the two is what the tests are
// about.
std::vector<int32_t> opcodes(const std::vector<qvxRecorderCall>& calls)
{
    std::vector<int32_t> o;
    for (const auto& c : calls)
        o.push_back(c.opcode == effMainsChanged ? (c.value ? 1200 + 1 : 1200) : c.opcode);
    return o;
}

// One host and one pair of channel buffers for each test. Tests that need a special recorder set
// its fields after SetUp and before loadPlugin.
class RecorderHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // recorder() without checking it.
        ASSERT_NE(recorder(), nullptr);
        *recorder() = qvxRecorderState();
    }
    // Runs one block in place. Both buffers are refilled first, so each call presents 0.25 on the
    // left and -0.25 on the right whatever the previous block left there. Both pointers are passed
    // even when channels is 1.
    void process(int32_t frames, int32_t channels, float rate)
    {
        left.assign(size_t(frames), 0.25f);
        right.assign(size_t(frames), -0.25f);
        float* b[2] = {left.data(), right.data()};
        host.processReplacing(b, frames, channels, rate);
    }
    qvxVSThost host;
    std::vector<float> left, right;
};

// The first two match what opcodes() makes of effMainsChanged; kProcess is the recorder's log
// entry for the audio call itself.
constexpr int32_t kOff = 1200, kOn = 1201, kProcess = qvxRecorderState::kProcess;

}  // namespace

TEST_F(RecorderHost, SwitchedOnInTheFirstBlockAndAfterEveryChange)
{
    ASSERT_TRUE(host.loadPlugin(QVX_RECORDER_PLUGIN));
    EXPECT_EQ(host.m_sName, "Recorder");
    EXPECT_EQ(host.getUniqueID(), 0x52656331);
    // Loading only opens and queries the plug-in. Rate, block size and switching on wait for the
    // first block, when their values are known.
    EXPECT_EQ(opcodes(callsSince(0)),
              (std::vector<int32_t>{effOpen, effGetEffectName, effGetProductString, effCanDo}));
    int32_t mark = recorder()->callCount;
    process(64, 2, 44100.0f);
    auto calls = callsSince(mark);
    EXPECT_EQ(opcodes(calls), (std::vector<int32_t>{effSetSampleRate, effSetBlockSize, kOn, kProcess}));
    EXPECT_EQ(calls[0].opt, 44100.0f);
    EXPECT_EQ(calls[1].value, 64);
    mark = recorder()->callCount;
    // The same length, channels and rate again: nothing may come between two such blocks but the
    // audio call.
    process(64, 2, 44100.0f);
    EXPECT_EQ(opcodes(callsSince(mark)), (std::vector<int32_t>{kProcess}));
    // Each step changes just one thing from the block before: the length from 64 to 32, then the
    // channels from 2 to 1, then the rate to 48000. Any of them must switch the plug-in off before
    // the new settings and on again after them.
    for (auto change : {std::tuple{32, 2, 44100.0f}, std::tuple{32, 1, 44100.0f}, std::tuple{32, 1, 48000.0f}}) {
        mark = recorder()->callCount;
        process(std::get<0>(change), std::get<1>(change), std::get<2>(change));
        EXPECT_EQ(opcodes(callsSince(mark)),
                  (std::vector<int32_t>{kOff, effSetSampleRate, effSetBlockSize, kOn, kProcess}));
    }
    mark = recorder()->callCount;
    // A running plug-in has to be switched off before it is closed.
    host.unloadPlugin();
    EXPECT_EQ(opcodes(callsSince(mark)), (std::vector<int32_t>{kOff, effClose}));
    EXPECT_FALSE(host.isLoaded());
    EXPECT_EQ(host.m_sName, "");
    // Nothing loaded: everything answers and touches nothing.
    EXPECT_FALSE(host.loadPlugin(std::string()));
    EXPECT_FALSE(host.loadPreset(1));
    EXPECT_EQ(host.getProgramName(0), "");
    // A sentinel: with nothing loaded the size is not written at all, unlike the refused chunks
    // further down, which set it to 0.
    int32_t size = 7;
    EXPECT_EQ(host.getChunk(&size), nullptr);
    EXPECT_EQ(size, 7);
    // Without a plug-in the block passes through unchanged.
    process(16, 2, 44100.0f);
    EXPECT_EQ(left[0], 0.25f);
}

TEST_F(RecorderHost, MidiGoesOutBeforeTheBlockOneEventPerCall)
{
    ASSERT_TRUE(host.loadPlugin(QVX_RECORDER_PLUGIN));
    host.queueMidiEvent(0x90, 60, 100);
    host.queueMidiEvent(0xb0, 7, 5);
    host.queueMidiEvent(0x80, 60, 0);
    const int32_t mark = recorder()->callCount;
    process(64, 2, 44100.0f);
    const auto calls = callsSince(mark);
    // On the first block the events wait until the plug-in is switched on, then go out in the
    // order they were queued, ahead of the audio.
    ASSERT_EQ(opcodes(calls), (std::vector<int32_t>{effSetSampleRate, effSetBlockSize, kOn, effProcessEvents,
                                                     effProcessEvents, effProcessEvents, kProcess}));
    const uint8_t sent[3][3] = {{0x90, 60, 100}, {0xb0, 7, 5}, {0x80, 60, 0}};
    for (int k = 0; k < 3; ++k) {
        // The first three calls are the start-up ones, so event k is at index 3 + k.
        EXPECT_EQ(calls[size_t(3 + k)].extra, 24);
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(calls[size_t(3 + k)].midi[b], sent[k][b]);
    }
    // Sent once only.
    const int32_t again = recorder()->callCount;
    process(64, 2, 44100.0f);
    EXPECT_EQ(opcodes(callsSince(again)), (std::vector<int32_t>{kProcess}));

    // A plug-in that does not say yes to MIDI gets none.
    *recorder() = qvxRecorderState();
    // Must be set before loading, because effCanDo is asked there and not again on the block path.
    recorder()->midiAnswer = -1;
    ASSERT_TRUE(host.loadPlugin(QVX_RECORDER_PLUGIN));
    host.queueMidiEvent(0x90, 60, 100);
    process(64, 2, 44100.0f);
    for (const auto& c : callsSince(0))
        EXPECT_NE(c.opcode, effProcessEvents);
}

TEST_F(RecorderHost, MidiRingOverflowDropsTheRest)
{
    ASSERT_TRUE(host.loadPlugin(QVX_RECORDER_PLUGIN));
    // No block runs in this loop, so nothing drains the queue: it fills to capacity and the last
    // 10 events find no room. The mask keeps note numbers within 0 to 127.
    for (uint32_t k = 0; k < qvxVSThost::kMidiQueueSize + 10; ++k)
        host.queueMidiEvent(0x90, uint8_t(k & 0x7f), 1);
    const int32_t mark = recorder()->callCount;
    process(64, 2, 44100.0f);
    int events = 0;
    for (const auto& c : callsSince(mark))
        events += c.opcode == effProcessEvents;
    // Exactly the full size, so every slot of the ring is usable.
    EXPECT_EQ(events, int(qvxVSThost::kMidiQueueSize));
}

TEST_F(RecorderHost, TimeAtTheSamplePosition)
{
    // Makes the recorder ask the host for the time from inside its audio call, as a real plug-in
    // would.
    recorder()->askTimeInProcess = true;
    ASSERT_TRUE(host.loadPlugin(QVX_RECORDER_PLUGIN));
    // Bound but before the first block: no rate yet, the time is 0.
    auto* t = reinterpret_cast<VstTimeInfo*>(
        qvxVSThost::HostCallback(host.effect(), audioMasterGetTime, 0, 0, nullptr, 0.0f));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->nanoSeconds, 0.0);
    EXPECT_EQ(t->ppqPos, 0.0);
    EXPECT_TRUE(std::isfinite(t->nanoSeconds));
    // 100 blocks of 441 are 44100 samples. The position a plug-in sees is that of the start of its
    // block, so the next block asks at exactly one second.
    for (int k = 0; k < 100; ++k)
        process(441, 2, 44100.0f);
    process(441, 2, 44100.0f);   // asks at 44100 samples
    const qvxRecorderTime& time = recorder()->time;
    ASSERT_TRUE(time.answered);
    EXPECT_EQ(time.samplePos, 44100.0);
    EXPECT_EQ(time.sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ(time.nanoSeconds, 1e9);
    // One second at 120 beats per minute is two quarter notes.
    EXPECT_DOUBLE_EQ(time.ppqPos, 2.0);
    EXPECT_EQ(time.tempo, 120.0);
    EXPECT_EQ(time.numerator, 4);
    EXPECT_EQ(time.denominator, 4);
    EXPECT_EQ(time.flags, 0x2702);
    // No host object bound (a test load, effOpen): no time.
    EXPECT_EQ(qvxVSThost::HostCallback(nullptr, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
}

// From the first block on, changes of length, channels and rate included.
TEST_F(RecorderHost, BlockPathAllocatesNothing)
{
    // Four inputs against the caller's two, so that filling the spare channels is covered by the
    // count too.
    recorder()->numInputs = 4;
    ASSERT_TRUE(host.loadPlugin(QVX_RECORDER_PLUGIN));
    // Sized for the longest block up front. The process() helper is not used here because its
    // assign could allocate and spoil the count.
    left.assign(4096, 0.1f);
    right.assign(4096, 0.1f);
    float* b[2] = {left.data(), right.data()};
    // Taken after loading, which is free to allocate.
    const long before = t_allocations;
    for (int k = 0; k < 50; ++k) {
        host.queueMidiEvent(0x90, 60, 100);
        host.queueMidiEvent(0x80, 60, 0);
        // The length changes at k = 40, the rate at k = 45, and every third block is mono, so the
        // host goes through its off and on sequence many times while allocations are counted.
        host.processReplacing(b, k < 40 ? 128 : 4096, k % 3 == 0 ? 1 : 2, k < 45 ? 48000.0f : 44100.0f);
    }
    EXPECT_EQ(t_allocations - before, 0);
}

TEST_F(RecorderHost, ChannelTableCoversEveryDeclaredChannel)
{
    recorder()->numInputs = 4;
    recorder()->numOutputs = 2;
    ASSERT_TRUE(host.loadPlugin(QVX_RECORDER_PLUGIN));
    process(32, 2, 44100.0f);
    // A plug-in may read every input it declares, so each entry of the table needs a real buffer,
    // also those the caller has no audio for.
    EXPECT_EQ(recorder()->nonNullChannels, 4);
    EXPECT_EQ(recorder()->firstSample[1], -0.25f);
    EXPECT_EQ(recorder()->firstSample[2], 0.0f);
    EXPECT_EQ(recorder()->firstSample[3], 0.0f);
    // One channel: the second input is a copy of the first, the spares silent.
    process(32, 1, 44100.0f);
    EXPECT_EQ(recorder()->nonNullChannels, 4);
    EXPECT_EQ(recorder()->firstSample[1], 0.25f);
    EXPECT_EQ(recorder()->firstSample[3], 0.0f);
    // The copy given to the second input must not land in the caller's right buffer, which keeps
    // its -0.25 in a mono block.
    EXPECT_EQ(left[0], 0.25f);
    EXPECT_EQ(right[0], -0.25f);
}

TEST_F(RecorderHost, ProgramsChunksAndParameters)
{
    recorder()->chunks = true;
    recorder()->chunkSize = 100;
    recorder()->numParams = 4;
    ASSERT_TRUE(host.loadPlugin(QVX_RECORDER_PLUGIN));
    EXPECT_TRUE(host.loadPreset(3));
    EXPECT_EQ(recorder()->program, 3);
    EXPECT_EQ(host.getProgramName(2), "Program 2");
    EXPECT_EQ(host.getProgramName(9), "");
    int32_t size = 0;
    // getChunk hands over an array the caller must release with delete[].
    uint8_t* chunk = host.getChunk(&size);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(chunk[8], 1);
    // The chunk call asks for the program (index 1).
    EXPECT_EQ(recorder()->calls[recorder()->callCount - 1].index, 1);
    EXPECT_TRUE(host.setChunk(chunk, size));
    EXPECT_EQ(recorder()->lastSetChunkSize, 100);
    delete[] chunk;
    const int32_t mark = recorder()->callCount;
    // No data counts as success, and the plug-in is not called at all.
    EXPECT_TRUE(host.setChunk(nullptr, 0));
    EXPECT_EQ(recorder()->callCount, mark);

    // Sizes that cannot be a chunk, and a size without data: refused.
    for (int32_t bad : {-5, 10}) {
        recorder()->chunkSize = bad;
        // Null data goes only with the positive size: -5 is refused for its size, 10 for its
        // missing data.
        recorder()->chunkNullData = bad > 0;
        size = 3;
        EXPECT_EQ(host.getChunk(&size), nullptr) << bad;
        EXPECT_EQ(size, 0);
    }
    // A size of zero is a valid, empty chunk: the pointer is not null, to tell it from a refusal,
    // and still has to be deleted.
    recorder()->chunkSize = 0;
    recorder()->chunkNullData = false;
    chunk = host.getChunk(&size);
    EXPECT_NE(chunk, nullptr);
    EXPECT_EQ(size, 0);
    delete[] chunk;

    const float denormal = std::numeric_limits<float>::denorm_min();
    // Infinity and NaN come back as 0.5 and the denormal as 0, while the ordinary 0 is unchanged.
    // The check covers setParams and getParams together.
    const float values[4] = {0.0f, std::numeric_limits<float>::infinity(), std::nanf(""), denormal};
    EXPECT_TRUE(host.setParams(values, 4));
    int32_t count = 0;
    float* back = host.getParams(&count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(back[0], 0.0f);
    EXPECT_EQ(back[1], 0.5f);
    EXPECT_EQ(back[2], 0.5f);
    EXPECT_EQ(back[3], 0.0f);
    delete[] back;
    EXPECT_FALSE(host.setParams(values, 0));
}

// Calls the static callback with no effect, as happens while a plug-in is still being created and
// has no host object bound. These answers must not depend on one.
TEST(VstHostCallback, FixedAnswers)
{
    char text[64] = {};
    EXPECT_EQ(qvxVSThost::HostCallback(nullptr, audioMasterGetVendorString, 0, 0, text, 0.0f), 1);
    EXPECT_STREQ(text, "Nembra");
    EXPECT_EQ(qvxVSThost::HostCallback(nullptr, audioMasterGetProductString, 0, 0, text, 0.0f), 1);
    EXPECT_STREQ(text, "qvxVSThost");
    EXPECT_EQ(qvxVSThost::HostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ(qvxVSThost::HostCallback(nullptr, audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f), 2);
    for (const char* yes : {"sendVstEvents", "sendVstMidiEvents", "sendVstMidiEventFlagIsRealtime", "supplyIdle",
                            "sizeWindow"})
        EXPECT_EQ(qvxVSThost::HostCallback(nullptr, audioMasterCanDo, 0, 0, const_cast<char*>(yes), 0.0f), 1);
    // "sendVst" is the beginning of a supported name, so the comparison has to cover the whole
    // string.
    for (const char* no : {"sendVst", "receiveVstMidiEvent", ""})
        EXPECT_EQ(qvxVSThost::HostCallback(nullptr, audioMasterCanDo, 0, 0, const_cast<char*>(no), 0.0f), 0);
    EXPECT_EQ(qvxVSThost::HostCallback(nullptr, audioMasterCanDo, 0, 0, nullptr, 0.0f), 0);
    // With no host bound the resize request itself gets 0, although "sizeWindow" is answered yes
    // above.
    EXPECT_EQ(qvxVSThost::HostCallback(nullptr, audioMasterSizeWindow, 400, 300, nullptr, 0.0f), 0);
    // The same version question got 2400 with a null effect, so a non-null effect has its magic
    // checked before the opcode is looked at.
    AEffect wrong{};
    wrong.magic = 0x1234;
    EXPECT_EQ(qvxVSThost::HostCallback(&wrong, audioMasterVersion, 0, 0, nullptr, 0.0f), 0);
}

// LSP's sidechain compressor declares four inputs; it gets four buffers in
// stereo and in mono.
TEST(VstHostLsp, SidechainCompressorReadsFourInputs)
{
    qvxVSThost host;
    ASSERT_TRUE(host.loadPlugin("/usr/lib/vst/lsp-plugins/sc-compressor-stereo.so"));
    keepLspLoaded();
    // Stops here if the plug-in has another layout, since the blocks below would then not test the
    // spare inputs.
    ASSERT_EQ(host.effect()->numInputs, 4);
    // Only two buffers are supplied, so the other two inputs have to come from the host.
    std::vector<float> l(256, 0.1f), r(256, 0.1f);
    float* b[2] = {l.data(), r.data()};
    for (int k = 0; k < 8; ++k)
        host.processReplacing(b, 256, 2, 48000.0f);
    for (int k = 0; k < 8; ++k)
        host.processReplacing(b, 256, 1, 48000.0f);
    // Only finiteness is checked, as the level depends on the compressor's own settings.
    EXPECT_TRUE(std::isfinite(l[100]));
    host.unloadPlugin();
}
