// Teardown of the product engine: every module and its panel goes exactly
// once, the shared bank manager goes with the last engine, and an engine
// deleted by its wrapper calls nothing on the half-destroyed wrapper. Meant
// to run under the sanitizers as well (QVX_SANITIZE).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "storage/programs/qvxPresetManager.h"
#include "engine/core/utl_splitter.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

using namespace cvxTest;
using namespace qvxTestModules;

namespace {

template <typename P>
class TeardownTest : public ::testing::Test {
protected:
    using Engine = typename P::Engine;
    void TearDown() override { qvxEngineTest::installSink(nullptr); }
    DataFolder data;
};
TYPED_TEST_SUITE(TeardownTest, ProductTypes);

}  // namespace

TYPED_TEST(TeardownTest, EveryModuleAndPanelGoesOnce)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::Quality;
    ProductSink rack;
    qvxEngineTest::installSink(&rack);
    const int live = liveModules().load();
    {
        std::unique_ptr<Xi_miscNativeAccess> engine(new typename TestFixture::Engine(nullptr));
        auto* e = static_cast<typename TestFixture::Engine*>(engine.get());
        e->createGUI(nullptr);
        e->template add<test_stereo>();
        e->template add<test_all>();
        e->insertModuleAt(new utl_splitter_merge<T, Q>(e), 1);   // brings splitters A and B
        e->template add<test_mono>();
        ASSERT_EQ(e->getModuleCount(), 6);
        for (int32_t k = 0; k < e->getModuleCount(); ++k)
            ASSERT_NE(e->getGUI(k, nullptr, nullptr), nullptr);
        e->addMidiMapEntry(-1, QVX_PARAM_OUTPUT_LEVEL, 0xb0, 7);
        EXPECT_EQ(liveModules().load(), live + 3);
    }
    // Deleted through the interface: the product engine's own teardown ran.
    EXPECT_EQ(liveModules().load(), live);
    ASSERT_EQ(rack.destroyedPanels.size(), 6u);
    std::vector<qvxPanelHandle> made(rack.destroyedPanels);
    std::sort(made.begin(), made.end());
    EXPECT_EQ(std::unique(made.begin(), made.end()), made.end());
    EXPECT_EQ(rack.mainPanelDestroyed, 0);   // the main panel belongs to its window parent
}

TYPED_TEST(TeardownTest, TheBankManagerGoesWithTheLastEngine)
{
    const int32_t before = qvxPresetManagerReferences();
    auto first = std::make_unique<typename TestFixture::Engine>(nullptr);
    auto second = std::make_unique<ProductEngine<float, 0>>(nullptr);
    auto third = std::make_unique<ProductEngine<double, 1>>(nullptr);
    EXPECT_EQ(qvxPresetManagerReferences(), before + 3);
    EXPECT_EQ(first->getPresetManager(), second->getPresetManager());
    EXPECT_EQ(first->getPresetManager(), third->getPresetManager());
    second.reset();
    first.reset();
    EXPECT_EQ(qvxPresetManagerReferences(), before + 1);
    third.reset();
    EXPECT_EQ(qvxPresetManagerReferences(), before);
}

TYPED_TEST(TeardownTest, AnEngineWithAnOpenHostEditLeavesItsWrapperAlone)
{
    constexpr int Q = TypeParam::Quality;
    const int live = liveModules().load();
    {
        RecordingWrapper wrapper;
        auto* e = new typename TestFixture::Engine(&wrapper);
        if constexpr (Q == 0)
            wrapper.setFloatEngine(0, e);
        else
            wrapper.setDoubleEngine(0, e);
        wrapper.selectEngine(0, Q);
        e->template add<test_all>();
        e->beginAutomationGesture();
        EXPECT_TRUE(e->sendAutomationFloat(PARAM_GAIN, 2.0f));
        EXPECT_EQ(wrapper.edits, std::vector<int32_t>{8});
    }
    // The wrapper's own teardown deleted the engine: no hook was called on
    // the wrapper by then (that would abort), and the module went.
    EXPECT_EQ(liveModules().load(), live);
}
