// The panels of amp_03 and amp_04: their knobs, and the two-position clean
// switch on its bool, true at position 0 and false at any higher position,
// whatever the lock and the Ctrl key say; a reflect puts the switch in the
// middle of its position (0.5 and 1.5 when locked, just above the whole
// number when not), so the switch read again gives the same bool.
#include "CorvaneTrion/modules/amps/amp_03.h"
#include "CorvaneTrion/modules/amps/amp_04.h"
#include "tests/CorvaneTrionGui/panels/amps/ampPanelTables.h"

#include "widgets/controls/qvxControlReading.h"

using namespace ampPanels;

namespace {

// The presence row shifts the output level to index 5, so a reflect sets it to -20 + 3.5 * 5 =
// -2.5; in the amp_04 table it stands at index 4 and gets -6.
const std::vector<KnobRow> kAmp03 = {
    {"IDS_EQ_BASS", qvxcGenericAmpIds::kAmpBass, "Amp Bass (tone control)"},
    {"IDS_EQ_MID", qvxcGenericAmpIds::kAmpMid, "Amp Mid (tone control)"},
    {"IDS_EQ_TREBLE", qvxcGenericAmpIds::kAmpTreble, "Amp Treble (tone control)"},
    {"IDS_GAIN1", amp_03Ids::kGain1, "Gain type 1"},
    {"IDS_PRESENCE", qvxcGenericAmpIds::kAmpPresence, "Amp Presence"},
    {"IDS_OUTPUT_ADJUST", qvxcGenericAmpIds::kOutputAdjust, "Poweramp Output level"},
    {"IDS_DRIVE", amp_03Ids::kDrive, "Power amp drive"},
};
const std::vector<KnobRow> kAmp04 = {
    {"IDS_EQ_BASS", qvxcGenericAmpIds::kAmpBass, "Amp Bass (tone control)"},
    {"IDS_EQ_MID", qvxcGenericAmpIds::kAmpMid, "Amp Mid (tone control)"},
    {"IDS_EQ_TREBLE", qvxcGenericAmpIds::kAmpTreble, "Amp Treble (tone control)"},
    {"IDS_GAIN1", amp_04Ids::kGain1, "Gain type 1"},
    {"IDS_OUTPUT_ADJUST", qvxcGenericAmpIds::kOutputAdjust, "Poweramp Output level"},
    {"IDS_DRIVE", amp_04Ids::kDrive, "Power amp drive"},
};

// What differs between the two panels: the knob table, the place of the enable button and the id
// under which the clean bool is read and set.
struct SwitchPanel {
    const char* kind;
    const std::vector<KnobRow>* rows;
    wxPoint header;
    int32_t cleanSwitch;
};
const SwitchPanel kPanels[] = {{"amp_03", &kAmp03, wxPoint(674, 5), amp_03Ids::kCleanSwitch},
                               {"amp_04", &kAmp04, wxPoint(674, 11), amp_04Ids::kCleanSwitch}};

template <typename E>
class Amp0304PanelsTest : public AmpBench<E> {};
TYPED_TEST_SUITE(Amp0304PanelsTest, Engines);

}  // namespace

TYPED_TEST(Amp0304PanelsTest, EachKnobSetsItsParameterAndShowsItAgain)
{
    for (const SwitchPanel& p : kPanels) {
        SCOPED_TRACE(p.kind);
        ASSERT_NE(this->open(p.kind), nullptr);
        EXPECT_EQ(this->headerPosition(), p.header);
        // Taken before the drags, so the name check at the end covers every report of both the
        // drags and the reflect.
        const size_t from = this->mark();
        this->dragEveryKnob(*p.rows);
        this->reflectEveryKnob(*p.rows);
        // This panel's table has no presence row, so no knob handled here may make the host hear
        // that name.
        if (std::string(p.kind) == "amp_04") {
            for (const std::string& name : this->namesSince(from))
                EXPECT_NE(name, "Amp Presence");
        }
    }
}

