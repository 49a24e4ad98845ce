// The rack over a test engine: what a rebuild stacks however often it runs,
// the scroll bar and the wheel against the content's height, a return to the
// top when the content shrinks under a scrolled rack, the chain edits slots
// post (and those whose module has gone), the default-cabinet request
// without a convolver in stock, the drop target, and freezing asked for on
// another thread.
#include "tests/gui/rack/rackTestSupport.h"

#include <thread>

using namespace qvxRackTest;

namespace {

class RackTest : public RackFixture {};

void wheel(wxWindow* target, int rotation)
{
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

TEST_F(RackTest, EmptyRackFillsItsHeightWithOneInsertButtonHoweverOftenItIsRebuilt)
{
    open(5);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Header and H - 1 units fill the rack; only the first has the button.
        EXPECT_EQ(emptyUnits(), 4);
        EXPECT_EQ(insertButtons(), 1);
        EXPECT_EQ(rack->getTotalHeight(), 5 * 64);
        ASSERT_NE(rack->emptyUnit(0), nullptr);
        EXPECT_EQ(rack->emptyUnit(0)->m_pRackBackground, rack->m_pEmptyAbove);
        EXPECT_EQ(rack->emptyUnit(1)->m_pRackBackground, rack->m_pEmptyBelow);
        EXPECT_EQ(rack->emptyUnit(0)->GetPosition(), wxPoint(0, 64));
        EXPECT_EQ(rack->emptyUnit(3)->GetPosition(), wxPoint(0, 256));
        // The button sits in the middle of the first unit's picture.
        wxWindow* button = rack->emptyUnit(0)->FindWindow(XRCID("IDS_INSERT_MODULE_LAST"));
        ASSERT_NE(button, nullptr);
        const wxRect r = button->GetRect();
        EXPECT_NEAR(r.x + r.width / 2, 375, 1);
        EXPECT_NEAR(r.y + r.height / 2, 32, 1);
        rack->refreshModuleConfiguration(round % 2 == 0);
        rack->refreshModuleConfiguration(false);
        settle();
    }
    // Modules take the units' places; the first unit and its button stay.
    append("test_stereo", 3);
    EXPECT_EQ(emptyUnits(), 1);
    EXPECT_EQ(insertButtons(), 1);
    append("test_stereo", 3);
    EXPECT_EQ(emptyUnits(), 1);
    EXPECT_EQ(insertButtons(), 1);
    EXPECT_EQ(rack->modulePanels().size(), 6u);
}

TEST_F(RackTest, ScrollBarAndWheelFollowTheContentAndStopAtBothEnds)
{
    open(5);
    append("test_stereo", 12);
    auto* bar = rack->m_pScrollBar;
    // Header, twelve modules and the first empty unit.
    const int total = 64 + 12 * 64 + 64;
    ASSERT_EQ(rack->getTotalHeight(), total);
    EXPECT_TRUE(bar->IsEnabled());
    EXPECT_EQ(bar->GetRange(), total);
    EXPECT_EQ(bar->GetThumbSize(), 320);
    EXPECT_EQ(bar->GetThumbPosition(), 0);

    // Up at the top: nothing moves.
    wheel(panelAt(3), 120);
    EXPECT_EQ(rack->getScrollY(), 0);
    // One unit per event, from a slot or from the rack itself, down to where
    // the content's end meets the rack's bottom.
    const int bottom = 320 - total;
    int expected = 0;
    for (int i = 0; i < 12; ++i) {
        wheel(i % 2 ? static_cast<wxWindow*>(rack) : panelAt(5), -120);
        expected = std::max(expected - 64, bottom);
        ASSERT_EQ(rack->getScrollY(), expected) << i;
        EXPECT_EQ(bar->GetThumbPosition(), -expected);
    }
    EXPECT_EQ(rack->getScrollY(), bottom);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(panelAt(i)->GetPosition().y, bottom + 64 + 64 * i) << i;
    EXPECT_EQ(rack->emptyUnit(0)->GetPosition().y, bottom + total - 64);
    wheel(rack, 120);
    EXPECT_EQ(rack->getScrollY(), bottom + 64);
    wheel(rack, -120);

    // Scrolled to the end, one module goes: the content would end above the
    // rack's bottom, so the rack returns to the top.
    engine->deleteModule(engine->at(4));
    settle();
    EXPECT_EQ(rack->getScrollY(), 0);
    EXPECT_EQ(rack->modulePanels().front()->GetPosition().y, 64);
    EXPECT_EQ(bar->GetThumbPosition(), 0);
}

TEST_F(RackTest, ContentThatFitsNeitherScrollsNorEnablesTheBar)
{
    open(6);
    append("test_stereo", 2);
    // Header, two modules and three units: 384 = 6 x 64.
    EXPECT_EQ(rack->getTotalHeight(), 384);
    EXPECT_FALSE(rack->m_pScrollBar->IsEnabled());
    EXPECT_EQ(rack->m_pScrollBar->GetRange(), 100);
    for (int rotation : {-120, -120, 120, -120}) {
        wheel(rack, rotation);
        EXPECT_EQ(rack->getScrollY(), 0);
    }
}

TEST_F(RackTest, SlotsPostChainEditsAndAnEditForAModuleThatWentIsDropped)
{
    open(4);
    const int offThread = qvxGenericGUI::offGuiThreadCalls();
    append("test_stereo");
    append("test_mono");
    Xi_miscCoreAccess* first = engine->at(0);
    Xi_miscCoreAccess* second = engine->at(1);

    postEdit("IDS_INSERT_MODULE_AFTER_BY_MODULECORE_WITH_ID", first, engine->kind("test_switch"));
    postEdit("IDS_INSERT_MODULE_BEFORE_BY_MODULECORE_WITH_ID", first, engine->kind("test_all"));
    settle();
    EXPECT_EQ(engine->names(), (std::vector<std::string>{"test_all", "test_stereo", "test_switch", "test_mono"}));
    postEdit("IDS_REPLACE_MODULE_BY_MODULECORE_WITH_ID", second, engine->kind("test_amp"));
    settle();
    EXPECT_EQ(engine->names(), (std::vector<std::string>{"test_all", "test_stereo", "test_switch", "test_amp"}));

    // The module goes before its posted edits are delivered: they are dropped.
    Xi_miscCoreAccess* doomed = engine->at(1);
    postEdit("IDS_REPLACE_MODULE_BY_MODULECORE_WITH_ID", doomed, engine->kind("test_mono"));
    postEdit("IDS_INSERT_MODULE_AFTER_BY_MODULECORE_WITH_ID", doomed, engine->kind("test_mono"));
    postEdit("IDS_DELETE_MODULE_BY_MODULECORE", doomed);
    std::thread other([&] { engine->deleteModule(doomed); });
    other.join();
    postEdit("IDS_DELETE_MODULE_BY_MODULECORE", nullptr);
    settle();
    EXPECT_EQ(engine->names(), (std::vector<std::string>{"test_all", "test_switch", "test_amp"}));
    EXPECT_EQ(rack->modulePanels().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panelAt(i)->GetPosition().y, 64 + 64 * i);

    postEdit("IDS_DELETE_MODULE_BY_MODULECORE", engine->at(2));
    settle();
    EXPECT_EQ(engine->names(), (std::vector<std::string>{"test_all", "test_switch"}));
    EXPECT_EQ(qvxGenericGUI::offGuiThreadCalls(), offThread);
}

TEST_F(RackTest, DefaultCabinetWithoutAConvolverInStockLeavesTheChain)
{
    open(4);
    append("test_amp");
    // test_amp asks for its cabinet when it is made; no kind "convolver".
    EXPECT_EQ(engine->names(), (std::vector<std::string>{"test_amp"}));
    rack->postLoadDefaultCabinet(engine->at(0), TEST_CABINET);
    settle();
    EXPECT_EQ(engine->names(), (std::vector<std::string>{"test_amp"}));
}

namespace {

// A cabinet under the name the rack asks for, which notes where it stood
// when its impulse came.
template <typename T, int Q>
class test_rir : public testModuleBase<T, Q> {
public:
    explicit test_rir(qvxcGenericNative<T, Q>* e) : testModuleBase<T, Q>(e, "convolver", 3, 2, 0)
    {
        this->m_acceptsCabinet = true;
    }
    void loadDefaultCabinet(const std::string& cabinet) override
    {
        testModuleBase<T, Q>::loadDefaultCabinet(cabinet);
        preparedThen = this->isPrepared();
        onRackThen = this->getEngine()->getModuleIndex(this) >= 0;
    }
    bool preparedThen = false, onRackThen = true;
};

}  // namespace

// An amp's cabinet reads its impulse beside the rack, prepared and not yet
// in the chain, and joins it as any insert does, between the fades, while
// the blocks play on. Made under a skip, it silenced the rack for the read
// and then for the slow start a skip ends with, some 400 ms in all.
TEST_F(RackTest, AnAmpsCabinetJoinsWithItsImpulseReadWhileTheRackPlaysOn)
{
    open(4);
    engine->getModuleCores().push_back(MODULE_CORE_INFO("convolver", 3, THE_MODULE_ALLOCATORS(test_rir)));
    append("test_amp");
    EXPECT_EQ(engine->names(), (std::vector<std::string>{"test_amp", "convolver"}));
    auto* cabinet = dynamic_cast<test_rir<float, 0>*>(engine->at(1));
    ASSERT_NE(cabinet, nullptr);
    EXPECT_EQ(cabinet->loadedCabinet, TEST_CABINET);
    EXPECT_TRUE(cabinet->preparedThen);
    EXPECT_FALSE(cabinet->onRackThen);
    EXPECT_EQ(engine->skips, 0);
    EXPECT_EQ(rack->modulePanels().size(), 2u);
}

TEST_F(RackTest, DroppedFilesReachTheRackFromItsSlotsInOrder)
{
    open(3);
    append("test_stereo");
    wxDropTarget* target = rack->GetDropTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(panelAt(0)->GetDropTarget(), target);
    EXPECT_EQ(rack->emptyUnit(0)->GetDropTarget(), target);
    auto* files = dynamic_cast<qvxFileDropTarget*>(target);
    ASSERT_NE(files, nullptr);
    wxArrayString paths;
    paths.Add("/tmp/one.wav");
    paths.Add("/tmp/two.tvqprogram");
    EXPECT_TRUE(files->OnDropFiles(10, 10, paths));
    EXPECT_EQ(rack->dropped, (std::vector<std::string>{"/tmp/one.wav", "/tmp/two.tvqprogram"}));
}

TEST_F(RackTest, FreezeAndRebuildAskedOnAnotherThreadRunOnTheGuiThread)
{
    open(4);
    append("test_stereo");
    const int offThread = qvxGenericGUI::offGuiThreadCalls();
    std::thread other([&] {
        rack->freezeOnce();
        engine->insertModuleLast(engine->kind("test_mono"));
        rack->refreshModuleConfiguration(true);   // not allowed there: posted instead
    });
    other.join();
    EXPECT_EQ(rack->modulePanels().size(), 1u);
    EXPECT_FALSE(rack->isFrozenOnce());
    EXPECT_EQ(qvxGenericGUI::offGuiThreadCalls(), offThread + 1);   // the synchronous request
    settle();
    EXPECT_EQ(rack->modulePanels().size(), 2u);
    EXPECT_FALSE(rack->isFrozenOnce());
}

