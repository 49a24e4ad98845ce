// The Jorx and Tierce panels: three channels chosen by a three-position
// lever (0 clean, 1 crunch, 2 ultra) or by three select buttons, each only
// ever setting its own bool true; the clean channel greys the second gain
// (and on the Jorx the noise gate and fat switch); the Tierce relabels its
// gain knobs by channel; the Jorx fat switch (on at position 0) sends only a
// change and keeps it from the host.
#include "CorvaneTrion/modules/amps/amp_tolvikHexan.h"
#include "CorvaneTrion/modules/amps/amp_tolvikJorx.h"
#include "CorvaneTrion/modules/amps/amp_tolvikTierce.h"
#include "tests/CorvaneTrionGui/panels/amps/ampPanelTables.h"

#include "widgets/controls/qvxFilmStripKnob.h"

using namespace ampPanels;

namespace {

const std::vector<KnobRow> kJorxKnobs = {
    {"IDS_FIRST_GAIN", amp_tolvikJorxIds::kFirstGain, "Gain type 1"},
    {"IDS_SECOND_GAIN", amp_tolvikJorxIds::kSecondGain, "Gain type 2"},
    {"IDS_MASTER", amp_tolvikJorxIds::kMaster, "Power amp drive"},
    {"IDS_NOISE_GATE", amp_tolvikJorxIds::kNoiseGate, nullptr},
    {"IDS_BASS", amp_tolvikJorxIds::kAmpBass, "Amp Bass (tone control)"},
    {"IDS_MID", amp_tolvikJorxIds::kAmpMid, "Amp Mid (tone control)"},
    {"IDS_TREBLE", amp_tolvikJorxIds::kAmpTreble, "Amp Treble (tone control)"},
    {"IDS_RESONANCE", amp_tolvikJorxIds::kAmpResonance, nullptr},
    {"IDS_PRESENCE", amp_tolvikJorxIds::kAmpPresence, "Amp Presence"},
    {"IDS_OUTPUT_ADJUST", amp_tolvikJorxIds::kOutputAdjust, "Poweramp Output level"},
};
const std::vector<KnobRow> kTierceKnobs = {
    {"IDS_FIRST_GAIN", amp_tolvikTierceIds::kFirstGain, "Gain type 1"},
    {"IDS_SECOND_GAIN", amp_tolvikTierceIds::kSecondGain, "Gain type 2"},
    {"IDS_MASTER", amp_tolvikTierceIds::kMaster, "Power amp drive"},
    {"IDS_BASS", amp_tolvikTierceIds::kAmpBass, "Amp Bass (tone control)"},
    {"IDS_MID", amp_tolvikTierceIds::kAmpMid, "Amp Mid (tone control)"},
    {"IDS_TREBLE", amp_tolvikTierceIds::kAmpTreble, "Amp Treble (tone control)"},
    {"IDS_OUTPUT_ADJUST", amp_tolvikTierceIds::kOutputAdjust, "Poweramp Output level"},
};

// Position n of the lever, its parameter, its stock name and its select
// button. Both heads take their channels and their master on the same ids.
static_assert(amp_tolvikTierceIds::kClean == amp_tolvikJorxIds::kClean &&
              amp_tolvikTierceIds::kCrunch == amp_tolvikJorxIds::kCrunch &&
              amp_tolvikTierceIds::kUltra == amp_tolvikJorxIds::kUltra &&
              amp_tolvikTierceIds::kMaster == amp_tolvikJorxIds::kMaster);
struct Channel {
    int position;
    int32_t id;
    const char* stockName;
    const char* select;
};
const Channel kChannels[] = {
    {0, amp_tolvikJorxIds::kClean, "Type C", "IDC_SELECT_CLEAN"},
    {1, amp_tolvikJorxIds::kCrunch, "Type B", "IDC_SELECT_CRUNCH"},
    {2, amp_tolvikJorxIds::kUltra, "Type A", "IDC_SELECT_ULTRA"},
};

struct Head {
    const char* kind;
    const std::vector<KnobRow>* knobs;
    std::vector<const char*> cleanGreys;   // controls the clean channel greys
};
const Head kHeads[] = {
    {"amp_tolvikJorx", &kJorxKnobs, {"IDS_SECOND_GAIN", "IDS_NOISE_GATE", "IDS_FAT_SWITCH"}},
    {"amp_tolvikTierce", &kTierceKnobs, {"IDS_SECOND_GAIN"}},
};

template <typename E>
class JorxTiercePanelsTest : public AmpBench<E> {
protected:
    qvxControl* c(const char* id) { return this->template control<qvxControl>(id); }
    // The module holds channel ch alone; the lever shows it; the clean
    // channel's greys follow; a Tierce shows its labels.
    void expectChannel(const Head& head, const Channel& ch)
    {
        for (const Channel& other : kChannels)
            EXPECT_EQ(this->getBool(other.id), other.id == ch.id) << other.id;
        EXPECT_EQ(wholeReading(*c("IDS_CHANNEL")), float(ch.position));
        for (const char* id : head.cleanGreys)
            EXPECT_EQ(c(id)->IsThisEnabled(), ch.position != 0) << id;
        if (std::string(head.kind) == "amp_tolvikTierce") {
            auto* first = this->template control<qvxFilmStripControl>("IDS_FIRST_GAIN");
            auto* second = this->template control<qvxFilmStripControl>("IDS_SECOND_GAIN");
            EXPECT_EQ(first->m_labelText, ch.position == 0 ? "VOLUME" : "GAIN");
            EXPECT_EQ(second->m_labelText, ch.position == 0 ? "" : "VOLUME");
        }
    }
};
TYPED_TEST_SUITE(JorxTiercePanelsTest, Engines);

}  // namespace

