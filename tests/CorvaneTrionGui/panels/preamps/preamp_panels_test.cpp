// The preamps' panels made as the rack makes them, in both engines, from the
// shipped skin: each control moved or clicked as the user does it sets its
// parameter by the panel's mapping and tells the host where it should; the
// reflect shows the module's channel, switches and dials.
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelTables.h"

#include "CorvaneTrion/modules/preamps/pre_01.h"
#include "CorvaneTrion/modules/preamps/pre_02.h"
#include "CorvaneTrion/modules/preamps/pre_03.h"
#include "CorvaneTrion/modules/preamps/pre_04.h"
#include "CorvaneTrion/modules/preamps/pre_05.h"
#include "CorvaneTrion/modules/preamps/pre_06.h"
#include "CorvaneTrion/modules/preamps/pre_07.h"
#include "CorvaneTrion/modules/preamps/pre_08.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikFernhold.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikHexan.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikJorx.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikRostan.h"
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

// The generic preamps' tone knobs, and the output knob of all but pre_02.
const Knob kEq[] = {{"IDS_EQ_BASS", qvxcGenericPreampIds::kAmpBass, same},
                    {"IDS_EQ_MID", qvxcGenericPreampIds::kAmpMid, same},
                    {"IDS_EQ_TREBLE", qvxcGenericPreampIds::kAmpTreble, same}};
const Knob kOutputAdjust = {"IDS_OUTPUT_ADJUST", qvxcGenericPreampIds::kPreampOutputLevel, same};

