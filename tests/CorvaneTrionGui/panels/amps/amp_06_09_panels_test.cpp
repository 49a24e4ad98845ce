// The knob panels of amp_06 and amp_09, each with a tremolo: every knob sets
// its own parameter and tells the host (the tremolo's speed 167 and depth
// 166 on both, amp_09's tone cut on the presence parameter 247), every knob
// shows its parameter again, and a module switched off keeps its knobs grey
// through the reflect that follows.
#include "tests/CorvaneTrionGui/panels/amps/ampPanelTables.h"

using namespace ampPanels;

namespace {

const std::vector<KnobRow> kAmp06 = {
    {"IDS_EQ_BASS", 244, "Amp Bass (tone control)"},     {"IDS_EQ_MID", 245, "Amp Mid (tone control)"},
    {"IDS_EQ_TREBLE", 246, "Amp Treble (tone control)"}, {"IDS_GAIN1", 106, "Gain type 1"},
    {"IDS_GAIN2", 107, "Gain type 2"},                   {"IDS_OUTPUT_ADJUST", 248, "Poweramp Output level"},
    {"IDS_DRIVE", 23, "Power amp drive"},                {"IDS_TREMOLO_DEPTH", 166, "Tremolo depth"},
    {"IDS_TREMOLO_SPEED", 167, "Tremolo speed"},         {"IDS_PRESENCE", 247, "Amp Presence"},
};
const std::vector<KnobRow> kAmp09 = {
    {"IDS_BASS", 244, "Amp Bass (tone control)"},   {"IDS_TREBLE", 246, "Amp Treble (tone control)"},
    {"IDS_TONECUT", 247, "Amp Presence"},           {"IDS_TREMOLO_SPEED", 167, "Tremolo speed"},
    {"IDS_TREMOLO_DEPTH", 166, "Tremolo depth"},    {"IDS_GAIN1", 106, "Gain type 1"},
    {"IDS_GAIN2", 107, "Gain type 2"},              {"IDS_GAIN3", 108, "Gain type 3"},
    {"IDS_OUTPUT_ADJUST", 248, "Poweramp Output level"},
};

struct KnobPanel {
    const char* kind;
    const std::vector<KnobRow>* rows;
    wxPoint header;
};
const KnobPanel kPanels[] = {{"amp_06", &kAmp06, wxPoint(650, 60)}, {"amp_09", &kAmp09, wxPoint(674, 55)}};

template <typename E>
class Amp0609PanelsTest : public AmpBench<E> {};
TYPED_TEST_SUITE(Amp0609PanelsTest, Engines);

}  // namespace

TYPED_TEST(Amp0609PanelsTest, EachKnobSetsItsParameterAndTellsTheHost)
{
    for (const KnobPanel& p : kPanels) {
        SCOPED_TRACE(p.kind);
        ASSERT_NE(this->open(p.kind), nullptr);
        EXPECT_EQ(this->headerPosition(), p.header);
        this->dragEveryKnob(*p.rows);
    }
}

TYPED_TEST(Amp0609PanelsTest, AReflectShowsEveryParameterOnItsKnob)
{
    for (const KnobPanel& p : kPanels) {
        SCOPED_TRACE(p.kind);
        ASSERT_NE(this->open(p.kind), nullptr);
        this->reflectEveryKnob(*p.rows);
    }
}

TYPED_TEST(Amp0609PanelsTest, SwitchedOffTheKnobsTakeTheModuleValuesAndStayGrey)
{
    for (const KnobPanel& p : kPanels) {
        SCOPED_TRACE(p.kind);
        ASSERT_NE(this->open(p.kind), nullptr);
        for (size_t k = 0; k < p.rows->size(); ++k)
            this->setFloat((*p.rows)[k].id, distinctValue((*p.rows)[k], k));
        // OnEnableDisable greys, then reflects: the values arrive, the grey stays.
        this->setActive(false);
        for (size_t k = 0; k < p.rows->size(); ++k) {
            auto* c = this->template control<qvxControl>((*p.rows)[k].xrcId);
            EXPECT_FALSE(c->IsThisEnabled()) << (*p.rows)[k].xrcId;
            EXPECT_FLOAT_EQ(c->fValue, distinctValue((*p.rows)[k], k)) << (*p.rows)[k].xrcId;
        }
        EXPECT_TRUE(this->panel->m_pEnableButton->IsThisEnabled());
        this->setActive(true);
        for (const KnobRow& row : *p.rows)
            EXPECT_TRUE(this->template control<qvxControl>(row.xrcId)->IsThisEnabled()) << row.xrcId;
    }
}
