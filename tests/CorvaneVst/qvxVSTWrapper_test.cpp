// The effect in this process, where the loaded library cannot be reached:
// the engine's host hooks as the host receives them, and the private
// channel of the RTAS shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "CorvaneTrion/engine/CvxStockParameters.h"
#include "CorvaneVst/qvxVSTWrapper.h"
#include "platform/vst2/qvxVst2Loader.h"
#include "platform/vst2/qvxVstPrivateChannel.h"
#include "engine/core/qvxAutomation.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

namespace {

struct Told {
    int32_t opcode;
    int32_t index;
    float opt;
};

std::vector<Told>& told()
{
    // The callback is a plain function that can capture nothing, so the log has to be reachable
    // without an object. It has no lock: a test that starts a thread must join it before reading.
    static std::vector<Told> t;
    return t;
}

intptr_t host(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    // The version query is answered but not logged, so it cannot upset the exact message counts
    // below.
    if (opcode == audioMasterVersion)
        return kVstVersion;
    told().push_back({opcode, index, opt});
    return 0;
}

class VSTWrapperTest : public ::testing::Test {
protected:
    // The wrapper is a member and is built before this runs, so whatever its constructor told the
    // host is dropped here.
    void SetUp() override { told().clear(); }
    // The private code travels in the index argument and the kind in the value argument. Passing
    // another code tests that the kind alone is not enough.
    intptr_t send(intptr_t kind, float opt = 0.0f, const char* text = nullptr,
                  int32_t code = QVX_VST_PRIVATE_CODE)
    {
        return qvxVst2Dispatch(wrapper.getAeffect(), effVendorSpecific, code, kind, const_cast<char*>(text), opt);
    }
    // Declared before the wrapper, so it is made first and destroyed last.
    cvxTest::DataFolder folder;
    qvxVSTWrapper wrapper{&host};
};

}  // namespace

// Each hook hands the normalised value to the effect (and so to the engine)
// and then to the host; edits are the host's begin and end requests.
TEST_F(VSTWrapperTest, HostHooksNormaliseAndTellTheHost)
{
    struct Case {
        const char* what;
        std::function<void(qvxVSTWrapper&)> hook;
        float normalised;
    };
    // The float case is (-6 + 32) / 64 = 0.40625. An int at its minimum is expected at 0.01, not
    // 0.
    const Case cases[] = {
        {"int at its maximum is held at 1", [](qvxVSTWrapper& w) { w.setParameterAutomatedInt(18, 10, 0, 10); }, 1.0f},
        {"int at its minimum", [](qvxVSTWrapper& w) { w.setParameterAutomatedInt(18, 0, 0, 10); }, 0.01f},
        {"float", [](qvxVSTWrapper& w) { w.setParameterAutomatedFloat(18, -6.0f, -32.0f, 32.0f); }, 0.40625f},
        {"bool on", [](qvxVSTWrapper& w) { w.setParameterAutomatedBool(18, true); }, 1.0f},
        {"bool off", [](qvxVSTWrapper& w) { w.setParameterAutomatedBool(18, false); }, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told().clear();
        c.hook(wrapper);
        ASSERT_EQ(told().size(), 1u);
        EXPECT_EQ(told()[0].opcode, audioMasterAutomate);
        EXPECT_EQ(told()[0].index, 18);
        EXPECT_NEAR(told()[0].opt, c.normalised, 1e-6);
        // Reading the value back shows that the effect took it too, not only the host.
        EXPECT_NEAR(wrapper.getParameter(18), c.normalised, 1e-6);
    }
    told().clear();
    wrapper.beginEdit(7);
    wrapper.endEdit(7);
    ASSERT_EQ(told().size(), 2u);
    EXPECT_EQ(told()[0].opcode, 43);
    EXPECT_EQ(told()[1].opcode, 44);
    EXPECT_EQ(told()[1].index, 7);
    EXPECT_EQ(wrapper.getHostFormatName(), "VST");
}

TEST_F(VSTWrapperTest, PrivateChannelOffsetsAndTexts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float opt;
        int32_t offset;
    };
    // Offsets are cut towards zero, NaN gives 0, and values beyond int32_t stop at its limits,
    // where a plain cast would be undefined.
    const Case cases[] = {{12.9f, 12}, {-3.7f, -3}, {nan, 0}, {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}, {0.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opt);
        EXPECT_EQ(send(QVX_VST_PRIVATE_GUI_OFFSET_X, c.opt), 0);
        EXPECT_EQ(send(QVX_VST_PRIVATE_GUI_OFFSET_Y, -c.opt), 0);
        EXPECT_EQ(wrapper.getGuiOffsetX(), c.offset);
        // The limits are swapped by hand because -INT32_MIN overflows and -INT32_MAX is one short
        // of INT32_MIN. An ordinary case is 12.9, which gives 12 for X and -12 for Y.
        EXPECT_EQ(wrapper.getGuiOffsetY(), std::isnan(c.opt) ? 0 : c.offset == INT32_MIN ? INT32_MAX
                                                                : c.offset == INT32_MAX ? INT32_MIN
                                                                                        : -c.offset);
    }
    send(QVX_VST_PRIVATE_GUI_OVERRIDES, 0, "bStayOnTop");
    send(QVX_VST_PRIVATE_GUI_OVERRIDES, 0, "bStayOnTop bDummy");
    // The second text replaces the first; appending would leave bStayOnTop in it twice.
    EXPECT_EQ(wrapper.getGuiOverrides(), "bStayOnTop bDummy");
    EXPECT_EQ(send(QVX_VST_PRIVATE_LOG_TEXT, 0, nullptr), 0);
    EXPECT_EQ(send(QVX_VST_PRIVATE_LOG_TEXT, 0, "from the shell"), 0);

    // Kind 2, unknown kinds and any other code change nothing.
    send(QVX_VST_PRIVATE_GUI_OFFSET_X, 40.0f);
    EXPECT_EQ(send(QVX_VST_PRIVATE_UNUSED, 99.0f, "x"), 0);
    EXPECT_EQ(send(77, 99.0f, "x"), 0);
    EXPECT_EQ(send(-1, 99.0f, "x"), 0);
    for (intptr_t kind : {0, 4, 5})
        EXPECT_EQ(send(kind, 99.0f, "x", QVX_VST_PRIVATE_CODE + 1), 0);
    // 40 was set just before and the ignored messages carried 99, so a stray write would show.
    EXPECT_EQ(wrapper.getGuiOffsetX(), 40);
    EXPECT_EQ(wrapper.getGuiOverrides(), "bStayOnTop bDummy");
    EXPECT_TRUE(qvxIsAutomationAllowed());
    EXPECT_GE(wrapper.getCurrentEngine()->findModuleCore("vsthost"), 0);
}