std::vector<Table> tables()
{
    namespace hexan = pre_tolvikHexanIds;
    namespace fernhold = pre_tolvikFernholdIds;
    namespace rostan = pre_tolvikRostanIds;
    namespace jorx = pre_tolvikJorxIds;
    return {
        {"pre_tolvikHexan",
         {{"IDS_OUTPUT_ADJUST", hexan::kPowerampOutputLevel, same}, {"IDS_LEAD_GAIN", hexan::kLeadGain, same},
          {"IDS_LEAD_POST", hexan::kLeadPost, same}, {"IDS_RYTHM_GAIN", hexan::kRhythmGain, same},
          {"IDS_RYTHM_POST", hexan::kRhythmPost, same}, {"IDS_BASS", hexan::kAmpBass, same},
          {"IDS_MID", hexan::kAmpMid, same}, {"IDS_TREBLE", hexan::kAmpTreble, same}},
         {{"IDS_HIGH_INPUT", hexan::kLowInput, true, true}, {"IDS_LEAD_CHANNEL", hexan::kRhythmChannel, true, true}}},
        {"pre_tolvikFernhold",
         {{"IDS_OUTPUT_ADJUST", fernhold::kPowerampOutputLevel, same}, {"IDS_FIRST_GAIN", fernhold::kGain, same},
          {"IDS_REVERB", fernhold::kReverbAmount, same}, {"IDS_BASS", fernhold::kAmpBass, same},
          {"IDS_MID", fernhold::kAmpMid, same}, {"IDS_TREBLE", fernhold::kAmpTreble, same}},
         {{"IDS_CHANNEL", fernhold::kCleanChannel, true, false}, {"IDS_BRIGHT", fernhold::kBright, false, false}}},
        {"pre_tolvikRostan",
         {{"IDS_NORMAL", rostan::kNormalVolume, dialLevel}, {"IDS_PRE", rostan::kPreGain, dialLevel},
          {"IDS_POST", rostan::kPostGain, dialLevel},
          {"IDS_REVERB", rostan::kReverbAmount, [](float d) { return dialLevel(d) * 10.0f; }},
          {"IDS_BASS", rostan::kAmpBass, dialLevel}, {"IDS_MID", rostan::kAmpMid, dialLevel},
          {"IDS_TREBLE", rostan::kAmpTreble, dialLevel}, {"IDS_OUTPUT_ADJUST", rostan::kPowerampOutputLevel, same}},
         {{"IDS_GAIN_CHANNEL", rostan::kClean, true, true}, {"IDS_BOOST", rostan::kBoost, false, true}}},
        {"pre_tolvikJorx",
         {{"IDS_OUTPUT_ADJUST", jorx::kPowerampOutputLevel, same}, {"IDS_FIRST_GAIN", jorx::kFirstGain, same},
          {"IDS_SECOND_GAIN", jorx::kSecondGain, same}, {"IDS_MASTER", jorx::kMaster, same},
          {"IDS_NOISE_GATE", jorx::kNoiseGate, same}, {"IDS_BASS", jorx::kAmpBass, same},
          {"IDS_MID", jorx::kAmpMid, same}, {"IDS_TREBLE", jorx::kAmpTreble, same}},
         {}},
        {"pre_01", {kEq[0], kEq[1], kEq[2], {"IDS_GAIN", pre_01Ids::kGain, same}, kOutputAdjust}, {}},
        {"pre_02",
         {kEq[0], kEq[1], kEq[2], {"IDS_GAIN1", pre_02Ids::kGain1, same}, {"IDS_GAIN2", pre_02Ids::kGain2, same},
          {"IDS_VOLUME", pre_02Ids::kPreampOutputLevel, same}},
         {}},
        {"pre_03",
         {kEq[0], kEq[1], kEq[2], kOutputAdjust, {"IDS_GAIN1", pre_03Ids::kGain1, same},
          {"IDS_GAIN2", pre_03Ids::kGain2, same}, {"IDS_TREMOLO_DEPTH", pre_03Ids::kTremoloDepth, same},
          {"IDS_TREMOLO_SPEED", pre_03Ids::kTremoloSpeed, same}},
         {}},
        {"pre_04", {kEq[0], kEq[2], kOutputAdjust, {"IDS_GAIN1", pre_04Ids::kGain1, same}}, {}},
        {"pre_05", {kEq[0], kEq[1], kEq[2], kOutputAdjust, {"IDS_GAIN1", pre_05Ids::kGain1, same}}, {}},
        {"pre_06",
         {{"IDS_BASS", pre_06Ids::kAmpBass, same}, {"IDS_MID", pre_06Ids::kAmpMid, same},
          {"IDS_TREBLE", pre_06Ids::kAmpTreble, same}, {"IDS_GAIN1", pre_06Ids::kGain1, same},
          {"IDS_GAIN2", pre_06Ids::kGain2, same}, kOutputAdjust},
         {}},
        {"pre_07", {kEq[0], kEq[1], kEq[2], kOutputAdjust, {"IDS_GAIN1", pre_07Ids::kGain1, same}}, {}},
        {"pre_08",
         {kEq[0], kEq[1], kEq[2], kOutputAdjust, {"IDS_GAIN1", pre_08Ids::kGain1, same},
          {"IDS_PRESENCE", pre_08Ids::kAmpPresence, same}},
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
        EXPECT_NEAR(this->getFloat(pre_tolvikRostanIds::kNormalVolume), c.level, 1e-4f);
        this->moveTo("IDS_REVERB", c.dial);
        EXPECT_NEAR(this->getFloat(pre_tolvikRostanIds::kReverbAmount), c.level * 10.0f, 1e-3f);
    }
    // Ctrl held: the dial's whole number is mapped, not its position.
    held() = true;
    this->moveTo("IDS_NORMAL", 6.7f);
    held() = false;
    EXPECT_NEAR(this->getFloat(pre_tolvikRostanIds::kNormalVolume), 4.5833333f, 1e-4f);

    for (const Case& c : {Case{1.0f, 0.0f}, Case{6.4545455f, 5.0f}, Case{11.909091f, 10.0f}}) {
        this->setFloat(pre_tolvikRostanIds::kAmpMid, c.level);
        this->setFloat(pre_tolvikRostanIds::kReverbAmount, c.level * 10.0f);
        this->reflect();
        EXPECT_NEAR(this->template control<qvxControl>("IDS_MID")->fValue, c.dial, 1e-4f);
        EXPECT_NEAR(this->template control<qvxControl>("IDS_REVERB")->fValue, c.dial, 1e-4f);
    }
    // The output level is not on the dial's scale.
    this->setFloat(pre_tolvikRostanIds::kPowerampOutputLevel, -7.5f);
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
        this->setBool(pre_tolvikHexanIds::kRhythmChannel, rhythmOn);
        this->reflect();
        EXPECT_EQ(bright->IsEnabled(), rhythmOn);
        EXPECT_EQ(crunch->IsEnabled(), rhythmOn);
        EXPECT_EQ(this->template control<qvxPushButton>("IDS_LEAD_CHANNEL")->isPressed(), !rhythmOn);
        EXPECT_EQ(lead->BITMAP_PATH, rhythmOn ? "skins/Hexan_red_off.png" : "skins/Hexan_red_on.png");
        EXPECT_EQ(rhythm->BITMAP_PATH, rhythmOn ? "skins/Hexan_green_on.png" : "skins/Hexan_green_off.png");
    }
    // A click that releases the lead button selects rhythm, tells the host
    // and frees bright and crunch at once.
    this->clearNotified();
    this->click(this->template control<qvxPushButton>("IDS_LEAD_CHANNEL"));
    EXPECT_TRUE(this->getBool(pre_tolvikHexanIds::kRhythmChannel));
    EXPECT_EQ(this->notified(), 1u);
    EXPECT_TRUE(bright->IsEnabled());
    // Bright and crunch tell the host nothing; the panel reads itself back.
    for (const char* id : {"IDS_BRIGHT", "IDS_CRUNCH"}) {
        this->clearNotified();
        this->click(this->template control<qvxPushButton>(id));
        EXPECT_EQ(this->notified(), 0u);
    }
    EXPECT_TRUE(this->getBool(pre_tolvikHexanIds::kBright));
    EXPECT_TRUE(this->getBool(pre_tolvikHexanIds::kCrunch));
}

