// The panels of amp_08 and amp_10. amp_08: a channel switch (position 0 the
// guitar channel, its bool true) that shows the chosen channel's gain and
// tone at once, a deep switch for the bass channel only and a bright switch
// and mid knob for the guitar channel only, switches shown at exactly 0 or 1.
// amp_10: eight knobs whose tone and presence send the stock ids (kBass ..
// kPresence), the same settings the module keeps under the amplifier ids.
#include "CorvaneTrion/modules/amps/amp_08.h"
#include "CorvaneTrion/modules/amps/amp_10.h"
#include "tests/CorvaneTrionGui/panels/amps/ampPanelTables.h"

using namespace ampPanels;

namespace {

const std::vector<KnobRow> kAmp08Knobs = {
    {"IDS_EQ_BASS", qvxcGenericAmpIds::kAmpBass, "Amp Bass (tone control)"},
    {"IDS_EQ_MID", qvxcGenericAmpIds::kAmpMid, "Amp Mid (tone control)"},
    {"IDS_EQ_TREBLE", qvxcGenericAmpIds::kAmpTreble, "Amp Treble (tone control)"},
    {"IDS_GAIN1", amp_08Ids::kGain1, "Gain type 1"},
    {"IDS_OUTPUT_ADJUST", qvxcGenericAmpIds::kOutputAdjust, "Poweramp Output level"},
    {"IDS_DRIVE", amp_08Ids::kDrive, "Power amp drive"},
};
// The stock tone and presence ids are outside the host's automation list:
// the host hears nothing of them although the panel asks.
const std::vector<KnobRow> kAmp10 = {
    {"IDS_BASS", qvxcGenericAmpIds::kBass, nullptr},
    {"IDS_MID", qvxcGenericAmpIds::kMid, nullptr},
    {"IDS_TREBLE", qvxcGenericAmpIds::kTreble, nullptr},
    {"IDS_GAIN1", amp_10Ids::kGain1, "Gain type 1"},
    {"IDS_GAIN2", amp_10Ids::kGain2, "Gain type 2"},
    {"IDS_PRESENCE", qvxcGenericAmpIds::kPresence, nullptr},
    {"IDS_MASTER", amp_10Ids::kDrive, "Power amp drive"},
    {"IDS_OUTPUT_ADJUST", qvxcGenericAmpIds::kOutputAdjust, "Poweramp Output level"},
};

// One channel's gain and tone as amp_08 keeps them.
struct Channel {
    bool guitar;
    float gain, bass, mid, treble;
};
constexpr Channel kGuitar{true, 7.0f, 2.0f, 3.0f, 4.0f};
constexpr Channel kBass{false, 1.5f, 8.0f, 6.0f, 9.0f};

template <typename E>
class Amp0810PanelsTest : public AmpBench<E> {
protected:
    qvxControl* knob(const char* id) { return this->template control<qvxControl>(id); }
    void store(const Channel& c)
    {
        this->setBool(amp_08Ids::kChannelSwitch, c.guitar);
        this->setFloat(amp_08Ids::kGain1, c.gain);
        this->setFloat(qvxcGenericAmpIds::kAmpBass, c.bass);
        this->setFloat(qvxcGenericAmpIds::kAmpMid, c.mid);
        this->setFloat(qvxcGenericAmpIds::kAmpTreble, c.treble);
    }
    void expectShown(const Channel& c)
    {
        EXPECT_FLOAT_EQ(knob("IDS_GAIN1")->fValue, c.gain);
        EXPECT_FLOAT_EQ(knob("IDS_EQ_BASS")->fValue, c.bass);
        EXPECT_FLOAT_EQ(knob("IDS_EQ_MID")->fValue, c.mid);
        EXPECT_FLOAT_EQ(knob("IDS_EQ_TREBLE")->fValue, c.treble);
        EXPECT_EQ(wholeReading(*knob("IDS_CHANNELSWITCH")), c.guitar ? 0.0f : 1.0f);
    }
    // The channel's rules on an active module: deep for bass, bright and mid for guitar.
    void expectEnabledFor(bool guitar)
    {
        EXPECT_EQ(knob("IDS_DEEPSWITCH")->IsThisEnabled(), !guitar);
        EXPECT_EQ(knob("IDS_BRIGHTSWITCH")->IsThisEnabled(), guitar);
        EXPECT_EQ(knob("IDS_EQ_MID")->IsThisEnabled(), guitar);
    }
};
TYPED_TEST_SUITE(Amp0810PanelsTest, Engines);

}  // namespace