// A whole change is told to an opened host, never from the thread that runs
// the blocks: from there it waits for the next editor idle.
TEST_F(VSTWrapperTest, WholeChangeToldOffTheAudioThread)
{
    // Counts this opcode alone, as opening the effect may log other messages.
    auto displayUpdates = [] {
        return std::count_if(told().begin(), told().end(),
                             [](const Told& t) { return t.opcode == audioMasterUpdateDisplay; });
    };
    wrapper.parametersChangedAsAWhole();
    EXPECT_EQ(displayUpdates(), 0) << "before the host opened the effect";
    qvxVst2Dispatch(wrapper.getAeffect(), effOpen);
    wrapper.parametersChangedAsAWhole();
    EXPECT_EQ(displayUpdates(), 1);

    // Running a block is what makes this the audio thread, so processReplacing must come before
    // the change.
    std::thread audio([this] {
        std::vector<float> l(64), r(64);
        float* channels[2] = {l.data(), r.data()};
        wrapper.getAeffect()->processReplacing(wrapper.getAeffect(), channels, channels, 64);
        wrapper.parametersChangedAsAWhole();
    });
    audio.join();
    // Still 1: the change made on the audio thread is pending, and the join makes the log fit to
    // read here.
    EXPECT_EQ(displayUpdates(), 1);
    qvxVst2Dispatch(wrapper.getAeffect(), effEditIdle);
    EXPECT_EQ(displayUpdates(), 2);
    qvxVst2Dispatch(wrapper.getAeffect(), effEditIdle);
    EXPECT_EQ(displayUpdates(), 2) << "told once";
}

// Process-wide effects: checked in a child process of their own.
TEST_F(VSTWrapperTest, UnderRtasNoHostModuleAndNoAutomation)
{
    // Each failed check adds one to the exit code, so 0 means that all held. The module and the
    // automation are first shown to work, so that their absence afterwards can be put down to the
    // message.
    EXPECT_EXIT(
        {
            int failures = 0;
            Xi_miscNativeAccess* engine = wrapper.getCurrentEngine();
            told().clear();
            engine->sendAutomationFloat(CvxStockIds::kOutputLevel, -6.0f);
            failures += told().empty();   // the engine reports to its host before
            failures += engine->findModuleCore("vsthost") < 0;
            failures += send(QVX_VST_PRIVATE_UNDER_RTAS) != 0;
            failures += engine->findModuleCore("vsthost") != -1;
            failures += wrapper.getFloatEngine(0)->createNewModule("vsthost") != nullptr;
            failures += qvxIsAutomationAllowed();
            told().clear();
            engine->sendAutomationFloat(CvxStockIds::kOutputLevel, -3.0f);
            failures += !told().empty();
            failures += send(QVX_VST_PRIVATE_UNDER_RTAS) != 0;   // again: nothing left to delete
            std::exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}