TYPED_TEST(PreampPanelsTest, FernholdChannelButtonMovesTheChannelsControlsWithoutTellingTheHost)
{
    this->openAlone("pre_tolvikFernhold");
    auto* bright = this->template control<qvxPushButton>("IDS_BRIGHT");
    auto* second = this->template control<qvxControl>("IDS_SECOND_GAIN");
    auto* boost = this->template control<qvxPushButton>("IDS_VOLUME_BOOST");
    auto* first = this->template control<qvxControl>("IDS_FIRST_GAIN");
    ASSERT_TRUE(bright && second && boost && first);
    this->setBool(pre_tolvikFernholdIds::kCleanChannel, true);
    this->reflect();
    EXPECT_TRUE(bright->IsEnabled());
    EXPECT_FALSE(second->IsEnabled());
    EXPECT_FALSE(boost->IsEnabled());
    this->clearNotified();
    this->click(this->template control<qvxPushButton>("IDS_CHANNEL"));
    EXPECT_FALSE(this->getBool(pre_tolvikFernholdIds::kCleanChannel));
    EXPECT_EQ(this->notified(), 0u);
    EXPECT_FALSE(bright->IsEnabled());
    EXPECT_TRUE(second->IsEnabled());
    EXPECT_TRUE(boost->IsEnabled());
    // A click on a boost neither tells the host nor reads the panel back.
    this->click(boost);
    EXPECT_TRUE(this->getBool(pre_tolvikFernholdIds::kVolumeBoost));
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

    using namespace pre_tolvikJorxIds;
    struct Case {
        float position;
        int32_t on;
        int channel;   // the switch's position of that channel
    };
    for (const Case& c : {Case{0.5f, kSelectClean, 0}, Case{1.7f, kSelectCrunch, 1}, Case{2.2f, kSelectUltra, 2}}) {
        SCOPED_TRACE(c.position);
        this->clearNotified();
        this->moveTo("IDS_CHANNEL", c.position);
        for (int32_t id : {kSelectUltra, kSelectCrunch, kSelectClean})
            EXPECT_EQ(this->getBool(id), id == c.on) << id;
        EXPECT_EQ(this->notified(), 1u);
        // The reflect puts the switch on the channel, half a step in.
        EXPECT_FLOAT_EQ(channel->fValue, float(c.channel) + 0.5f);
    }
    // Not integer-locked, it shows the channel a hair above the whole number.
    channel->INTEGER_LOCKED = false;
    channel->fMax = 3.0f;
    this->setBool(kSelectCrunch, true);
    this->reflect();
    EXPECT_FLOAT_EQ(channel->fValue, 1.00001f);

    // Clean greys second gain, gate and fat switch; the selects pick a channel.
    wxCommandEvent clean(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDC_SELECT_CLEAN"));
    this->panel->GetEventHandler()->ProcessEvent(clean);
    EXPECT_TRUE(this->getBool(kSelectClean));
    EXPECT_FALSE(fat->IsEnabled());
    EXPECT_FALSE(this->template control<qvxControl>("IDS_SECOND_GAIN")->IsEnabled());
    EXPECT_FALSE(this->template control<qvxControl>("IDS_NOISE_GATE")->IsEnabled());
    this->click(this->template control<qvxPushButton>("IDC_SELECT_ULTRA"));
    EXPECT_TRUE(this->getBool(kSelectUltra));
    EXPECT_TRUE(fat->IsEnabled());

    // Fat switch at 0 turns Ultra's fat on, unnotified; the same again sends nothing.
    this->setBool(kFatSwitch, false);
    this->reflect();
    EXPECT_FLOAT_EQ(fat->fValue, 1.5f);
    this->clearNotified();
    this->moveTo("IDS_FAT_SWITCH", 0.0f);
    EXPECT_TRUE(this->getBool(kFatSwitch));
    EXPECT_EQ(this->notified(), 0u);
    EXPECT_FLOAT_EQ(fat->fValue, 0.5f);
    // Where the module already holds the position's value nothing is sent
    // and nothing read back: the switch stays where it was put.
    this->moveTo("IDS_FAT_SWITCH", 0.2f);
    EXPECT_TRUE(this->getBool(kFatSwitch));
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
        EXPECT_EQ(this->getBool(pre_04Ids::kDeepSwitch), c.on);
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
            this->setBool(pre_05Ids::kBrightSwitch, on);
            this->reflect();
            EXPECT_FLOAT_EQ(bright->fValue, (on ? 0.0f : 1.0f) + (locked ? 0.5f : 0.00001f));
            // A scroll event without a drag sends the same state again.
            this->scrollEvent(bright);
            EXPECT_EQ(this->getBool(pre_05Ids::kBrightSwitch), on);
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
    for (const Case& c : {Case{"pre_03", {634, 5}, pre_03Ids::kPreampOutputLevel, true},
                          Case{"pre_01", {674, 5}, pre_01Ids::kPreampOutputLevel, false},
                          Case{"pre_06", {674, 5}, pre_06Ids::kPreampOutputLevel, true},
                          Case{"pre_08", {674, 5}, pre_08Ids::kPreampOutputLevel, false},
                          Case{"pre_tolvikRostan", {674, 58}, pre_tolvikRostanIds::kPowerampOutputLevel, false},
                          Case{"pre_tolvikHexan", {674, 58}, pre_tolvikHexanIds::kPowerampOutputLevel, true}}) {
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
    this->followsTheModule("IDS_GAIN2", pre_02Ids::kGain2);
}

TYPED_TEST(PreampPanelsTest, ValuesThatAreNoNumbersLeaveEveryControlFinite)
{
    for (const char* kind : {"pre_tolvikHexan", "pre_tolvikFernhold", "pre_tolvikRostan", "pre_tolvikJorx", "pre_04"}) {
        SCOPED_TRACE(kind);
        this->openAlone(kind);
        // One list of float ids for all five kinds: a kind that does not
        // answer one refuses it, and the panels read what they show.
        this->oddValuesLeaveEveryControlFinite({0, 23, 106, 107, 162, 205, 244, 245, 246, 247, 248, 249, 250});
    }
}
