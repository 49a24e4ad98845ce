// A module switched on or off from the audio thread (a mapped controller, a
// host's automation) writes no session-log row there: the log formats and
// writes a file, and the rows of the skip it raises are routine. Switched
// from any other thread the rows are kept. One session log per process,
// hence an executable of its own.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/message/qvxLog.h"
#include "platform/qvxThread.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/support/qvxTestSupport.h"

using namespace cvxTest;

namespace {

// An engine with one delay, this thread its audio thread.
template <typename T, int Q>
struct Rig {
    Rig()
    {
        engine.postCtor(-1, -1);
        engine.setExternalSampleRate(48000.0f);
        while (engine.getModuleCount() > 0)
            engine.deleteModule(engine.getChain().back());
        engine.insertModuleLast(engine.findModuleCore("delay"));
        EXPECT_EQ(engine.getModuleCount(), 1);
        std::vector<float> l(256, 0.0f), r(256, 0.0f);
        float* io[2] = {l.data(), r.data()};
        engine.processHostBlock(io, io, 256);
        EXPECT_EQ(engine.getCriticalThreadId(), qvxCurrentThreadId());
        engine.addMidiMapEntry(0, QVX_PARAM_MODULE_ENABLE, 0xb0, 7);
    }
    // Switched by a controller and by a host's value on the audio thread,
    // then once from another thread.
    void switchFromBothThreads()
    {
        for (int32_t value : {0, 127, 0, 127})
            engine.onMidiMessage(0xb0, 7, value);
        Xi_miscCoreAccess* module = engine.getChain().front();
        module->setParameterBool(QVX_PARAM_MODULE_ENABLE, false);
        std::thread([&] { module->setParameterBool(QVX_PARAM_MODULE_ENABLE, true); }).join();
        EXPECT_TRUE(module->isActive());
    }
    RecordingWrapper wrapper;
    ProductEngine<T, Q> engine{&wrapper};
};

}  // namespace

TEST(SkipRowsLog, NoRowFromTheAudioThreadAndTheRowsKeptElsewhere)
{
    DataFolder folder;
    Rig<float, 0> single;
    Rig<double, 1> wide;
    ASSERT_TRUE(qvxStartSessionLog("skip rows"));
    single.switchFromBothThreads();
    wide.switchFromBothThreads();
    qvxStopSessionLog();
    const std::string page = qvxTest::readFile(folder.dir.file("Session.htm"));
    ASSERT_FALSE(page.empty());
    // One switch off the audio thread per engine.
    EXPECT_EQ(qvxTest::occurrences(page, "doSkipProcessing = 1"), 2u);
    EXPECT_EQ(qvxTest::occurrences(page, "dontSkipProcessing = 0"), 2u);
}
