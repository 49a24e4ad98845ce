// The power amps' panels made as the rack makes them, in both engines, from
// the shipped skin: each knob dragged and the Clean switch clicked as the
// user does sets its parameter and tells the host; the reflect and the enable
// step read the module back where each panel says.
#include "CorvaneTrion/modules/poweramps/power_01.h"
#include "CorvaneTrion/modules/poweramps/power_02.h"
#include "CorvaneTrion/modules/poweramps/power_03.h"
#include "CorvaneTrion/modules/poweramps/power_04.h"
#include "CorvaneTrion/modules/poweramps/power_05.h"
#include "CorvaneTrion/modules/poweramps/power_06.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikFernhold.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikHexan.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikRostan.h"
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelTables.h"

using namespace qvxPanelBench;
using namespace qvxPanelTables;

namespace {

// Adds nothing to FamilyBench. Because the base depends on E, the tests must reach its members
// through this->, and its member templates through this->template, or the names are not found.
template <typename E>
class PowerampPanelsTest : public FamilyBench<E> {};
TYPED_TEST_SUITE(PowerampPanelsTest, Engines);

struct Knob {
    // The control's name in the skin. It must point to a string literal, since the table is
    // returned by value while this pointer is copied as it is.
    const char* xrcId;
    int32_t id;
};
struct Table {
    const char* kind;
    std::vector<Knob> knobs;
    // The point getButtonPosition must give for this panel.
    wxPoint header;
    // Whether OnEnableDisable alone brings changed parameters into the knobs. False is checked as
    // strictly as true: such a panel must keep its old readings until the reflect.
    bool readsBackOnEnable;
};

// One row for each panel, with its knobs in the order they are dragged. A new kind also has to be
// added to the list in the creation test, which does not read this table.
std::vector<Table> tables()
{
    const char* out = "IDS_OUTPUT_ADJUST";
    const char* drive = "IDS_DRIVE";
    return {
        {"power_tolvikHexan",
         {{out, power_tolvikHexanIds::kOutputAdjust},
          {"IDS_RESONANCE", power_tolvikHexanIds::kAmpResonance},
          {"IDS_PRESENCE", power_tolvikHexanIds::kAmpPresence}},
         {674, 58}, true},
        {"power_tolvikFernhold",
         {{out, power_tolvikFernholdIds::kOutputAdjust},
          {"IDS_RESONANCE", power_tolvikFernholdIds::kAmpResonance},
          {"IDS_PRESENCE", power_tolvikFernholdIds::kAmpPresence}},
         {674, 58}, true},
        {"power_tolvikRostan", {{out, power_tolvikRostanIds::kOutputAdjust}}, {674, 58}, false},
        {"power_01", {{drive, power_01Ids::kDrive}, {out, power_01Ids::kOutputAdjust}}, {674, 5}, false},
        {"power_02", {{drive, power_02Ids::kDrive}, {out, power_02Ids::kOutputAdjust}}, {674, 5}, false},
        {"power_03",
         {{out, power_03Ids::kOutputAdjust}, {drive, power_03Ids::kDrive}, {"IDS_PRESENCE", power_03Ids::kAmpPresence}},
         {614, 5}, true},
        {"power_04", {{out, power_04Ids::kOutputAdjust}, {drive, power_04Ids::kDrive}}, {674, 5}, true},
        {"power_05",
         {{"IDS_PRESENCE", power_05Ids::kPresence}, {"IDS_MASTER", power_05Ids::kMaster},
          {out, power_05Ids::kOutputAdjust}},
         {674, 5}, true},
        {"power_06",
         {{"IDS_PRESENCE", power_06Ids::kPresence}, {out, power_06Ids::kOutputAdjust}, {drive, power_06Ids::kDrive}},
         {674, 5}, false},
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
    // The loop keeps the returned vector alive, so t stays valid throughout.
    for (const Table& t : tables()) {
        SCOPED_TRACE(t.kind);
        qvxModulePanel* panel = this->openAlone(t.kind);
        // A failure here ends the whole test, so the kinds after this one are not tried.
        ASSERT_NE(panel, nullptr);
        for (const Knob& k : t.knobs)
            this->dragsKnob(k.xrcId, k.id);
        wxPoint at;
        panel->getButtonPosition(at);
        EXPECT_EQ(at, t.header);
        // Every knob's parameter changed behind the panel's back.
        for (const Knob& k : t.knobs)
            this->setFloat(k.id, 3.25f);
        // Runs before any reflect, so a knob showing 3.25 below can only have got it from this
        // step.
        panel->OnEnableDisable();
        // 3.25 is exact in a float, so == is reliable here. With power_01 the flag is false and
        // the knob must still differ from 3.25, which relies on the drag having left it elsewhere;
        // with power_03 it must equal 3.25.
        for (const Knob& k : t.knobs)
            EXPECT_EQ(this->template control<qvxControl>(k.xrcId)->fValue == 3.25f, t.readsBackOnEnable) << k.xrcId;
        // After a reflect each knob must show 3.25, whatever the row's flag says.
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
    // The switch is not inverted, so pressed means kClean is true, and the host is to be told.
    this->clicksButton("IDS_CLEAN", power_02Ids::kClean, false, true);
    // A stored switch shows without anything sent.
    for (bool on : {true, false}) {
        this->setBool(power_02Ids::kClean, on);
        // Cleared after the parameter is set, so the count of 0 below covers the reflect alone.
        this->clearNotified();
        this->reflect();
        EXPECT_EQ(clean->isPressed(), on);
        EXPECT_EQ(this->notified(), 0u);
    }
}

TYPED_TEST(PowerampPanelsTest, AKnobFollowsAProgramHostAutomationAndAController)
{
    this->openAlone("power_05");
    this->followsTheModule("IDS_PRESENCE", power_05Ids::kPresence);
}

TYPED_TEST(PowerampPanelsTest, ValuesThatAreNoNumbersLeaveEveryControlFinite)
{
    // Each kind gets the same id list, so power_02, for one, is also sent the resonance id of
    // power_tolvikHexan.
    for (const char* kind : {"power_tolvikHexan", "power_02", "power_05"}) {
        SCOPED_TRACE(kind);
        this->openAlone(kind);
        // Every id some power amp's panel sends, whether or not this kind answers it.
        this->oddValuesLeaveEveryControlFinite({power_01Ids::kDrive, power_05Ids::kPresence, power_03Ids::kAmpPresence,
                                                power_01Ids::kOutputAdjust, power_tolvikHexanIds::kAmpResonance});
    }
}
