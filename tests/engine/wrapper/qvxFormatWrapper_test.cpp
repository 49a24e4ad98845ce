// The format wrapper: its two tables of engines, forwarding, operations sent
// to every engine, fixed answers, the engine switch around a block, and the
// engines it owns.
#include <gtest/gtest.h>

#include <memory>

#include "tests/engine/core/qvxEngineTestSupport.h"

using namespace qvxEngineTest;

namespace {

// Every test gets its own wrapper and its own deletion count. Engines are made inside the tests,
// so they come into being after SetUp has run, while the wrapper member is already constructed
// before it.
class FormatWrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataFolder();
        MessageLog::record();
    }
    // The wrapper takes ownership of the engine, so the returned pointer is only borrowed: it
    // dangles once the entry is replaced, its channel is destroyed or the wrapper goes away. The
    // engine is also given the address of destroyed, which lets a test count deletions.
    TestEngine<float, 0>* addFloat(int32_t channel)
    {
        auto* e = new TestEngine<float, 0>(&wrapper, &destroyed);
        wrapper.setFloatEngine(channel, e);
        return e;
    }
    TestEngine<double, 1>* addDouble(int32_t channel)
    {
        auto* e = new TestEngine<double, 1>(&wrapper, &destroyed);
        wrapper.setDoubleEngine(channel, e);
        return e;
    }
    // One block of constant 1.0 through the wrapper; the left output.
    std::vector<float> block(int32_t n)
    {
        // The same pointers serve as input and output, so the block is processed in place and l
        // holds the result on return. Where nothing processes the block, the 1.0 written here
        // comes back.
        std::vector<float> l(size_t(n), 1.0f), r(size_t(n), 1.0f);
        float* io[3] = {l.data(), r.data(), nullptr};
        wrapper.processHostBlock(io, io, n);
        return l;
    }
    // Runs an engine's start ramps out: about 10,000 silent samples, then
    // 10,000 rising (counted at its internal rate).
    static void settle(Xi_miscNativeAccess* e, float value)
    {
        // 25 blocks of 1024 make 25,600 samples, which covers both ramps of 10,000 with some to
        // spare. The engine is called directly and not through the wrapper, so an engine that is
        // not current can be settled too.
        for (int k = 0; k < 25; ++k) {
            std::vector<float> l(1024, value), r(1024, value);
            float* io[3] = {l.data(), r.data(), nullptr};
            e->processHostBlock(io, io, 1024);
        }
    }

    // Declared before the wrapper so that it is destroyed after it: engines deleted by the
    // wrapper's destructor still write to this counter.
    int destroyed = 0;
    TestWrapper wrapper;
};

}  // namespace

TEST_F(FormatWrapperTest, PrepareProcessingAndsTheAnswersAndStopsAtTheFirstRefusal)
{
    // With nothing to ask, the combined answer is true.
    EXPECT_TRUE(wrapper.prepareProcessing());   // no engine at all
    auto* f0 = addFloat(0);
    f0->prepareAnswer = false;
    EXPECT_FALSE(wrapper.prepareProcessing());
    auto* d0 = addDouble(0);
    auto* f1 = addFloat(1);
    // f0 still refuses and is asked before the two new engines, so their call counts must stay at
    // 0. Once f0 agrees, one more pass reaches each of them exactly once.
    EXPECT_FALSE(wrapper.prepareProcessing());
    EXPECT_EQ(d0->prepareCalls, 0);
    EXPECT_EQ(f1->prepareCalls, 0);
    f0->prepareAnswer = true;
    EXPECT_TRUE(wrapper.prepareProcessing());
    EXPECT_EQ(d0->prepareCalls, 1);
    EXPECT_EQ(f1->prepareCalls, 1);
}

TEST_F(FormatWrapperTest, BroadcastsReachEveryEngineCurrentOrNot)
{
    auto* f0 = addFloat(0);
    auto* d0 = addDouble(0);
    auto* f5 = addFloat(5);
    // Only f0 is current. The 64-bit engine on the same channel and the engine on channel 5 show
    // that the calls below do not depend on the selection.
    wrapper.selectEngine(0, 0);
    wrapper.setExternalSampleRate(48000.0f);
    wrapper.setChannels(1);
    wrapper.setLimiter(true);
    wrapper.setAuxFlag(false);
    wrapper.doSkipProcessing(true, false);
    // The engines are instances of different templates, so each is cast to the common base to give
    // the list a single element type.
    for (Xi_miscNativeAccess* e : {static_cast<Xi_miscNativeAccess*>(f0), static_cast<Xi_miscNativeAccess*>(d0),
                                   static_cast<Xi_miscNativeAccess*>(f5)}) {
        EXPECT_EQ(e->getSampleRate(), 48000.0f);
        EXPECT_TRUE(e->getLimiter());
        EXPECT_FALSE(e->getAuxFlag());
    }
    EXPECT_EQ(f5->getSkipCounter(), 1);
    EXPECT_EQ(d0->getChannels(), 1);
    EXPECT_EQ(f5->getChannels(), 1);
    wrapper.dontSkipProcessing();
    EXPECT_EQ(d0->getSkipCounter(), 0);
}