TYPED_TEST(JorxTiercePanelsTest, TheChannelLeverSetsItsChannelTrueAndTheFaceFollows)
{
    for (const Head& head : kHeads) {
        SCOPED_TRACE(head.kind);
        ASSERT_NE(this->open(head.kind), nullptr);
        EXPECT_EQ(this->headerPosition(), wxPoint(674, 58));
        qvxControl* lever = this->c("IDS_CHANNEL");
        ASSERT_NE(lever, nullptr);
        for (const Channel& ch : {kChannels[0], kChannels[2], kChannels[1], kChannels[0]}) {
            SCOPED_TRACE(ch.position);
            lever->setValue(float(ch.position) + 0.5f);
            const size_t from = this->mark();
            this->scrollEvent(lever);
            this->expectHostTold(from, ch.stockName);
            this->expectChannel(head, ch);
        }
        // The user's drag: up from clean, then down again.
        for (int dy : {-70, 70}) {
            const size_t from = this->mark();
            this->drag(lever, dy);
            this->until([&] {
                const int k = int(wholeReading(*lever));
                return this->mark() > from && k >= 0 && k <= 2 && this->getBool(kChannels[k].id);
            });
            const int n = int(wholeReading(*lever));
            ASSERT_TRUE(n >= 0 && n <= 2) << lever->fValue;
            this->expectChannel(head, kChannels[n]);
        }
    }
}

TYPED_TEST(JorxTiercePanelsTest, ALeverPositionOutsideTheThreeSendsNothingButStillReflects)
{
    for (const Head& head : kHeads) {
        SCOPED_TRACE(head.kind);
        ASSERT_NE(this->open(head.kind), nullptr);
        this->setBool(kChannels[1].id, true);
        this->reflect();
        qvxControl* lever = this->c("IDS_CHANNEL");
        lever->setMax(3.0f);
        lever->setValue(3.5f);
        this->c("IDS_MASTER")->setValue(9.75f);
        const size_t from = this->mark();
        this->scrollEvent(lever);
        this->expectHostTold(from, nullptr);
        this->expectChannel(head, kChannels[1]);
        EXPECT_FLOAT_EQ(this->c("IDS_MASTER")->fValue, this->getFloat(amp_tolvikJorxIds::kMaster))
            << "no reflect followed";
    }
}

