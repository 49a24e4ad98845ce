// The knob-only panels of amp_01 and amp_05: every knob sets its own
// parameter and tells the host, every knob shows its parameter again, and
// switching the module off greys the whole face but the enable button.
#include "tests/CorvaneTrionGui/panels/amps/ampPanelTables.h"

using namespace ampPanels;

namespace {

const std::vector<KnobRow> kAmp01 = {
    {"IDS_EQ_BASS", 244, "Amp Bass (tone control)"},   {"IDS_EQ_MID", 245, "Amp Mid (tone control)"},
    {"IDS_EQ_TREBLE", 246, "Amp Treble (tone control)"}, {"IDS_GAIN1", 106, "Gain type 1"},
    {"IDS_GAIN2", 107, "Gain type 2"},                 {"IDS_GAIN3", 108, "Gain type 3"},
    {"IDS_OUTPUT_ADJUST", 248, "Poweramp Output level"}, {"IDS_DRIVE", 23, "Power amp drive"},
    {"IDS_BLEND1", 122, nullptr},                      {"IDS_BLEND2", 123, nullptr},
    {"IDS_BLEND3", 124, nullptr},
};
const std::vector<KnobRow> kAmp05 = {
    {"IDS_EQ_BASS", 244, "Amp Bass (tone control)"},   {"IDS_EQ_MID", 245, "Amp Mid (tone control)"},
    {"IDS_EQ_TREBLE", 246, "Amp Treble (tone control)"}, {"IDS_GAIN1", 106, "Gain type 1"},
    {"IDS_OUTPUT_ADJUST", 248, "Poweramp Output level"}, {"IDS_DRIVE", 23, "Power amp drive"},
};

struct KnobPanel {
    const char* kind;
    const std::vector<KnobRow>* rows;
};
const KnobPanel kPanels[] = {{"amp_01", &kAmp01}, {"amp_05", &kAmp05}};

template <typename E>
class Amp0105PanelsTest : public AmpBench<E> {};
TYPED_TEST_SUITE(Amp0105PanelsTest, Engines);

}  // namespace

TYPED_TEST(Amp0105PanelsTest, EachKnobSetsItsParameterAndTellsTheHost)
{
    for (const KnobPanel& p : kPanels) {
        SCOPED_TRACE(p.kind);
        ASSERT_NE(this->open(p.kind), nullptr);
        this->dragEveryKnob(*p.rows);
    }
}

TYPED_TEST(Amp0105PanelsTest, AReflectShowsEveryParameterOnItsKnobAndTouchesNoEnableState)
{
    for (const KnobPanel& p : kPanels) {
        SCOPED_TRACE(p.kind);
        ASSERT_NE(this->open(p.kind), nullptr);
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
        for (bool active : {false, true}) {
            this->setActive(active);
            for (wxWindow* child : this->panel->GetChildren())
                EXPECT_EQ(child->IsThisEnabled(), active || child == this->panel->m_pEnableButton)
                    << static_cast<const char*>(child->GetName().utf8_str());
        }
    }
}
