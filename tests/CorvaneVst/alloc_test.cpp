// Neither processReplacing nor processEvents allocates after the first
// block. Its own executable: the counting allocator replaces operator new
// for the whole process.
#include <gtest/gtest.h>

#include "tests/CorvaneVst/vstHarness.h"
#include "tests/support/qvxAllocationCounter.h"

using namespace vstTest;

TEST(CorvaneVstAudio, NoAllocationAfterTheFirstBlock)
{
#ifdef QVX_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator takes the library's allocations";
#endif
    PluginCopy copy;
    qvxVst2Loader loader(copy.library());
    Effect effect(loader);
    ASSERT_NE(effect.get(), nullptr);
    effect.start(48000.0f, 512);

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
    VstEvents list{};
    list.numEvents = 2;
    list.events[0] = reinterpret_cast<VstEvent*>(&note);
    list.events[1] = reinterpret_cast<VstEvent*>(&cc);

    // The counter sees the library's allocations.
    const long start = g_allocations.load();
    void* chunk = nullptr;
    EXPECT_GT(effect.dispatch(effGetChunk, 1, 0, &chunk), 0);
    EXPECT_GT(g_allocations.load() - start, 0);

    std::vector<float> l(512, 0.1f), r(512, 0.1f);
    float* io[2] = {l.data(), r.data()};
    effect.dispatch(effProcessEvents, 0, 0, &list);
    effect.get()->processReplacing(effect.get(), io, io, 512);

    const long before = g_allocations.load();
    for (int k = 0; k < 200; ++k) {
        effect.dispatch(effProcessEvents, 0, 0, &list);
        effect.get()->processReplacing(effect.get(), io, io, 1 + (k * 37) % 512);
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
}