TYPED_TEST(Amp0810PanelsTest, Amp08KnobsSetTheirParametersAndTheHeaderSitsLower)
{
    ASSERT_NE(this->open("amp_08"), nullptr);
    EXPECT_EQ(this->headerPosition(), wxPoint(674, 52));
    this->setBool(amp_08Ids::kChannelSwitch, true);   // the mid knob serves the guitar channel
    this->reflect();
    this->dragEveryKnob(kAmp08Knobs);
    this->reflectEveryKnob(kAmp08Knobs);
}

TYPED_TEST(Amp0810PanelsTest, TheChannelSwitchShowsTheChosenChannelAtOnce)
{
    ASSERT_NE(this->open("amp_08"), nullptr);
    this->store(kGuitar);
    this->store(kBass);
    this->setFloat(amp_08Ids::kDrive, 6.5f);
    this->setFloat(qvxcGenericAmpIds::kOutputAdjust, -4.0f);
    this->reflect();
    qvxControl* channel = this->knob("IDS_CHANNELSWITCH");
    ASSERT_NE(channel, nullptr);
    this->expectShown(kBass);
    this->expectEnabledFor(false);
    // Down to position 0 (guitar), then up again (bass).
    for (const Channel& c : {kGuitar, kBass}) {
        SCOPED_TRACE(c.guitar ? "guitar" : "bass");
        const size_t from = this->mark();
        this->drag(channel, c.guitar ? 60 : -60);
        this->until([&] {
            return this->getBool(amp_08Ids::kChannelSwitch) == c.guitar &&
                   wholeReading(*channel) == (c.guitar ? 0.0f : 1.0f);
        });
        EXPECT_EQ(this->getBool(amp_08Ids::kChannelSwitch), c.guitar);
        this->expectHostTold(from, "Clean");
        this->expectShown(c);
        this->expectEnabledFor(c.guitar);
        EXPECT_FLOAT_EQ(this->knob("IDS_DRIVE")->fValue, 6.5f);
        EXPECT_FLOAT_EQ(this->knob("IDS_OUTPUT_ADJUST")->fValue, -4.0f);
    }
}

TYPED_TEST(Amp0810PanelsTest, DeepAndBrightSendTheirBoolAndChangeNothingElseOnThePanel)
{
    ASSERT_NE(this->open("amp_08"), nullptr);
    struct Case {
        const char* id;
        int32_t parameter;
    };
    for (const Case& c :
         {Case{"IDS_DEEPSWITCH", amp_08Ids::kDeepSwitch}, Case{"IDS_BRIGHTSWITCH", amp_08Ids::kBrightSwitch}}) {
        SCOPED_TRACE(c.id);
        qvxControl* s = this->knob(c.id);
        ASSERT_NE(s, nullptr);
        for (int position : {0, 1, 0}) {
            // A knob off its module's value shows whether anything reflected.
            this->knob("IDS_GAIN1")->setValue(9.75f);
            const bool deepOn = this->knob("IDS_DEEPSWITCH")->IsThisEnabled();
            const bool brightOn = this->knob("IDS_BRIGHTSWITCH")->IsThisEnabled();
            s->setValue(float(position));
            const size_t from = this->mark();
            this->scrollEvent(s);
            EXPECT_EQ(this->getBool(c.parameter), position == 0);
            // Outside the host's automation list: nothing reaches the host.
            this->expectHostTold(from, nullptr);
            EXPECT_FLOAT_EQ(this->knob("IDS_GAIN1")->fValue, 9.75f);
            EXPECT_EQ(this->knob("IDS_DEEPSWITCH")->IsThisEnabled(), deepOn);
            EXPECT_EQ(this->knob("IDS_BRIGHTSWITCH")->IsThisEnabled(), brightOn);
        }
    }
}

TYPED_TEST(Amp0810PanelsTest, ReflectedSwitchesStandAtExactlyZeroOrOneLockedOrNot)
{
    ASSERT_NE(this->open("amp_08"), nullptr);
    struct Case {
        const char* id;
        int32_t parameter;
    };
    for (const Case& c : {Case{"IDS_CHANNELSWITCH", amp_08Ids::kChannelSwitch},
                          Case{"IDS_DEEPSWITCH", amp_08Ids::kDeepSwitch},
                          Case{"IDS_BRIGHTSWITCH", amp_08Ids::kBrightSwitch}}) {
        qvxControl* s = this->knob(c.id);
        ASSERT_NE(s, nullptr);
        for (bool locked : {true, false})
            for (bool on : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.id << (locked ? " locked " : " ") << on);
                s->INTEGER_LOCKED = locked;
                this->setBool(c.parameter, on);
                this->reflect();
                EXPECT_EQ(s->fValue, on ? 0.0f : 1.0f);
                // Moved by no step: the same bool goes back.
                this->setBool(c.parameter, !on);
                this->scrollEvent(s);
                EXPECT_EQ(this->getBool(c.parameter), on);
            }
        s->INTEGER_LOCKED = true;
    }
}

