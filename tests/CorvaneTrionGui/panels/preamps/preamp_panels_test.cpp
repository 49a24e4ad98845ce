// The preamps' panels made as the rack makes them, in both engines, from the
// shipped skin: each control moved or clicked as the user does it sets its
// parameter by the panel's mapping and tells the host where it should; the
// reflect shows the module's channel, switches and dials.
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelTables.h"

#include "widgets/controls/qvxStaticBitmap.h"

using namespace qvxPanelBench;
using namespace qvxPanelTables;

namespace {

template <typename E>
class PreampPanelsTest : public FamilyBench<E> {};
TYPED_TEST_SUITE(PreampPanelsTest, Engines);

// The Rostan dial as the amp's scale reads it: 1..12 onto 0..10.
float dialLevel(float d)
{
    return std::clamp((d - 1.0f) * 11.0f / 12.0f, 0.0f, 10.0f);
}

struct Knob {
    const char* xrcId;
    int32_t id;
    Mapping map;
};
struct Button {
    const char* xrcId;
    int32_t id;
    bool inverted, notify;
};
struct Table {
    const char* kind;
    std::vector<Knob> knobs;
    std::vector<Button> buttons;
};

const Knob kEq[] = {{"IDS_EQ_BASS", 244, same}, {"IDS_EQ_MID", 245, same}, {"IDS_EQ_TREBLE", 246, same}};

std::vector<Table> tables()
{
    return {
        {"pre_tolvikHexan",
         {{"IDS_OUTPUT_ADJUST", 248, same}, {"IDS_LEAD_GAIN", 106, same}, {"IDS_LEAD_POST", 23, same},
          {"IDS_RYTHM_GAIN", 107, same}, {"IDS_RYTHM_POST", 250, same}, {"IDS_BASS", 244, same},
          {"IDS_MID", 245, same}, {"IDS_TREBLE", 246, same}},
         {{"IDS_HIGH_INPUT", 4, true, true}, {"IDS_LEAD_CHANNEL", 180, true, true}}},
        {"pre_tolvikFernhold",
         {{"IDS_OUTPUT_ADJUST", 248, same}, {"IDS_FIRST_GAIN", 106, same}, {"IDS_REVERB", 162, same},
          {"IDS_BASS", 244, same}, {"IDS_MID", 245, same}, {"IDS_TREBLE", 246, same}},
         {{"IDS_CHANNEL", 4, true, false}, {"IDS_BRIGHT", 19, false, false}}},
        {"pre_tolvikRostan",
         {{"IDS_NORMAL", 106, dialLevel}, {"IDS_PRE", 107, dialLevel}, {"IDS_POST", 250, dialLevel},
          {"IDS_REVERB", 162, [](float d) { return dialLevel(d) * 10.0f; }}, {"IDS_BASS", 244, dialLevel},
          {"IDS_MID", 245, dialLevel}, {"IDS_TREBLE", 246, dialLevel}, {"IDS_OUTPUT_ADJUST", 248, same}},
         {{"IDS_GAIN_CHANNEL", 4, true, true}, {"IDS_BOOST", 180, false, true}}},
        {"pre_tolvikJorx",
         {{"IDS_OUTPUT_ADJUST", 248, same}, {"IDS_FIRST_GAIN", 106, same}, {"IDS_SECOND_GAIN", 107, same},
          {"IDS_MASTER", 23, same}, {"IDS_NOISE_GATE", 205, same}, {"IDS_BASS", 244, same}, {"IDS_MID", 245, same},
          {"IDS_TREBLE", 246, same}},
         {}},
        {"pre_01", {kEq[0], kEq[1], kEq[2], {"IDS_GAIN", 0, same}, {"IDS_OUTPUT_ADJUST", 249, same}}, {}},
        {"pre_02",
         {kEq[0], kEq[1], kEq[2], {"IDS_GAIN1", 106, same}, {"IDS_GAIN2", 107, same}, {"IDS_VOLUME", 249, same}},
         {}},
        {"pre_03",
         {kEq[0], kEq[1], kEq[2], {"IDS_OUTPUT_ADJUST", 249, same}, {"IDS_GAIN1", 106, same},
          {"IDS_GAIN2", 107, same}, {"IDS_TREMOLO_DEPTH", 166, same}, {"IDS_TREMOLO_SPEED", 167, same}},
         {}},
        {"pre_04", {kEq[0], kEq[2], {"IDS_OUTPUT_ADJUST", 249, same}, {"IDS_GAIN1", 106, same}}, {}},
        {"pre_05", {kEq[0], kEq[1], kEq[2], {"IDS_OUTPUT_ADJUST", 249, same}, {"IDS_GAIN1", 106, same}}, {}},
        {"pre_06",
         {{"IDS_BASS", 244, same}, {"IDS_MID", 245, same}, {"IDS_TREBLE", 246, same}, {"IDS_GAIN1", 106, same},
          {"IDS_GAIN2", 107, same}, {"IDS_OUTPUT_ADJUST", 249, same}},
         {}},
        {"pre_07", {kEq[0], kEq[1], kEq[2], {"IDS_OUTPUT_ADJUST", 249, same}, {"IDS_GAIN1", 106, same}}, {}},
        {"pre_08",
         {kEq[0], kEq[1], kEq[2], {"IDS_OUTPUT_ADJUST", 249, same}, {"IDS_GAIN1", 106, same},
          {"IDS_PRESENCE", 247, same}},
         {}},
    };
}

}  // namespace