TYPED_TEST(JorxTiercePanelsTest, TheSelectButtonsChooseTheirChannel)
{
    for (const Head& head : kHeads) {
        SCOPED_TRACE(head.kind);
        ASSERT_NE(this->open(head.kind), nullptr);
        for (const Channel& ch : {kChannels[0], kChannels[1], kChannels[2], kChannels[0]}) {
            SCOPED_TRACE(ch.select);
            const size_t from = this->mark();
            this->click(this->template control<qvxPushButton>(ch.select));
            this->until([&] { return this->mark() > from && this->getBool(ch.id); });
            this->expectHostTold(from, ch.stockName);
            this->expectChannel(head, ch);
        }
    }
}

TYPED_TEST(JorxTiercePanelsTest, KnobsSetTheirParametersAndShowThemAgain)
{
    for (const Head& head : kHeads) {
        SCOPED_TRACE(head.kind);
        ASSERT_NE(this->open(head.kind), nullptr);
        this->setBool(kChannels[2].id, true);   // no knob greyed
        this->reflect();
        this->dragEveryKnob(*head.knobs);
        this->reflectEveryKnob(*head.knobs);
    }
}

TYPED_TEST(JorxTiercePanelsTest, TheReflectWritesWholePositionsInTheMiddleOrJustAbove)
{
    ASSERT_NE(this->open("amp_tolvikJorx"), nullptr);
    qvxControl* lever = this->c("IDS_CHANNEL");
    qvxControl* fat = this->c("IDS_FAT_SWITCH");
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "plain");
        lever->INTEGER_LOCKED = fat->INTEGER_LOCKED = locked;
        const float step = locked ? 0.5f : 0.00001f;
        for (const Channel& ch : kChannels) {
            this->setBool(ch.id, true);
            this->reflect();
            EXPECT_FLOAT_EQ(lever->fValue, std::min(float(ch.position) + step, lever->rangeTop())) << ch.id;
        }
        for (bool on : {true, false}) {
            this->setBool(amp_tolvikJorxIds::kFat, on);
            this->reflect();
            EXPECT_FLOAT_EQ(fat->fValue, std::min((on ? 0.0f : 1.0f) + step, fat->rangeTop())) << on;
        }
    }
    lever->INTEGER_LOCKED = fat->INTEGER_LOCKED = true;
}

