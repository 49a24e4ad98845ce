// The knob-only panels of amp_01 and amp_05: every knob sets its own
// parameter and tells the host, every knob shows its parameter again, and
// switching the module off greys the whole face but the enable button.
#include "CorvaneTrion/modules/amps/amp_01.h"
#include "CorvaneTrion/modules/amps/amp_05.h"
#include "tests/CorvaneTrionGui/panels/amps/ampPanelTables.h"

using namespace ampPanels;

namespace {

// A row's place matters: distinctValue turns index k into the value to reflect, so kBlend3 at
// index 10 gets 0.5 + 0.75 * 10 = 8.0 and the output level at index 6 gets -20 + 3.5 * 6 = 1.0.
// Added or moved rows must keep each value inside its parameter's range.
const std::vector<KnobRow> kAmp01 = {
    {"IDS_EQ_BASS", qvxcGenericAmpIds::kAmpBass, "Amp Bass (tone control)"},
    {"IDS_EQ_MID", qvxcGenericAmpIds::kAmpMid, "Amp Mid (tone control)"},
    {"IDS_EQ_TREBLE", qvxcGenericAmpIds::kAmpTreble, "Amp Treble (tone control)"},
    {"IDS_GAIN1", amp_01Ids::kGain1, "Gain type 1"},
    {"IDS_GAIN2", amp_01Ids::kGain2, "Gain type 2"},
    {"IDS_GAIN3", amp_01Ids::kGain3, "Gain type 3"},
    {"IDS_OUTPUT_ADJUST", qvxcGenericAmpIds::kOutputAdjust, "Poweramp Output level"},
    {"IDS_DRIVE", amp_01Ids::kDrive, "Power amp drive"},
    {"IDS_BLEND1", amp_01Ids::kBlend1, nullptr},
    {"IDS_BLEND2", amp_01Ids::kBlend2, nullptr},
    {"IDS_BLEND3", amp_01Ids::kBlend3, nullptr},
};
const std::vector<KnobRow> kAmp05 = {
    {"IDS_EQ_BASS", qvxcGenericAmpIds::kAmpBass, "Amp Bass (tone control)"},
    {"IDS_EQ_MID", qvxcGenericAmpIds::kAmpMid, "Amp Mid (tone control)"},
    {"IDS_EQ_TREBLE", qvxcGenericAmpIds::kAmpTreble, "Amp Treble (tone control)"},
    {"IDS_GAIN1", amp_05Ids::kGain1, "Gain type 1"},
    {"IDS_OUTPUT_ADJUST", qvxcGenericAmpIds::kOutputAdjust, "Poweramp Output level"},
    {"IDS_DRIVE", amp_05Ids::kDrive, "Power amp drive"},
};

// The rows are pointed to, not copied, so both tables are declared above kPanels.
struct KnobPanel {
    const char* kind;
    const std::vector<KnobRow>* rows;
};
const KnobPanel kPanels[] = {{"amp_01", &kAmp01}, {"amp_05", &kAmp05}};

// Each test runs once per type in Engines. The base depends on E, so the test bodies reach
// inherited members through this->.
template <typename E>
class Amp0105PanelsTest : public AmpBench<E> {};
TYPED_TEST_SUITE(Amp0105PanelsTest, Engines);

}  // namespace

TYPED_TEST(Amp0105PanelsTest, EachKnobSetsItsParameterAndTellsTheHost)
{
    for (const KnobPanel& p : kPanels) {
        SCOPED_TRACE(p.kind);
        ASSERT_NE(this->open(p.kind), nullptr);
        // An ASSERT failing inside the helper returns from the helper alone, so the loop still
        // goes on to the next panel.
        this->dragEveryKnob(*p.rows);
    }
}

TYPED_TEST(Amp0105PanelsTest, AReflectShowsEveryParameterOnItsKnobAndTouchesNoEnableState)
{
    for (const KnobPanel& p : kPanels) {
        SCOPED_TRACE(p.kind);
        ASSERT_NE(this->open(p.kind), nullptr);
        // Off before the reflect: a reflect that enabled a knob on its way would fail the check
        // below.
        this->setActive(false);
        this->reflectEveryKnob(*p.rows);
        for (const KnobRow& row : *p.rows)
            EXPECT_FALSE(this->template control<qvxControl>(row.xrcId)->IsThisEnabled()) << row.xrcId;
    }
}

TYPED_TEST(Amp0105PanelsTest, SwitchingTheModuleOffGreysEverythingButTheEnableButton)
{
    for (const KnobPanel& p : kPanels) {
        SCOPED_TRACE(p.kind);
        ASSERT_NE(this->open(p.kind), nullptr);
        EXPECT_EQ(this->headerPosition(), wxPoint(674, 5));
        // Off comes first, so the second pass shows the controls coming back: with false only the
        // enable button may be enabled, with true every child must be.
        for (bool active : {false, true}) {
            this->setActive(active);
            for (wxWindow* child : this->panel->GetChildren())
                EXPECT_EQ(child->IsThisEnabled(), active || child == this->panel->m_pEnableButton)
                    << static_cast<const char*>(child->GetName().utf8_str());
        }
    }
}