TEST_F(FormatWrapperTest, StockDeletionGoesToChannelZeroOfBothTables)
{
    auto* f0 = addFloat(0);
    auto* d0 = addDouble(0);
    auto* f3 = addFloat(3);
    // The current engine is deliberately one that must not get the call, so forwarding to the
    // selection would fail the test.
    wrapper.selectEngine(3, 0);
    wrapper.deleteModuleFromStock("vsthost");
    EXPECT_EQ(f0->stockDeletions, std::vector<std::string>{"vsthost"});
    EXPECT_EQ(d0->stockDeletions, std::vector<std::string>{"vsthost"});
    EXPECT_TRUE(f3->stockDeletions.empty());
}

TEST_F(FormatWrapperTest, ForwardsToTheCurrentEngineAndPassesMidiAsBytes)
{
    auto* f0 = addFloat(0);
    auto* d0 = addDouble(0);
    wrapper.selectEngine(0, 1);
    EXPECT_EQ(wrapper.getCurrentEngine(), d0);
    EXPECT_TRUE(wrapper.isOversampling() == false);   // a fixed answer, not forwarded
    EXPECT_EQ(wrapper.getInternalSampleRate(), 176400.0f);
    wrapper.setProgramName("Lead");
    char name[QVX_PROGRAM_NAME_BUFFER];
    wrapper.getProgramName(name);
    EXPECT_STREQ(name, "Lead");
    EXPECT_EQ(f0->getProgramNameString(), "");
    // Each argument is cut to its low eight bits: 0x1b0 becomes 0xb0, 300 becomes 300 - 256 = 44,
    // and -1 becomes 255.
    EXPECT_EQ(wrapper.onMidiMessage(0x1b0, 300, -1), 1);
    ASSERT_EQ(d0->midi.size(), 1u);
    EXPECT_EQ(d0->midi[0], (std::array<int32_t, 3>{0xb0, 44, 255}));
}

TEST_F(FormatWrapperTest, ProgramsBanksOptionsAndAutomationAnswerFixedValues)
{
    auto* f0 = addFloat(0);
    wrapper.selectEngine(0, 0);
    // Gives the engine a real entry, so an empty map from the wrapper cannot simply mirror an
    // empty engine.
    f0->addMidiMapEntry(0, 1, 0xb0, 7);
    EXPECT_TRUE(wrapper.getParamMap().empty());
    // An entry pushed into the returned map must not show up in the next call's answer.
    wrapper.getParamMap().push_back(qvxMidiMapEntry{});
    EXPECT_TRUE(wrapper.getParamMap().empty());
    // The defaults passed here (5, "x" and true) differ from the expected answers, which proves
    // that they are ignored.
    EXPECT_EQ(wrapper.readOptionInt(nullptr, "unit_height", 5), -1);
    EXPECT_EQ(wrapper.readOptionString(nullptr, "log", "x"), "");
    EXPECT_FALSE(wrapper.getOptionBool("log", true));
    EXPECT_EQ(wrapper.openOptions(true), nullptr);
    EXPECT_EQ(wrapper.getCurrentBank(), -1);
    EXPECT_EQ(wrapper.getCurrentProgramID(), -1);
    EXPECT_EQ(wrapper.newBank(), -1);
    EXPECT_EQ(wrapper.findModuleCore("utl_splitter_a"), -1);
    EXPECT_EQ(wrapper.getProgramTypeName(), "");
    EXPECT_EQ(wrapper.getControlCallback(), nullptr);
    EXPECT_FALSE(wrapper.reserved2());
    EXPECT_EQ(wrapper.getHostAutomationFloat_0_1_Now(0), 0.0f);
    EXPECT_EQ(wrapper.getPresetManager(), nullptr);
    // Both variables start with values other than the expected ones, so the test sees that the
    // wrapper overwrites them even though it returns false. The address is merely a non-null one
    // and is not read through.
    uint8_t* chunk = reinterpret_cast<uint8_t*>(&destroyed);
    int32_t length = 5;
    EXPECT_FALSE(wrapper.getPreset(&chunk, &length));
    EXPECT_EQ(chunk, nullptr);
    EXPECT_EQ(length, 0);
    // Answered by the wrapper, so the engine keeps its own state.
    wrapper.setSwitchFade(false);
    EXPECT_FALSE(f0->getSwitchFadeOut());
    wrapper.OnStopStream();
}

