// The plug-in loaded as a host loads it, with a program whose MIDI map puts
// controllers on the cabinet's half-rate switch and on the reverb's
// pre-delay: the controllers, sent in the host's event lists on its audio
// thread, make that thread neither allocate, free nor open a file (the
// cabinet's impulse is the installation's own), and what they set arrives.
// Both engines. Its own executable: the allocator and the file opens of the
// whole process, the library's included, are counted here.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CorvaneTrion/modules/cabinets/convolver.h"
#include "CorvaneTrion/modules/effects/reverb_2.h"
#include "base/core/qvxRecordIO.h"
#include "storage/programs/qvxProgramChunk.h"
#include "tests/CorvaneVst/engineStore.h"
#include "tests/support/qvxThreadCallCounter.h"
#include "tests/support/qvxWaitUntil.h"

using namespace vstTest;

namespace {

constexpr int32_t kHalfRateController = 21;
constexpr int32_t kPreDelayController = 22;

// The rack as program 1: the cabinet at half the rate, the reverb behind it,
// the two controllers mapped.
void storeRack(const PluginCopy& copy)
{
    for (const char* sub : {"impulses", "reverbs", "speakers"})
        std::filesystem::copy(std::string(QVX_TEST_INSTALL_DIR) + "/" + sub, copy.data() + "/" + sub,
                              std::filesystem::copy_options::recursive);
    withEngine(copy, [](Xi_miscNativeAccess& engine) {
        for (const char* kind : {"convolver", "reverb_2"})
            engine.insertModuleLast(engine.findModuleCore(kind));
        ASSERT_EQ(engine.getModuleCount(), 2);
        Xi_miscCoreAccess* cabinet = engine.findModuleByName("convolver");
        ASSERT_TRUE(cabinet->setParameterBool(convolverIds::kForceDownsampling, true));
        engine.addMidiMapEntry(0, convolverIds::kForceDownsampling, 0xb0, kHalfRateController);
        engine.addMidiMapEntry(1, reverb_2Ids::kPreDelay, 0xb0, kPreDelayController);
        ASSERT_EQ(engine.saveProgram("Rack", 0, "Mapped", 1), 1);
    });
}

// What the plug-in holds now, read from its program chunk as stored (no
// module is built here: FFTW's planner, which the library shares with this
// process, plans on one thread at a time): the cabinet's half-rate switch
// and the reverb's pre-delay.
struct Held {
    bool read = false;
    bool halfRate = false;
    float preDelayMs = -1.0f;
};
Held held(const Effect& effect)
{
    std::vector<uint8_t> bytes;
    // Asked off the audio thread, as a host saves.
    std::thread([&] {
        void* data = nullptr;
        const intptr_t size = effect.dispatch(effGetChunk, 1, 0, &data);
        if (data && size > 0)
            bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }).join();
    Held h;
    qvxProgramChunk chunk;
    std::string why;
    if (!qvxReadProgramChunk(bytes.data(), int32_t(bytes.size()), chunk, why) || chunk.modules.size() != 2)
        return h;
    const int32_t header = qvxBlobHeaderSize(chunk.blobType);
    const qvxChunkModule& cabinet = chunk.modules[0];
    const qvxChunkModule& reverb = chunk.modules[1];
    if (cabinet.name != "convolver" || reverb.name != "reverb_2" ||
        cabinet.storedSize < header + int32_t(sizeof(convolverPreset)) ||
        reverb.storedSize < header + int32_t(sizeof(reverb_2Preset)))
        return h;
    h.read = true;
    h.halfRate = qvxGetLEInt32(cabinet.data + header + offsetof(convolverPreset, forceDownsampling)) ==
        QVX_SWITCH_ON;
    h.preDelayMs = qvxGetLEFloat(reverb.data + header + offsetof(reverb_2Preset, preDelayMs));
    return h;
}

class PluginMidiAudioThread : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(PluginMidiAudioThread, MappedControllersNeitherAllocateNorOpenFiles)
{
    if (!qvxThreadCalls::counting())
        GTEST_SKIP() << "the sanitizer's allocator takes the library's allocations";
    PluginCopy copy(Registry::Beside, GetParam() ? "qualitymode = true" : "");
    storeRack(copy);
    qvxVst2Loader loader(copy.library());
    Effect effect(loader);
    ASSERT_NE(effect.get(), nullptr);
    effect.start(48000.0f, 256);
    effect.dispatch(effSetProgram, 0, 1);
    ASSERT_EQ(effect.text(effGetProgramName), "Mapped");
    ASSERT_TRUE(held(effect).read);
    ASSERT_TRUE(held(effect).halfRate);

    std::vector<float> l(256), r(256);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = float(0.3 * std::sin(double(i) * 0.05));
    float* io[2] = {l.data(), r.data()};
    VstMidiEvent halfRate{};
    halfRate.type = kVstMidiType;
    halfRate.byteSize = sizeof(VstMidiEvent);
    halfRate.midiData[0] = char(0xb0);
    halfRate.midiData[1] = kHalfRateController;
    halfRate.midiData[2] = 127;
    VstMidiEvent preDelay = halfRate;
    preDelay.midiData[1] = kPreDelayController;
    VstEvents list{};
    list.numEvents = 2;
    list.events[0] = reinterpret_cast<VstEvent*>(&halfRate);
    list.events[1] = reinterpret_cast<VstEvent*>(&preDelay);
    // This thread runs the blocks: the audio thread.
    for (int b = 0; b < 4; ++b)
        effect.get()->processReplacing(effect.get(), io, io, 256);

    long heap = 0, frees = 0, opens = 0;
    for (int32_t value : {127, 0, 64}) {
        preDelay.midiData[2] = char(value);
        {
            qvxThreadCalls::Watch watch;
            effect.dispatch(effProcessEvents, 0, 0, &list);
            for (int b = 0; b < 8; ++b)
                effect.get()->processReplacing(effect.get(), io, io, 256);
            heap += watch.heap();
            frees += watch.frees();
            opens += watch.opens();
        }
        // The pre-delay control runs 0 to 100 ms; the switch's map value
        // turns it off.
        const float wanted = 100.0f * float(value) / 127.0f;
        EXPECT_TRUE(qvxTest::waitUntil([&] {
            const Held h = held(effect);
            return !h.halfRate && h.preDelayMs == wanted;
        })) << value;
    }
    EXPECT_EQ(heap, 0);
    EXPECT_EQ(frees, 0);
    EXPECT_EQ(opens, 0);
}
INSTANTIATE_TEST_SUITE_P(BothEngines, PluginMidiAudioThread, ::testing::Values(false, true));
