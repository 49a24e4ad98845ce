// The knob panels of amp_06 and amp_09, each with a tremolo: every knob sets
// its own parameter and tells the host (the tremolo's speed and depth on
// both, amp_09's tone cut on the amplifier's presence id), every knob
// shows its parameter again, and a module switched off keeps its knobs grey
// through the reflect that follows.
#include "CorvaneTrion/modules/amps/amp_06.h"
#include "CorvaneTrion/modules/amps/amp_09.h"
#include "tests/CorvaneTrionGui/panels/amps/ampPanelTables.h"

using namespace ampPanels;

namespace {

const std::vector<KnobRow> kAmp06 = {
    {"IDS_EQ_BASS", qvxcGenericAmpIds::kAmpBass, "Amp Bass (tone control)"},
    {"IDS_EQ_MID", qvxcGenericAmpIds::kAmpMid, "Amp Mid (tone control)"},
    {"IDS_EQ_TREBLE", qvxcGenericAmpIds::kAmpTreble, "Amp Treble (tone control)"},
    {"IDS_GAIN1", amp_06Ids::kGain1, "Gain type 1"},
    {"IDS_GAIN2", amp_06Ids::kGain2, "Gain type 2"},
    {"IDS_OUTPUT_ADJUST", qvxcGenericAmpIds::kOutputAdjust, "Poweramp Output level"},
    {"IDS_DRIVE", amp_06Ids::kDrive, "Power amp drive"},
    {"IDS_TREMOLO_DEPTH", amp_06Ids::kTremoloDepth, "Tremolo depth"},
    {"IDS_TREMOLO_SPEED", amp_06Ids::kTremoloSpeed, "Tremolo speed"},
    {"IDS_PRESENCE", qvxcGenericAmpIds::kAmpPresence, "Amp Presence"},
};
const std::vector<KnobRow> kAmp09 = {
    {"IDS_BASS", qvxcGenericAmpIds::kAmpBass, "Amp Bass (tone control)"},
    {"IDS_TREBLE", qvxcGenericAmpIds::kAmpTreble, "Amp Treble (tone control)"},
    {"IDS_TONECUT", qvxcGenericAmpIds::kAmpPresence, "Amp Presence"},
    {"IDS_TREMOLO_SPEED", amp_09Ids::kTremoloSpeed, "Tremolo speed"},
    {"IDS_TREMOLO_DEPTH", amp_09Ids::kTremoloDepth, "Tremolo depth"},
    {"IDS_GAIN1", amp_09Ids::kGain1, "Gain type 1"},
    {"IDS_GAIN2", amp_09Ids::kGain2, "Gain type 2"},
    {"IDS_GAIN3", amp_09Ids::kGain3, "Gain type 3"},
    {"IDS_OUTPUT_ADJUST", qvxcGenericAmpIds::kOutputAdjust, "Poweramp Output level"},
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