TYPED_TEST(JorxTiercePanelsTest, TheFatSwitchSendsOnlyAChangeKeepsItFromTheHostAndThenReflects)
{
    ASSERT_NE(this->open("amp_tolvikJorx"), nullptr);
    this->setBool(amp_tolvikJorxIds::kUltra, true);
    this->setBool(amp_tolvikJorxIds::kFat, true);
    this->reflect();
    qvxControl* fat = this->c("IDS_FAT_SWITCH");
    struct Step {
        float value;
        bool fat;        // the fat bool afterwards
        bool reflects;   // it changed, so the panel reflected
    };
    const Step steps[] = {{0.5f, true, false}, {1.5f, false, true}, {1.5f, false, false}, {0.5f, true, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        fat->setValue(s.value);
        this->c("IDS_MASTER")->setValue(9.75f);
        const size_t from = this->mark();
        this->scrollEvent(fat);
        EXPECT_EQ(this->getBool(amp_tolvikJorxIds::kFat), s.fat);
        this->expectHostTold(from, nullptr);
        EXPECT_EQ(this->c("IDS_MASTER")->fValue == 9.75f, !s.reflects);
    }
}

TYPED_TEST(JorxTiercePanelsTest, SwitchedOffEveryListedControlGreysInEveryChannel)
{
    for (const Head& head : kHeads) {
        SCOPED_TRACE(head.kind);
        ASSERT_NE(this->open(head.kind), nullptr);
        for (const Channel& ch : kChannels) {
            this->setBool(ch.id, true);
            this->setActive(false);
            for (wxWindow* child : this->panel->GetChildren())
                EXPECT_EQ(child->IsThisEnabled(), child == this->panel->m_pEnableButton)
                    << static_cast<const char*>(child->GetName().utf8_str()) << " channel " << ch.position;
            this->setActive(true);
            this->expectChannel(head, ch);
        }
    }
}

// A skin that carries the head's four buttons gets them bound: high input
// and lead inverted and told to the host, bright and crunch plain and kept
// from it; each press redraws the panel.
TYPED_TEST(JorxTiercePanelsTest, AJorxSkinWithTheHeadsButtonsGetsThemBound)
{
    std::string skin = this->sourceSkin("panels_amps.xrc");
    const std::string anchor = "<object class=\"wxPanel\" name=\"IDS_AMP_TOLVIKJorx_GUI\">";
    const size_t at = skin.find(anchor);
    ASSERT_NE(at, std::string::npos);
    std::string buttons;
    int x = 400;
    for (const char* id : {"IDS_HIGH_INPUT", "IDS_LEAD_CHANNEL", "IDS_BRIGHT", "IDS_CRUNCH"}) {
        buttons += std::string("<object class=\"qvxPushButton\" name=\"") + id + "\"><pos>" + std::to_string(x) +
                   ",122</pos><BITMAP_PATH>skins</BITMAP_PATH><Type>86</Type><STICKY>1</STICKY></object>\n";
        x += 40;
    }
    skin.insert(at + anchor.size(), "\n" + buttons);
    // The log first: its start moves the test to a fresh data folder.
    this->startLog();
    this->replaceSkinFile("panels_amps.xrc", skin);
    ASSERT_NE(this->open("amp_tolvikJorx"), nullptr);
    EXPECT_EQ(qvxTest::occurrences(this->logPage(), "no control"), 0u);

    // The Jorx has no high-input parameter: the host hears of the Hexan's
    // input switch, the module ignores it and reads as false, so the button
    // shows pressed.
    auto* highInput = this->template control<qvxPushButton>("IDS_HIGH_INPUT");
    ASSERT_NE(highInput, nullptr);
    EXPECT_TRUE(highInput->isPressed());
    for (int k = 0; k < 2; ++k) {
        const size_t from = this->mark();
        this->click(highInput);
        this->until([&] { return this->mark() > from && highInput->isPressed(); });
        this->expectHostTold(from, "Clean");
        ASSERT_GT(this->host.reports.size(), from);
        EXPECT_EQ(this->host.reports.back().value, 1.0f) << "released, it sends the input switch as true";
        EXPECT_TRUE(highInput->isPressed());
    }

    struct Press {
        const char* button;
        int32_t id;
        bool inverted;
        const char* told;   // null: the host hears nothing
    };
    // The Hexan's ids, which the Jorx takes as its channels.
    const Press presses[] = {{"IDS_BRIGHT", amp_tolvikHexanIds::kBright, false, nullptr},
                             {"IDS_CRUNCH", amp_tolvikHexanIds::kCrunch, false, nullptr},
                             {"IDS_LEAD_CHANNEL", amp_tolvikHexanIds::kRhythmChannel, true, "Type A"}};
    for (const Press& p : presses) {
        SCOPED_TRACE(p.button);
        auto* b = this->template control<qvxPushButton>(p.button);
        ASSERT_NE(b, nullptr);
        const bool wasPressed = b->isPressed();
        const size_t from = this->mark();
        this->click(b);
        this->until([&] { return b->isPressed() != wasPressed; });
        EXPECT_EQ(this->getBool(p.id), p.inverted ? wasPressed : !wasPressed);
        this->expectHostTold(from, p.told);
    }
}
