// The panels of amp_08 and amp_10. amp_08: a channel switch (position 0 the
// guitar channel, bool 4 true) that shows the chosen channel's gain and tone
// at once, a deep switch for the bass channel only and a bright switch and
// mid knob for the guitar channel only, switches shown at exactly 0 or 1.
// amp_10: eight knobs whose tone and presence send the plain ids 1, 2, 3 and
// 199, the same settings the module keeps under 244..247.
#include "tests/CorvaneTrionGui/panels/amps/ampPanelTables.h"

using namespace ampPanels;

namespace {

const std::vector<KnobRow> kAmp08Knobs = {
    {"IDS_EQ_BASS", 244, "Amp Bass (tone control)"},     {"IDS_EQ_MID", 245, "Amp Mid (tone control)"},
    {"IDS_EQ_TREBLE", 246, "Amp Treble (tone control)"}, {"IDS_GAIN1", 106, "Gain type 1"},
    {"IDS_OUTPUT_ADJUST", 248, "Poweramp Output level"}, {"IDS_DRIVE", 23, "Power amp drive"},
};
// 1, 2, 3 and 199 are outside the host's automation list: the host hears
// nothing of them although the panel asks.
const std::vector<KnobRow> kAmp10 = {
    {"IDS_BASS", 1, nullptr},        {"IDS_MID", 2, nullptr},          {"IDS_TREBLE", 3, nullptr},
    {"IDS_GAIN1", 106, "Gain type 1"}, {"IDS_GAIN2", 107, "Gain type 2"}, {"IDS_PRESENCE", 199, nullptr},
    {"IDS_MASTER", 23, "Power amp drive"}, {"IDS_OUTPUT_ADJUST", 248, "Poweramp Output level"},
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
        this->setBool(4, c.guitar);
        this->setFloat(106, c.gain);
        this->setFloat(244, c.bass);
        this->setFloat(245, c.mid);
        this->setFloat(246, c.treble);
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
    this->setBool(4, true);   // the mid knob serves the guitar channel
    this->reflect();
    this->dragEveryKnob(kAmp08Knobs);
    this->reflectEveryKnob(kAmp08Knobs);
}

TYPED_TEST(Amp0810PanelsTest, TheChannelSwitchShowsTheChosenChannelAtOnce)
{
    ASSERT_NE(this->open("amp_08"), nullptr);
    this->store(kGuitar);
    this->store(kBass);
    this->setFloat(23, 6.5f);
    this->setFloat(248, -4.0f);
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
        this->until([&] { return this->getBool(4) == c.guitar && wholeReading(*channel) == (c.guitar ? 0.0f : 1.0f); });
        EXPECT_EQ(this->getBool(4), c.guitar);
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
    for (const Case& c : {Case{"IDS_DEEPSWITCH", 19}, Case{"IDS_BRIGHTSWITCH", 20}}) {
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
    for (const Case& c : {Case{"IDS_CHANNELSWITCH", 4}, Case{"IDS_DEEPSWITCH", 19}, Case{"IDS_BRIGHTSWITCH", 20}}) {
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
        this->setBool(4, guitar);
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

    // What reaches the module under 244..247 shows on the same knobs.
    const struct {
        const char* id;
        int32_t ampId;
        float value;
    } shared[] = {{"IDS_BASS", 244, 1.25f}, {"IDS_MID", 245, 2.5f}, {"IDS_TREBLE", 246, 3.75f}, {"IDS_PRESENCE", 247, 6.0f}};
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
    this->engine->addMidiMapEntry(0, 4, 0xb0, 22);
    this->engine->dispatchMidiMessage(0xb0, 22, 0);
    EXPECT_TRUE(shows(kBass));
    this->expectEnabledFor(false);
}