TYPED_TEST(PreampPanelsTest, EveryPreampPanelIsMadeFromTheShippedSkinWithAllItsControls)
{
    this->makesEveryPanel({"pre_tolvikHexan", "pre_tolvikFernhold", "pre_tolvikRostan", "pre_tolvikJorx", "pre_01",
                           "pre_02", "pre_03", "pre_04", "pre_05", "pre_06", "pre_07", "pre_08"});
}

TYPED_TEST(PreampPanelsTest, EveryKnobAndButtonSetsItsParameterAsTheUserMovesIt)
{
    for (const Table& t : tables()) {
        SCOPED_TRACE(t.kind);
        ASSERT_NE(this->openAlone(t.kind), nullptr);
        for (const Knob& k : t.knobs)
            this->dragsKnob(k.xrcId, k.id, k.map, true);
        for (const Button& b : t.buttons)
            this->clicksButton(b.xrcId, b.id, b.inverted, b.notify);
    }
}

TYPED_TEST(PreampPanelsTest, RostanDialsMapOntoTheParametersAndBack)
{
    this->openAlone("pre_tolvikRostan");
    struct Case {
        float dial, level;
    };
    for (const Case& c : {Case{1.0f, 0.0f}, Case{6.5f, 5.0416667f}, Case{7.0f, 5.5f}, Case{12.0f, 10.0f},
                          Case{0.5f, 0.0f}}) {
        SCOPED_TRACE(c.dial);
        this->moveTo("IDS_NORMAL", c.dial);
        EXPECT_NEAR(this->getFloat(106), c.level, 1e-4f);
        this->moveTo("IDS_REVERB", c.dial);
        EXPECT_NEAR(this->getFloat(162), c.level * 10.0f, 1e-3f);
    }
    // Ctrl held: the dial's whole number is mapped, not its position.
    held() = true;
    this->moveTo("IDS_NORMAL", 6.7f);
    held() = false;
    EXPECT_NEAR(this->getFloat(106), 4.5833333f, 1e-4f);

    for (const Case& c : {Case{1.0f, 0.0f}, Case{6.4545455f, 5.0f}, Case{11.909091f, 10.0f}}) {
        this->setFloat(245, c.level);
        this->setFloat(162, c.level * 10.0f);
        this->reflect();
        EXPECT_NEAR(this->template control<qvxControl>("IDS_MID")->fValue, c.dial, 1e-4f);
        EXPECT_NEAR(this->template control<qvxControl>("IDS_REVERB")->fValue, c.dial, 1e-4f);
    }
    // The output level is not on the dial's scale.
    this->setFloat(248, -7.5f);
    this->reflect();
    EXPECT_FLOAT_EQ(this->template control<qvxControl>("IDS_OUTPUT_ADJUST")->fValue, -7.5f);
}

TYPED_TEST(PreampPanelsTest, HexanLeadChannelGreysBrightAndCrunchAndLightsTheRedLamp)
{
    this->openAlone("pre_tolvikHexan");
    auto* bright = this->template control<qvxPushButton>("IDS_BRIGHT");
    auto* crunch = this->template control<qvxPushButton>("IDS_CRUNCH");
    auto* lead = this->template control<qvxStaticBitmap>("IDS_LED_LEAD");
    auto* rhythm = this->template control<qvxStaticBitmap>("IDS_LED_RYTHM");
    ASSERT_TRUE(bright && crunch && lead && rhythm);
    for (bool rhythmOn : {false, true, false}) {
        SCOPED_TRACE(rhythmOn);
        this->setBool(180, rhythmOn);
        this->reflect();
        EXPECT_EQ(bright->IsEnabled(), rhythmOn);
        EXPECT_EQ(crunch->IsEnabled(), rhythmOn);
        EXPECT_EQ(this->template control<qvxPushButton>("IDS_LEAD_CHANNEL")->isPressed(), !rhythmOn);
        EXPECT_EQ(lead->BITMAP_PATH, rhythmOn ? "skins/lamp_red_off.png" : "skins/lamp_red_on.png");
        EXPECT_EQ(rhythm->BITMAP_PATH, rhythmOn ? "skins/lamp_green_on.png" : "skins/lamp_green_off.png");
    }
    // A click that releases the lead button selects rhythm, tells the host
    // and frees bright and crunch at once.
    this->clearNotified();
    this->click(this->template control<qvxPushButton>("IDS_LEAD_CHANNEL"));
    EXPECT_TRUE(this->getBool(180));
    EXPECT_EQ(this->notified(), 1u);
    EXPECT_TRUE(bright->IsEnabled());
    // Bright and crunch tell the host nothing; the panel reads itself back.
    for (const char* id : {"IDS_BRIGHT", "IDS_CRUNCH"}) {
        this->clearNotified();
        this->click(this->template control<qvxPushButton>(id));
        EXPECT_EQ(this->notified(), 0u);
    }
    EXPECT_TRUE(this->getBool(181));
    EXPECT_TRUE(this->getBool(182));
}

