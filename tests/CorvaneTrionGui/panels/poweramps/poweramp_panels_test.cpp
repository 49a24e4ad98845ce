// The power amps' panels made as the rack makes them, in both engines, from
// the shipped skin: each knob dragged and the Clean switch clicked as the
// user does sets its parameter and tells the host; the reflect and the enable
// step read the module back where each panel says.
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelTables.h"

using namespace qvxPanelBench;
using namespace qvxPanelTables;

namespace {

template <typename E>
class PowerampPanelsTest : public FamilyBench<E> {};
TYPED_TEST_SUITE(PowerampPanelsTest, Engines);

struct Knob {
    const char* xrcId;
    int32_t id;
};
struct Table {
    const char* kind;
    std::vector<Knob> knobs;
    wxPoint header;
    bool readsBackOnEnable;
};

const Knob kOut{"IDS_OUTPUT_ADJUST", 248}, kDrive{"IDS_DRIVE", 23};

std::vector<Table> tables()
{
    return {
        {"power_tolvikHexan", {kOut, {"IDS_RESONANCE", 261}, {"IDS_PRESENCE", 247}}, {674, 58}, true},
        {"power_tolvikFernhold", {kOut, {"IDS_RESONANCE", 261}, {"IDS_PRESENCE", 247}}, {674, 58}, true},
        {"power_tolvikRostan", {kOut}, {674, 58}, false},
        {"power_01", {kDrive, kOut}, {674, 5}, false},
        {"power_02", {kDrive, kOut}, {674, 5}, false},
        {"power_03", {kOut, kDrive, {"IDS_PRESENCE", 247}}, {614, 5}, true},
        {"power_04", {kOut, kDrive}, {674, 5}, true},
        {"power_05", {{"IDS_PRESENCE", 199}, {"IDS_MASTER", 23}, kOut}, {674, 5}, true},
        {"power_06", {{"IDS_PRESENCE", 199}, kOut, kDrive}, {674, 5}, false},
    };
}

}  // namespace

TYPED_TEST(PowerampPanelsTest, EveryPowerAmpPanelIsMadeFromTheShippedSkinWithAllItsControls)
{
    this->makesEveryPanel({"power_tolvikHexan", "power_tolvikFernhold", "power_tolvikRostan", "power_01", "power_02",
                           "power_03", "power_04", "power_05", "power_06"});
}

TYPED_TEST(PowerampPanelsTest, EveryKnobSetsItsParameterAndTheEnableStepReadsBackWhereThePanelSays)
{
    for (const Table& t : tables()) {
        SCOPED_TRACE(t.kind);
        qvxModulePanel* panel = this->openAlone(t.kind);
        ASSERT_NE(panel, nullptr);
        for (const Knob& k : t.knobs)
            this->dragsKnob(k.xrcId, k.id);
        wxPoint at;
        panel->getButtonPosition(at);
        EXPECT_EQ(at, t.header);
        // Every knob's parameter changed behind the panel's back.
        for (const Knob& k : t.knobs)
            this->setFloat(k.id, 3.25f);
        panel->OnEnableDisable();
        for (const Knob& k : t.knobs)
            EXPECT_EQ(this->template control<qvxControl>(k.xrcId)->fValue == 3.25f, t.readsBackOnEnable) << k.xrcId;
        this->reflect();
        for (const Knob& k : t.knobs)
            EXPECT_FLOAT_EQ(this->template control<qvxControl>(k.xrcId)->fValue, 3.25f) << k.xrcId;
    }
}

TYPED_TEST(PowerampPanelsTest, CleanSwitchTellsTheHostAndShowsTheModule)
{
    this->openAlone("power_02");
    auto* clean = this->template control<qvxPushButton>("IDS_CLEAN");
    ASSERT_NE(clean, nullptr);
    this->clicksButton("IDS_CLEAN", 121, false, true);
    // A stored switch shows without anything sent.
    for (bool on : {true, false}) {
        this->setBool(121, on);
        this->clearNotified();
        this->reflect();
        EXPECT_EQ(clean->isPressed(), on);
        EXPECT_EQ(this->notified(), 0u);
    }
}

TYPED_TEST(PowerampPanelsTest, AKnobFollowsAProgramHostAutomationAndAController)
{
    this->openAlone("power_05");
    this->followsTheModule("IDS_PRESENCE", 199);
}

TYPED_TEST(PowerampPanelsTest, ValuesThatAreNoNumbersLeaveEveryControlFinite)
{
    for (const char* kind : {"power_tolvikHexan", "power_02", "power_05"}) {
        SCOPED_TRACE(kind);
        this->openAlone(kind);
        this->oddValuesLeaveEveryControlFinite({23, 199, 247, 248, 261});
    }
}
