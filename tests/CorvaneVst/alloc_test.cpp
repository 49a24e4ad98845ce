// Neither processReplacing nor processEvents allocates on the audio thread,
// with a rack of real kinds (an amp, a cabinet, a reverb, a delay), blocks
// of 1 to 16384 frames (longer than the host announced) and program changes
// among them. Its own executable: the counting allocator replaces operator
// new for the whole process.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/CorvaneVst/engineStore.h"
#include "tests/support/qvxAllocationCounter.h"

using namespace vstTest;

namespace {

// Two programs of the same rack, told apart by their output level; the
// shipped speaker models beside them.
void storeRack(const PluginCopy& copy)
{
    std::filesystem::copy(std::string(QVX_SOURCE_DIR) + "/data/speakers", copy.data() + "/speakers",
                          std::filesystem::copy_options::recursive);
    withEngine(copy, [](Xi_miscNativeAccess& engine) {
        for (const char* kind : {"amp_04", "speaker_01", "reverb_2", "delay"}) {
            const int32_t index = engine.findModuleCore(kind);
            ASSERT_GE(index, 0) << kind;
            engine.insertModuleLast(index);
        }
        ASSERT_EQ(engine.getModuleCount(), 4);
        engine.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, -6.0f);
        ASSERT_EQ(engine.saveProgram("Rack", 0, "Rack quiet", 1), 1);
        engine.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, 0.0f);
        ASSERT_EQ(engine.saveProgram("Rack", 0, "Rack", 2), 2);
    });
}

bool waitForProgramName(const Effect& effect, const std::string& name)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (effect.text(effGetProgramName) != name) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

TEST(CorvaneVstAudio, NoAllocationOnTheAudioThread)
{
#ifdef QVX_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator takes the library's allocations";
#endif
    PluginCopy copy;
    storeRack(copy);
    qvxVst2Loader loader(copy.library());
    Effect effect(loader);
    ASSERT_NE(effect.get(), nullptr);
    effect.start(48000.0f, 512);
    effect.dispatch(effSetProgram, 0, 2);
    ASSERT_EQ(effect.text(effGetProgramName), "Rack");

    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = 32;   // logged once, on the first list
    note.midiData[0] = 0x90;
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    VstMidiEvent cc = note;
    cc.byteSize = 24;
    cc.midiData[0] = 0xb0;
    cc.midiData[1] = 7;
    VstMidiEvent program = cc;
    program.midiData[0] = 0xc0;
    VstEvents list{};
    list.numEvents = 2;
    list.events[0] = reinterpret_cast<VstEvent*>(&note);
    list.events[1] = reinterpret_cast<VstEvent*>(&cc);
    VstEvents change{};
    change.numEvents = 1;
    change.events[0] = reinterpret_cast<VstEvent*>(&program);

    // The counter sees the library's allocations.
    const long start = t_allocations;
    void* chunk = nullptr;
    EXPECT_GT(effect.dispatch(effGetChunk, 1, 0, &chunk), 0);
    EXPECT_GT(t_allocations - start, 0);

    std::vector<float> l(16384), r(16384);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = float(0.3 * std::sin(double(i) * 0.05));
    float* io[2] = {l.data(), r.data()};
    // The first list logs its odd byte size; the first blocks fill the rack.
    effect.dispatch(effProcessEvents, 0, 0, &list);
    effect.get()->processReplacing(effect.get(), io, io, 512);

    long audio = 0;
    const auto counted = [&](auto&& call) {
        const long before = t_allocations;
        call();
        audio += t_allocations - before;
    };
    for (int k = 0; k < 40; ++k) {
        counted([&] { effect.dispatch(effProcessEvents, 0, 0, &list); });
        for (int32_t n : {1, 64, 4096, 16384, 333})
            counted([&] { effect.get()->processReplacing(effect.get(), io, io, n); });
        if (k % 10 == 5) {
            // A program change among the events: loaded elsewhere while
            // the blocks go on.
            program.midiData[1] = uint8_t(k % 20 == 5 ? 1 : 2);
            counted([&] { effect.dispatch(effProcessEvents, 0, 0, &change); });
            for (int b = 0; b < 20; ++b)
                counted([&] { effect.get()->processReplacing(effect.get(), io, io, 512); });
            EXPECT_TRUE(waitForProgramName(effect, k % 20 == 5 ? "Rack quiet" : "Rack"));
        }
    }
    EXPECT_EQ(audio, 0);
}