TYPED_TEST(PreampPanelsTest, FernholdChannelButtonMovesTheChannelsControlsWithoutTellingTheHost)
{
    this->openAlone("pre_tolvikFernhold");
    auto* bright = this->template control<qvxPushButton>("IDS_BRIGHT");
    auto* second = this->template control<qvxControl>("IDS_SECOND_GAIN");
    auto* boost = this->template control<qvxPushButton>("IDS_VOLUME_BOOST");
    auto* first = this->template control<qvxControl>("IDS_FIRST_GAIN");
    ASSERT_TRUE(bright && second && boost && first);
    this->setBool(4, true);
    this->reflect();
    EXPECT_TRUE(bright->IsEnabled());
    EXPECT_FALSE(second->IsEnabled());
    EXPECT_FALSE(boost->IsEnabled());
    this->clearNotified();
    this->click(this->template control<qvxPushButton>("IDS_CHANNEL"));
    EXPECT_FALSE(this->getBool(4));
    EXPECT_EQ(this->notified(), 0u);
    EXPECT_FALSE(bright->IsEnabled());
    EXPECT_TRUE(second->IsEnabled());
    EXPECT_TRUE(boost->IsEnabled());
    // A click on a boost neither tells the host nor reads the panel back.
    this->click(boost);
    EXPECT_TRUE(this->getBool(20));
    EXPECT_EQ(this->notified(), 0u);
    // A reflect leaves first gain, reverb and the channel button as the
    // module's on/off state left them.
    first->Enable(false);
    this->reflect();
    EXPECT_FALSE(first->IsEnabled());
}