TYPED_TEST(Amp0810PanelsTest, SwitchedOffEverythingGreysAndTheChannelRulesReturnWithTheModule)
{
    ASSERT_NE(this->open("amp_08"), nullptr);
    for (bool guitar : {true, false}) {
        SCOPED_TRACE(guitar ? "guitar" : "bass");
        this->setBool(amp_08Ids::kChannelSwitch, guitar);
        this->setActive(false);
        for (wxWindow* child : this->panel->GetChildren())
            EXPECT_EQ(child->IsThisEnabled(), child == this->panel->m_pEnableButton)
                << static_cast<const char*>(child->GetName().utf8_str());
        this->reflect();
        EXPECT_FALSE(this->knob("IDS_DEEPSWITCH")->IsThisEnabled());
        EXPECT_FALSE(this->knob("IDS_BRIGHTSWITCH")->IsThisEnabled());
        EXPECT_FALSE(this->knob("IDS_EQ_MID")->IsThisEnabled());
        this->setActive(true);
        this->expectEnabledFor(guitar);
        EXPECT_TRUE(this->knob("IDS_GAIN1")->IsThisEnabled());
    }
}

TYPED_TEST(Amp0810PanelsTest, Amp10ToneKnobsSendThePlainIdsTheModuleSharesWithTheAmpIds)
{
    ASSERT_NE(this->open("amp_10"), nullptr);
    EXPECT_EQ(this->headerPosition(), wxPoint(674, 57));
    const size_t from = this->mark();
    this->dragEveryKnob(kAmp10);
    for (const std::string& name : this->namesSince(from))
        EXPECT_EQ(name.rfind("Amp ", 0), std::string::npos) << name;
    this->reflectEveryKnob(kAmp10);

    // What reaches the module under the amplifier ids shows on the same knobs.
    const struct {
        const char* id;
        int32_t ampId;
        float value;
    } shared[] = {{"IDS_BASS", qvxcGenericAmpIds::kAmpBass, 1.25f},
                  {"IDS_MID", qvxcGenericAmpIds::kAmpMid, 2.5f},
                  {"IDS_TREBLE", qvxcGenericAmpIds::kAmpTreble, 3.75f},
                  {"IDS_PRESENCE", qvxcGenericAmpIds::kAmpPresence, 6.0f}};
    for (const auto& s : shared)
        this->setFloat(s.ampId, s.value);
    // A disabled knob stays so: the reflect has no enabling step.
    this->knob("IDS_GAIN2")->Enable(false);
    this->reflect();
    for (const auto& s : shared)
        EXPECT_FLOAT_EQ(this->knob(s.id)->fValue, s.value) << s.id;
    EXPECT_FALSE(this->knob("IDS_GAIN2")->IsThisEnabled());
}

// The channel set from outside the panel (the host's automation, a mapped
// controller): the panel follows on the GUI thread with the switch and the
// chosen channel's knobs.
TYPED_TEST(Amp0810PanelsTest, TheHostAndAMappedControllerSwitchTheChannelAndThePanelFollows)
{
    ASSERT_NE(this->open("amp_08"), nullptr);
    this->store(kGuitar);
    this->store(kBass);
    this->reflect();
    int32_t clean = -1;
    for (int32_t k = 0; k < 64 && clean < 0; ++k)
        if (this->engine->getAutomatableName(k) == "Clean")
            clean = k;
    ASSERT_GE(clean, 0);
    const auto shows = [this](const Channel& c) {
        return this->until([&] {
            return wholeReading(*this->knob("IDS_CHANNELSWITCH")) == (c.guitar ? 0.0f : 1.0f) &&
                   this->knob("IDS_GAIN1")->fValue == c.gain && this->knob("IDS_EQ_BASS")->fValue == c.bass;
        });
    };
    this->engine->setHostAutomationValue(clean, 1.0f);
    EXPECT_TRUE(shows(kGuitar));
    this->expectEnabledFor(true);
    this->engine->addMidiMapEntry(0, amp_08Ids::kChannelSwitch, 0xb0, 22);
    this->engine->dispatchMidiMessage(0xb0, 22, 0);
    EXPECT_TRUE(shows(kBass));
    this->expectEnabledFor(false);
}
