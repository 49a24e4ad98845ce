// What the standalone frame asks of an engine beyond the host interface: the
// CPU load passed to the rack, and the snapshot run that makes every kind of
// the stock once for its panel's documentation without touching the rack.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/support/qvxTestModules.h"

using namespace qvxEngineTest;
using namespace qvxTestModules;

namespace {

// Runs an engine with a rack attached and records what it hands to its sink: CPU loads, and a name
// and category for each module documented. The fixture registers the test kinds in the engine's
// stock and opens the rack, and the tests compare the sink's records with the stock. The sink is
// installed before the engine exists and outlives it, so calls made while the engine is built or
// torn down still find it.
class SnapshotSink : public RecordingSink {
public:
    void showCpuLoad(float percent) override { loads.push_back(percent); }
    void writeModuleDocumentation(Xi_miscCoreAccess* module, int32_t category) override
    {
        documented.emplace_back(module->getModuleName(), category);
    }
    std::vector<float> loads;
    std::vector<std::pair<std::string, int32_t>> documented;
};

template <typename P>
class FrameHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataFolder();
        MessageLog::record();
        installSink(&sink);
        engine = std::make_unique<typename P::Engine>();
        registerTestModules(engine->getModuleCores());
        registerSplitterModules(engine->getModuleCores());
        engine->createGUI(nullptr);
    }
    void TearDown() override
    {
        engine.reset();
        installSink(nullptr);
    }
    SnapshotSink sink;
    std::unique_ptr<typename P::Engine> engine;
};

TYPED_TEST_SUITE(FrameHooksTest, EngineTypes);

TYPED_TEST(FrameHooksTest, CpuLoadReachesTheRack)
{
    this->engine->showCpuLoad(12.5f);
    this->engine->showCpuLoad(-1.0f);
    EXPECT_EQ(this->sink.loads, (std::vector<float>{12.5f, -1.0f}));
}

TYPED_TEST(FrameHooksTest, SnapshotsMakeEveryKindOnceAndLeaveTheRack)
{
    auto& engine = *this->engine;
    engine.insertModuleLast(engine.findModuleCore("test_amp"));
    engine.getChain().at(0)->setParameterFloat(PARAM_GAIN, 0.25f);
    engine.deleteModuleFromStock("test_mono");
    // Both counts are taken after the rack has been set up, so the amplifier's own insertion is
    // already in them and a difference can come from the snapshot run alone.
    const size_t rebuilds = this->sink.rebuilds.size();
    const int alive = liveModules().load();

    engine.writeModuleSnapshots();

    std::vector<std::pair<std::string, int32_t>> expected;
    // Quality 0 makes its modules through allocFloat and the other engine through allocDouble, so
    // a kind lacking the allocator for this engine is expected to be passed over. The list is read
    // from the stock after test_mono was deleted, and its order counts too.
    for (const MODULE_CORE_INFO& info : engine.getModuleCores())
        if (TypeParam::Quality == 0 ? info.allocFloat : info.allocDouble)
            expected.emplace_back(info.sname, info.category);
    EXPECT_EQ(this->sink.documented, expected);
    ASSERT_EQ(engine.getModuleCount(), 1);
    float gain = 0.0f;
    engine.getChain().at(0)->getParameterFloat(PARAM_GAIN, &gain);
    EXPECT_EQ(gain, 0.25f);
    EXPECT_EQ(this->sink.rebuilds.size(), rebuilds) << "the rack is not rebuilt";
    EXPECT_EQ(liveModules().load(), alive) << "every module made was deleted";
}

TYPED_TEST(FrameHooksTest, SnapshotsNeedARack)
{
    this->engine->OnDestroyGUI();
    this->engine->writeModuleSnapshots();
    EXPECT_TRUE(this->sink.documented.empty());
}

}  // namespace