TYPED_TEST(PreampPanelsTest, JorxChannelSwitchSelectsAndShowsTheChannels)
{
    this->openAlone("pre_tolvikJorx");
    auto* channel = this->template control<qvxControl>("IDS_CHANNEL");
    auto* fat = this->template control<qvxControl>("IDS_FAT_SWITCH");
    ASSERT_TRUE(channel && fat);
    ASSERT_TRUE(channel->INTEGER_LOCKED);
    // The shipped skin leaves the four legacy buttons out, without a word.
    EXPECT_EQ(this->template control<qvxPushButton>("IDS_HIGH_INPUT"), nullptr);

    struct Case {
        float position;
        int32_t on;
    };
    for (const Case& c : {Case{0.5f, 182}, Case{1.7f, 181}, Case{2.2f, 180}}) {
        SCOPED_TRACE(c.position);
        this->clearNotified();
        this->moveTo("IDS_CHANNEL", c.position);
        for (int32_t id : {180, 181, 182})
            EXPECT_EQ(this->getBool(id), id == c.on) << id;
        EXPECT_EQ(this->notified(), 1u);
        // The reflect puts the switch on the channel, half a step in.
        EXPECT_FLOAT_EQ(channel->fValue, float(182 - c.on) + 0.5f);
    }
    // Not integer-locked, it shows the channel a hair above the whole number.
    channel->INTEGER_LOCKED = false;
    channel->fMax = 3.0f;
    this->setBool(181, true);
    this->reflect();
    EXPECT_FLOAT_EQ(channel->fValue, 1.00001f);

    // Clean greys second gain, gate and fat switch; the selects pick a channel.
    wxCommandEvent clean(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDC_SELECT_CLEAN"));
    this->panel->GetEventHandler()->ProcessEvent(clean);
    EXPECT_TRUE(this->getBool(182));
    EXPECT_FALSE(fat->IsEnabled());
    EXPECT_FALSE(this->template control<qvxControl>("IDS_SECOND_GAIN")->IsEnabled());
    EXPECT_FALSE(this->template control<qvxControl>("IDS_NOISE_GATE")->IsEnabled());
    this->click(this->template control<qvxPushButton>("IDC_SELECT_ULTRA"));
    EXPECT_TRUE(this->getBool(180));
    EXPECT_TRUE(fat->IsEnabled());

    // Fat switch at 0 turns Ultra's fat on, unnotified; the same again sends nothing.
    this->setBool(183, false);
    this->reflect();
    EXPECT_FLOAT_EQ(fat->fValue, 1.5f);
    this->clearNotified();
    this->moveTo("IDS_FAT_SWITCH", 0.0f);
    EXPECT_TRUE(this->getBool(183));
    EXPECT_EQ(this->notified(), 0u);
    EXPECT_FLOAT_EQ(fat->fValue, 0.5f);
    // Where the module already holds the position's value nothing is sent
    // and nothing read back: the switch stays where it was put.
    this->moveTo("IDS_FAT_SWITCH", 0.2f);
    EXPECT_TRUE(this->getBool(183));
    EXPECT_FLOAT_EQ(fat->fValue, 0.2f);
}

TYPED_TEST(PreampPanelsTest, GenericSwitchesAreOnAtZeroWhateverTheLock)
{
    this->openAlone("pre_04");
    auto* deep = this->template control<qvxControl>("IDS_DEEPSWITCH");
    ASSERT_NE(deep, nullptr);
    deep->INTEGER_LOCKED = false;
    struct Case {
        float position;
        bool on;
    };
    for (const Case& c : {Case{0.0f, true}, Case{0.7f, true}, Case{1.0f, false}, Case{0.99f, true}}) {
        SCOPED_TRACE(c.position);
        this->clearNotified();
        this->moveTo("IDS_DEEPSWITCH", c.position);
        EXPECT_EQ(this->getBool(19), c.on);
        EXPECT_EQ(this->notified(), 1u);
    }

    this->openAlone("pre_05");
    auto* bright = this->template control<qvxControl>("IDS_BRIGHTSWITCH");
    ASSERT_NE(bright, nullptr);
    // A range with room above the top position, as a skin may give it.
    bright->fMax = 2.0f;
    for (bool locked : {true, false}) {
        bright->INTEGER_LOCKED = locked;
        for (bool on : {true, false}) {
            this->setBool(20, on);
            this->reflect();
            EXPECT_FLOAT_EQ(bright->fValue, (on ? 0.0f : 1.0f) + (locked ? 0.5f : 0.00001f));
            // A scroll event without a drag sends the same state again.
            this->scrollEvent(bright);
            EXPECT_EQ(this->getBool(20), on);
        }
    }
}

TYPED_TEST(PreampPanelsTest, HeaderPlacesAndWhichPanelsReadBackOnEnable)
{
    struct Case {
        const char* kind;
        wxPoint header;
        int32_t output;   // the output level's id
        bool readsBack;   // switching the module on or off reads the knobs back
    };
    for (const Case& c : {Case{"pre_03", {634, 5}, 249, true}, Case{"pre_01", {674, 5}, 249, false},
                          Case{"pre_06", {674, 5}, 249, true}, Case{"pre_08", {674, 5}, 249, false},
                          Case{"pre_tolvikRostan", {674, 58}, 248, false},
                          Case{"pre_tolvikHexan", {674, 58}, 248, true}}) {
        SCOPED_TRACE(c.kind);
        qvxModulePanel* panel = this->openAlone(c.kind);
        ASSERT_NE(panel, nullptr);
        wxPoint at;
        panel->getButtonPosition(at);
        EXPECT_EQ(at, c.header);
        auto* out = this->template control<qvxControl>("IDS_OUTPUT_ADJUST");
        ASSERT_NE(out, nullptr);
        this->setFloat(c.output, 9.25f);
        panel->OnEnableDisable();
        EXPECT_EQ(out->fValue == 9.25f, c.readsBack);
    }
}

TYPED_TEST(PreampPanelsTest, AKnobFollowsAProgramHostAutomationAndAController)
{
    this->openAlone("pre_02");
    this->followsTheModule("IDS_GAIN2", 107);
}

TYPED_TEST(PreampPanelsTest, ValuesThatAreNoNumbersLeaveEveryControlFinite)
{
    for (const char* kind : {"pre_tolvikHexan", "pre_tolvikFernhold", "pre_tolvikRostan", "pre_tolvikJorx", "pre_04"}) {
        SCOPED_TRACE(kind);
        this->openAlone(kind);
        this->oddValuesLeaveEveryControlFinite({0, 23, 106, 107, 162, 205, 244, 245, 246, 247, 248, 249, 250});
    }
}