TYPED_TEST(Amp0304PanelsTest, TheCleanSwitchDraggedSendsTrueOnlyAtPositionZero)
{
    for (const SwitchPanel& p : kPanels) {
        SCOPED_TRACE(p.kind);
        ASSERT_NE(this->open(p.kind), nullptr);
        auto* s = this->template control<qvxControl>("IDS_CLEANSWITCH");
        ASSERT_NE(s, nullptr);
        // The drags below count on the locked range, which reaches one whole step above fMax.
        ASSERT_TRUE(s->INTEGER_LOCKED);
        // Up to the top end of the locked range (fMax + 1), then back down.
        for (int dy : {-80, 80}) {
            // A fresh mark for each direction, so a report from the drag up cannot pass for one
            // from the drag down.
            const size_t from = this->mark();
            this->drag(s, dy);
            // The whole-number position, held between the range's ends: with a range of 0 to 1, a
            // value of 2.0 floors to 2 and is cut to 1, which must send false. It reads fValue
            // anew at each call, so the wait below follows the moving switch.
            auto position = [s] {
                return std::max(std::ceil(s->fMin), std::min(std::floor(s->fMax), std::floor(s->fValue)));
            };
            // Both conditions are needed: the bool may agree with the position before the drag has
            // been handled, and only a new report shows that the event arrived. A timeout is not
            // checked here, as the expectations below then fail with the value shown.
            this->until([&] { return this->mark() > from && this->getBool(p.cleanSwitch) == (position() == 0.0f); });
            EXPECT_EQ(this->getBool(p.cleanSwitch), position() == 0.0f) << s->fValue;
            this->expectHostTold(from, "Clean");
        }
    }
}

TYPED_TEST(Amp0304PanelsTest, TheSwitchReadingIgnoresTheLockAndCtrlAndClampsTheTopEnd)
{
    ASSERT_NE(this->open("amp_03"), nullptr);
    auto* s = this->template control<qvxControl>("IDS_CLEANSWITCH");
    ASSERT_NE(s, nullptr);
    struct Case {
        float value;
        bool locked;
        bool ctrl;
        bool sent;
    };
    // The values lie close to either side of 1, where the bool flips, and at or beyond the ends:
    // 2.0 still counts as position 1 and sends false, -0.5 counts as position 0 and sends true.
    const Case cases[] = {
        {0.0f, true, false, true},       {0.99f, true, false, true},   {1.00001f, true, false, false},
        {2.0f, true, false, false},      {0.99f, false, false, true},  {1.00001f, false, false, false},
        {0.99f, false, true, true},      {0.5f, false, true, true},    {1.5f, true, true, false},
        {-0.5f, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.locked ? " locked" : "") << (c.ctrl ? " ctrl" : ""));
        s->INTEGER_LOCKED = c.locked;
        qvxPanelBench::held() = c.ctrl;
        s->fValue = c.value;
        // The opposite first, so that the event has something to change.
        this->setBool(amp_03Ids::kCleanSwitch, !c.sent);
        // Marked after the setBool above, so only what the scroll event causes is counted as told
        // to the host.
        const size_t from = this->mark();
        this->scrollEvent(s);
        EXPECT_EQ(this->getBool(amp_03Ids::kCleanSwitch), c.sent);
        this->expectHostTold(from, "Clean");
    }
    // The Ctrl state is held outside the fixture, so it is put back for whatever runs next.
    qvxPanelBench::held() = false;
    s->INTEGER_LOCKED = true;
}

TYPED_TEST(Amp0304PanelsTest, AReflectPutsTheSwitchInItsPositionAndReadingItAgainSendsTheSameBool)
{
    for (const SwitchPanel& p : kPanels) {
        SCOPED_TRACE(p.kind);
        ASSERT_NE(this->open(p.kind), nullptr);
        auto* s = this->template control<qvxControl>("IDS_CLEANSWITCH");
        ASSERT_NE(s, nullptr);
        struct Case {
            bool clean;
            bool locked;
            float shown;
        };
        // Locked, the bool true shows as 0.5 and false as 1.5; unlocked they show just above 0 and
        // 1. The lock is set before each reflect because the shown value depends on it.
        const Case cases[] = {{true, true, 0.5f}, {false, true, 1.5f}, {true, false, 0.00001f}, {false, false, 1.00001f}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.clean << (c.locked ? " locked" : ""));
            s->INTEGER_LOCKED = c.locked;
            this->setBool(p.cleanSwitch, c.clean);
            this->reflect();
            // A plain switch holds no value above its fMax: 1.00001 stands at 1.
            EXPECT_FLOAT_EQ(s->fValue, std::min(c.shown, s->rangeTop()));
            // The opposite bool goes in without a reflect, so the switch keeps its shown value and
            // the event has to bring c.clean back from that alone.
            this->setBool(p.cleanSwitch, !c.clean);
            this->scrollEvent(s);
            EXPECT_EQ(this->getBool(p.cleanSwitch), c.clean);
        }
        s->INTEGER_LOCKED = true;
    }
}