TEST_F(FormatWrapperTest, PendingSwitchFadesTheOldEngineOutAndTheNewOneIn)
{
    auto* f0 = addFloat(0);
    auto* d0 = addDouble(0);
    wrapper.selectEngine(0, 0);
    settle(f0, 1.0f);
    // Silence in the 64-bit engine's resampler, so its fade-in starts from 0.
    settle(d0, 0.0f);

    // Half a request is no request.
    wrapper.requestSwitchToChannel(0, -1);
    std::vector<float> plain = block(100);
    EXPECT_EQ(plain[50], 1.0f);
    EXPECT_EQ(wrapper.getCurrentEngine(), f0);
    EXPECT_FALSE(d0->getSwitchFadeIn());

    wrapper.requestSwitchToChannel(0, 1);
    std::vector<float> out = block(100);
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    // The fade is linear over the 100-sample block, so the gain at sample 50 is 0.5. Applied
    // twice, it gives 0.5 * 0.5 = 0.25, while sample 0 still has gain 1.
    EXPECT_NEAR(out[50], 0.25f, 1e-6f);   // faded before and after the chain
    EXPECT_EQ(wrapper.getCurrentEngine(), d0);
    // Both halves of the request are cleared once it has been carried out, so the next block does
    // not switch again.
    EXPECT_EQ(wrapper.getPendingChannel(), -1);
    EXPECT_EQ(wrapper.getPendingPrecision(), -1);
    EXPECT_TRUE(d0->getSwitchFadeIn());   // takes effect in its first block
    EXPECT_FALSE(f0->getSwitchFadeOut());

    // The 64-bit engine fades its oversampled block, which its low-pass
    // smooths and delays by a few samples.
    std::vector<float> in = block(100);
    EXPECT_NEAR(in[0], 0.0f, 1e-3f);
    // The rising gain is also 0.5 at the middle and is applied twice, hence 0.25 again. The wider
    // tolerance allows for the low-pass.
    EXPECT_NEAR(in[50], 0.25f, 0.03f);
    // This output is dropped: it gives the filter a block to run out the fade before the steady
    // level is checked.
    block(100);
    EXPECT_NEAR(block(100)[50], 1.0f, 1e-6f);
}

TEST_F(FormatWrapperTest, SelectingAnEmptyOrUnknownEntryLeavesNoEngine)
{
    addFloat(0);
    wrapper.selectEngine(0, 1);
    EXPECT_EQ(wrapper.getCurrentEngine(), nullptr);
    // 2 names neither table, as 0 is the float one and 1 the double one. CHANNELS, used next, is
    // one past the last valid channel.
    wrapper.selectEngine(0, 2);
    EXPECT_EQ(wrapper.getCurrentEngine(), nullptr);
    wrapper.selectEngine(qvxFormatWrapper::CHANNELS, 0);
    EXPECT_EQ(wrapper.getCurrentEngine(), nullptr);
    EXPECT_EQ(wrapper.getFloatEngine(-1), nullptr);
    // No engine: a block passes untouched rather than failing.
    EXPECT_EQ(block(8)[3], 1.0f);
}

TEST_F(FormatWrapperTest, OwnsItsEnginesAndDeletesThemOnce)
{
    {
        // A wrapper of its own in an inner scope, so its destructor has run before the last count
        // is checked.
        TestWrapper own;
        own.setFloatEngine(0, new TestEngine<float, 0>(&own, &destroyed));
        own.setDoubleEngine(0, new TestEngine<double, 1>(&own, &destroyed));
        own.setDoubleEngine(7, new TestEngine<double, 1>(&own, &destroyed));
        own.selectEngine(7, 1);
        own.setDoubleEngine(7, new TestEngine<double, 1>(&own, &destroyed));   // replaces and deletes
        EXPECT_EQ(destroyed, 1);
        // The replaced engine was the current one, so the selection must be dropped rather than
        // left pointing at a deleted object.
        EXPECT_EQ(own.getCurrentEngine(), nullptr);
        own.destroyChannel(0);
        // Channel 0 holds an engine in each table, and both go: 1 + 2 = 3.
        EXPECT_EQ(destroyed, 3);
        EXPECT_EQ(own.getFloatEngine(0), nullptr);
        EXPECT_EQ(own.getDoubleEngine(0), nullptr);
    }
    // The replacement on channel 7 goes with the wrapper. Four engines were made and four
    // deletions counted, so none leaked and none was deleted twice.
    EXPECT_EQ(destroyed, 4);
}
