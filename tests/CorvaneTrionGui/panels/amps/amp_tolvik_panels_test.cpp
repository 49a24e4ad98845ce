// The Hexan, Hexan plus, Rostan and Fernhold panels in both engines from
// the shipped skin: per control, a drag or click sets its parameter (read
// through the module's locked getter) to what the control shows, mapped as
// the panel maps it, leaves the others alone and tells the host exactly when
// the parameter notifies and is offered to hosts; then the panels' own rules
// (lamps, the channel word, greying, the Rostan dial scale) and the engine's
// roads to a reflect: host automation, a mapped MIDI controller, a module
// prepared, a reflect asked from another thread, a module deleted with one
// queued.
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelBench.h"
#include "gui/modulepanel/qvxGuiHandles.h"

#include "CorvaneTrion/modules/amps/amp_tolvikFernhold.h"
#include "CorvaneTrion/modules/amps/amp_tolvikHexan.h"
#include "CorvaneTrion/modules/amps/amp_tolvikHexanplus.h"
#include "CorvaneTrion/modules/amps/amp_tolvikRostan.h"
#include "CorvaneTrionGui/panels/amps/amp_tolvikFernhold_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_tolvikHexan_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_tolvikHexanplus_gui.h"
#include "CorvaneTrionGui/panels/amps/amp_tolvikRostan_gui.h"
#include "CorvaneTrionGui/panels/frame/qvxRostanDial.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxStaticBitmap.h"
#include "widgets/controls/qvxStaticText.h"
#include "base/core/qvxAppPaths.h"
#include "tests/support/qvxScreenPixels.h"

#include <cmath>
#include <map>
#include <thread>

using namespace qvxPanelBench;

namespace {

// Adds to the bench the Rostan's dial conversion, in the shape knobTable takes for a mapping, so a
// table row can be checked against what that panel sends. The suite is instantiated once for each
// type in Engines.
template <typename E>
class TolvikPanelsTest : public Bench<E> {
protected:
    // The shared scale gives 0..10, but the Rostan's reverb parameter runs 0..100, so that one id
    // is multiplied by ten: a dial reading of 7 is 5.5 for the gain knobs and 55 for the reverb.
    static float dial(const KnobRow& row, float reading)
    {
        return rostanDialToParameter(reading) * (row.id == amp_tolvikRostanIds::kReverb ? 10.0f : 1.0f);
    }
};
TYPED_TEST_SUITE(TolvikPanelsTest, Engines);

// Each row ties a control's skin name to its parameter id and to the name under which hosts know
// that parameter; null marks a parameter without such a name.
const std::vector<KnobRow> kHexanKnobs = {
    {"IDS_LEAD_GAIN", amp_tolvikHexanIds::kLeadGain, "Gain type 1"},
    {"IDS_LEAD_POST", amp_tolvikHexanIds::kLeadPost, "Power amp drive"},
    {"IDS_RYTHM_GAIN", amp_tolvikHexanIds::kRhythmGain, "Gain type 2"},
    {"IDS_RYTHM_POST", amp_tolvikHexanIds::kRhythmPost, "Power amp drive 2"},
    {"IDS_BASS", amp_tolvikHexanIds::kAmpBass, "Amp Bass (tone control)"},
    {"IDS_MID", amp_tolvikHexanIds::kAmpMid, "Amp Mid (tone control)"},
    {"IDS_TREBLE", amp_tolvikHexanIds::kAmpTreble, "Amp Treble (tone control)"},
    {"IDS_RESONANCE", amp_tolvikHexanIds::kAmpResonance, nullptr},
    {"IDS_PRESENCE", amp_tolvikHexanIds::kAmpPresence, "Amp Presence"},
    {"IDS_OUTPUT_ADJUST", amp_tolvikHexanIds::kOutputAdjust, "Poweramp Output level"},
};
// The flag marks a button wired the opposite way round from its parameter: with IDS_LEAD_CHANNEL
// pressed, kRhythmChannel is false. Bright and crunch are true while pressed.
const std::vector<ButtonRow> kHexanButtons = {
    {"IDS_HIGH_INPUT", amp_tolvikHexanIds::kLowInput, true, "Clean"},
    {"IDS_LEAD_CHANNEL", amp_tolvikHexanIds::kRhythmChannel, true, "Type A"},
    {"IDS_BRIGHT", amp_tolvikHexanIds::kBright, false, nullptr},
    {"IDS_CRUNCH", amp_tolvikHexanIds::kCrunch, false, nullptr},
};

}  // namespace

// Knobs go first, because they can be turned whichever channel is chosen; the buttons need the
// rhythm channel before bright and crunch respond.
TYPED_TEST(TolvikPanelsTest, HexanControlsSetTheirParametersAndTellTheHostAsTheTableSays)
{
    ASSERT_NE(this->open("amp_tolvikHexan"), nullptr);
    // The ids of both tables together, so that turning one knob can be checked for side effects on
    // the buttons' parameters as well as on the other knobs'.
    const auto all = this->ids(kHexanKnobs, kHexanButtons);
    this->knobTable(kHexanKnobs, all, &Bench<TypeParam>::plain);
    // Bright and crunch act on the rhythm channel only: choose it first.
    this->setBool(amp_tolvikHexanIds::kRhythmChannel, true);
    // Writing the parameter does not move the panel by itself; the reflect is what takes the grey
    // off bright and crunch before they are clicked.
    this->reflect();
    this->buttonTable(kHexanButtons);
}

TYPED_TEST(TolvikPanelsTest, HexanLeadChannelLightsItsLampAndGreysBrightAndCrunch)
{
    auto* panel = dynamic_cast<amp_tolvikHexan_gui*>(this->open("amp_tolvikHexan"));
    ASSERT_NE(panel, nullptr);
    // The loop below clicks a toggle, so its order of lead, then rhythm, holds only if the panel
    // starts on the rhythm channel.
    this->setBool(amp_tolvikHexanIds::kRhythmChannel, true);
    this->setBool(amp_tolvikHexanIds::kBright, true);
    this->reflect();
    for (bool lead : {true, false}) {
        SCOPED_TRACE(lead ? "lead" : "rhythm");
        this->click(panel->m_pLeadChannel);
        // The click reaches the module through the GUI's events, so the loop is pumped until the
        // parameter has changed; checking the lamps at once could still see the old state.
        ASSERT_TRUE(
            qvxGuiPump::pumpUntil([&] { return this->getBool(amp_tolvikHexanIds::kRhythmChannel) == !lead; }, 20000));
        // The button shows lead while the parameter stores rhythm, so the pressed state is the
        // negation of kRhythmChannel.
        EXPECT_EQ(panel->m_pLeadChannel->isPressed(), lead);
        EXPECT_EQ(this->lampFile(panel->m_pLedLead), lead ? "skins/Hexan_red_on.png" : "skins/Hexan_red_off.png");
        EXPECT_EQ(this->lampFile(panel->m_pLedRythm), lead ? "skins/Hexan_green_off.png" : "skins/Hexan_green_on.png");
        EXPECT_EQ(panel->m_pBright->IsThisEnabled(), !lead);
        EXPECT_EQ(panel->m_pCrunch->IsThisEnabled(), !lead);
        // Bright stays pressed either way: the module keeps it.
        EXPECT_TRUE(panel->m_pBright->isPressed());
        // Choosing a channel greys bright and crunch but not the lead gain, which can be set in
        // advance while the rhythm channel plays.
        EXPECT_TRUE(panel->m_pLeadGain->IsThisEnabled());
    }
}

// The amplifier's panel and the preamp's share one frame; only the
// amplifier's read-back and its mid knob trace their scope in the log, the
// preamp's nothing.
TYPED_TEST(TolvikPanelsTest, OnlyTheHexanAmplifiersReadBackAndMidKnobTraceTheirScope)
{
    // Kept without its first word because both the entering and the leaving line are counted; the
    // mid knob's text below includes it, as only its entry is looked for.
    const std::string reflect = "scope \"amp_tolvikHexan_gui::OnReflectPresetOnGUI\"";
    const std::string mid = "Entering scope \"amp_tolvikHexan_gui::OnKnobMid\"";
    for (const char* kind : {"amp_tolvikHexan", "pre_tolvikHexan"}) {
        SCOPED_TRACE(kind);
        const bool amplifier = std::string(kind) == "amp_tolvikHexan";
        // The cast to the shared frame lets one loop drive both kinds through the same m_pBass and
        // m_pMid.
        auto* panel = dynamic_cast<qvxHexanPanelFrame*>(this->open(kind));
        ASSERT_NE(panel, nullptr);
        this->startLog();
        this->reflect();
        this->scrollEvent(panel->m_pBass);
        // Read between the two scroll events: a mid trace already on this page would have come
        // from the reflect or the bass knob, so the one found later must belong to the mid knob.
        const std::string beforeMid = this->logPage();
        this->scrollEvent(panel->m_pMid);
        const std::string log = this->logPage();
        EXPECT_EQ(qvxTest::occurrences(beforeMid, mid), 0u);
        EXPECT_EQ(qvxTest::occurrences(log, mid), amplifier ? 1u : 0u);
        // Equal counts mean that each read-back that was entered has also been left by the time
        // the page is read.
        EXPECT_EQ(qvxTest::occurrences(log, "Entering " + reflect), qvxTest::occurrences(log, "Leaving " + reflect));
        // The amplifier's count has a lower bound only, since more than one reflect may run. The
        // preamp's search text starts at the underscore, so it would catch a trace under either
        // the amp or the pre prefix.
        if (amplifier)
            EXPECT_GE(qvxTest::occurrences(log, "Entering " + reflect), 1u);
        else
            EXPECT_EQ(qvxTest::occurrences(log, "_tolvikHexan_gui::"), 0u);
    }
}

// Unlike the Hexan with its two lamps, this panel has one lamp that changes picture and a word
// naming the channel. The tables run first, then the channel is put back to rhythm so that the two
// clicks go to lead and back.
TYPED_TEST(TolvikPanelsTest, HexanPlusShowsTheChannelWordAndGreysTheRhythmCaptions)
{
    auto* panel = dynamic_cast<amp_tolvikHexanplus_gui*>(this->open("amp_tolvikHexanplus"));
    ASSERT_NE(panel, nullptr);
    const std::vector<KnobRow> knobs = {
        {"IDS_PRE", amp_tolvikHexanplusIds::kPre, "Gain type 1"},
        {"IDS_POST", amp_tolvikHexanplusIds::kPost, "Power amp drive"},
        {"IDS_BASS", amp_tolvikHexanplusIds::kAmpBass, "Amp Bass (tone control)"},
        {"IDS_MID", amp_tolvikHexanplusIds::kAmpMid, "Amp Mid (tone control)"},
        {"IDS_TREBLE", amp_tolvikHexanplusIds::kAmpTreble, "Amp Treble (tone control)"},
        {"IDS_RESONANCE", amp_tolvikHexanplusIds::kAmpResonance, nullptr},
        {"IDS_PRESENCE", amp_tolvikHexanplusIds::kAmpPresence, "Amp Presence"},
        {"IDS_OUTPUT_ADJUST", amp_tolvikHexanplusIds::kOutputAdjust, "Poweramp Output level"},
    };
    const std::vector<ButtonRow> buttons = {
        {"IDS_LEAD_CHANNEL", amp_tolvikHexanplusIds::kRhythmChannel, true, "Type A"},
        {"IDS_BRIGHT", amp_tolvikHexanplusIds::kBright, false, nullptr},
        {"IDS_CRUNCH", amp_tolvikHexanplusIds::kCrunch, false, nullptr}};
    this->knobTable(knobs, this->ids(knobs, buttons), &Bench<TypeParam>::plain);
    this->setBool(amp_tolvikHexanplusIds::kRhythmChannel, true);
    this->reflect();
    this->buttonTable(buttons);

    // The captions are looked up by their skin names, and both are asserted before the loop
    // because it dereferences them.
    wxWindow* captions[] = {panel->FindWindow(XRCID("IDS_LABEL_CRUNCH")), panel->FindWindow(XRCID("IDS_LABEL_BRIGHT"))};
    ASSERT_NE(captions[0], nullptr);
    ASSERT_NE(captions[1], nullptr);
    this->setBool(amp_tolvikHexanplusIds::kRhythmChannel, true);
    this->reflect();
    for (bool lead : {true, false}) {
        SCOPED_TRACE(lead ? "lead" : "rhythm");
        this->click(panel->m_pLeadChannel);
        ASSERT_TRUE(qvxGuiPump::pumpUntil(
            [&] { return this->getBool(amp_tolvikHexanplusIds::kRhythmChannel) == !lead; }, 20000));
        // The expected word is spelled as the panel shows it; correcting the spelling here alone
        // would fail the test.
        EXPECT_EQ(panel->m_pSayChannel->m_text, lead ? "LEAD" : "RYTHM");
        EXPECT_EQ(this->lampFile(panel->m_pLedChannel), lead ? "skins/Hexan_red_on.png" : "skins/Hexan_green_on.png");
        // IsThisEnabled reads the window's own flag and ignores its parents, so this checks that
        // the panel greyed these four windows one by one. The channel word must not be greyed with
        // them.
        for (wxWindow* w : {captions[0], captions[1], static_cast<wxWindow*>(panel->m_pBright),
                            static_cast<wxWindow*>(panel->m_pCrunch)})
            EXPECT_EQ(w->IsThisEnabled(), !lead) << w->GetName();
        EXPECT_TRUE(panel->m_pSayChannel->IsThisEnabled());
    }
}

// A dial reading r becomes (r - 1) * 11 / 12, held within 0..10, and a parameter p is shown at p *
// 12 / 11 + 1, held within 1..12. The test runs the control tables first, then fixed figures in
// both directions, then values outside the range.
TYPED_TEST(TolvikPanelsTest, RostanDialsMapOneToTwelveOntoTheModulesRange)
{
    using namespace amp_tolvikRostanIds;
    auto* panel = dynamic_cast<amp_tolvikRostan_gui*>(this->open("amp_tolvikRostan"));
    ASSERT_NE(panel, nullptr);
    const std::vector<KnobRow> knobs = {
        {"IDS_NORMAL", kNormal, "Gain type 1"},
        {"IDS_PRE", kPre, "Gain type 2"},
        {"IDS_POST", kPost, "Power amp drive 2"},
        {"IDS_REVERB", kReverb, "Reverb amount"},
        {"IDS_BASS", kAmpBass, "Amp Bass (tone control)"},
        {"IDS_MID", kAmpMid, "Amp Mid (tone control)"},
        {"IDS_TREBLE", kAmpTreble, "Amp Treble (tone control)"},
    };
    const std::vector<ButtonRow> buttons = {{"IDS_GAIN_CHANNEL", kClean, true, "Clean"},
                                            {"IDS_BOOST", kBoost, false, "Type A"}};
    // The output knob is not on the 1..12 scale, so it has its own table with the plain mapping.
    // Its id is added by hand so that the dial table also notices if another knob disturbs it.
    auto all = this->ids(knobs, buttons);
    all.push_back(kOutputAdjust);
    this->knobTable(knobs, all, &TestFixture::dial);
    this->knobTable({{"IDS_OUTPUT_ADJUST", kOutputAdjust, "Poweramp Output level"}}, all, &Bench<TypeParam>::plain);
    this->buttonTable(buttons);

    // The scale's figures, on a dial as the skin makes it (1..12, not locked).
    qvxControl* normal = panel->m_pNormal;
    // The figures below hold for a dial from 1 to 12; if the skin gave other ends they would fail
    // for a misleading reason, so the test stops here instead.
    ASSERT_FLOAT_EQ(normal->fMin, 1.0f);
    ASSERT_FLOAT_EQ(normal->fMax, 12.0f);
    struct Send {
        qvxControl* dial;
        int32_t id;
        bool ctrl;
        float at, sent;
    };
    // At 7 the sum is 6 * 11 / 12 = 5.5, and ten times that for the reverb. At 12 it is 10.083,
    // cut to 10. With Ctrl the reading first drops to the whole number below: 6.7 counts as 6 and
    // sends 4.5833, 7.9 counts as 7 and sends 5.5.
    for (const Send& s : {Send{normal, kNormal, false, 1.0f, 0.0f}, Send{normal, kNormal, false, 6.5f, 5.0416667f},
                          Send{normal, kNormal, false, 7.0f, 5.5f}, Send{normal, kNormal, false, 12.0f, 10.0f},
                          Send{panel->m_pReverb, kReverb, false, 7.0f, 55.0f},
                          Send{panel->m_pReverb, kReverb, false, 12.0f, 100.0f},
                          Send{normal, kNormal, true, 6.7f, 4.5833333f}, Send{normal, kNormal, true, 7.9f, 5.5f}}) {
        SCOPED_TRACE(testing::Message() << s.id << " at " << s.at << (s.ctrl ? " with Ctrl" : ""));
        // Set before the scroll event, since the event is handled with whatever Ctrl state stands
        // at that moment. The value is written straight into the dial, so no mouse travel has to
        // be turned into a reading.
        held() = s.ctrl;
        s.dial->fValue = s.at;
        this->scrollEvent(s.dial);
        EXPECT_NEAR(this->getFloat(s.id), s.sent, 1e-4f);
    }
    // The Ctrl state outlives the loop, so it is released here. The checks above are EXPECTs,
    // which lets this line run even after a wrong figure.
    held() = false;
    struct Show {
        int32_t id;
        qvxControl* dial;
        float parameter, shown;
    };
    // The two directions do not meet at the top: a dial at 12 sends 10, but 10 is shown at 10 * 12
    // / 11 + 1 = 11.909. The reverb is divided by ten first, so 55 is shown where 5.5 is, at 7.
    for (const Show& s : {Show{kNormal, normal, 0.0f, 1.0f}, Show{kNormal, normal, 5.0f, 6.4545455f},
                          Show{kNormal, normal, 5.5f, 7.0f}, Show{kNormal, normal, 10.0f, 11.909091f},
                          Show{kReverb, panel->m_pReverb, 100.0f, 11.909091f},
                          Show{kReverb, panel->m_pReverb, 55.0f, 7.0f}}) {
        SCOPED_TRACE(testing::Message() << s.id << " = " << s.parameter);
        this->setFloat(s.id, s.parameter);
        this->reflect();
        EXPECT_NEAR(s.dial->fValue, s.shown, 1e-4f);
    }
    // Beyond the module's range (and not a number) the dial rests at an end.
    for (float p : {-3.0f, 14.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(p);
        // A comparison with NaN is false, so these bounds also fail if a conversion lets a NaN
        // through.
        EXPECT_GE(rostanParameterToDial(p), 1.0f);
        EXPECT_LE(rostanParameterToDial(p), 12.0f);
        EXPECT_GE(rostanDialToParameter(p), 0.0f);
        EXPECT_LE(rostanDialToParameter(p), 10.0f);
    }
    // Unclamped, -3 would give about -2.27 and 14 about 16.27. Exact equality fits because the
    // result is the end of the scale itself, not a computed value.
    EXPECT_EQ(rostanParameterToDial(-3.0f), 1.0f);
    EXPECT_EQ(rostanParameterToDial(14.0f), 12.0f);
}

// Sets a parameter without a reflect, so the dial is out of date on purpose, then presses boost.
// The dial must keep its old reading; code that reflects after a button press would break this.
TYPED_TEST(TolvikPanelsTest, RostanButtonsDoNotReflect)
{
    auto* panel = dynamic_cast<amp_tolvikRostan_gui*>(this->open("amp_tolvikRostan"));
    ASSERT_NE(panel, nullptr);
    this->setFloat(amp_tolvikRostanIds::kNormal, 5.5f);
    this->reflect();
    // 5.5 is shown at 7. Had the click caused a reflect, the later value of 0 would have moved the
    // dial to 1.
    const float shown = panel->m_pNormal->fValue;
    // Changed behind the panel's back: a button press must not show it.
    this->setFloat(amp_tolvikRostanIds::kNormal, 0.0f);
    this->click(panel->m_pBoost);
    ASSERT_TRUE(qvxGuiPump::pumpUntil(
        [&] { return this->getBool(amp_tolvikRostanIds::kBoost) == panel->m_pBoost->isPressed(); }, 20000));
    EXPECT_FLOAT_EQ(panel->m_pNormal->fValue, shown);
}

// Runs the tables on the lead channel, then switches channel twice and checks which controls are
// greyed and that the host hears nothing. Bright belongs to the clean channel; the second gain and
// the two boosts belong to lead.
TYPED_TEST(TolvikPanelsTest, FernholdChannelGreysTheOtherChannelsControlsQuietly)
{
    auto* panel = dynamic_cast<amp_tolvikFernhold_gui*>(this->open("amp_tolvikFernhold"));
    ASSERT_NE(panel, nullptr);
    const std::vector<KnobRow> knobs = {
        {"IDS_FIRST_GAIN", amp_tolvikFernholdIds::kFirstGain, "Gain type 1"},
        {"IDS_SECOND_GAIN", amp_tolvikFernholdIds::kSecondGain, "Gain type 2"},
        {"IDS_REVERB", amp_tolvikFernholdIds::kReverb, "Reverb amount"},
        {"IDS_BASS", amp_tolvikFernholdIds::kAmpBass, "Amp Bass (tone control)"},
        {"IDS_MID", amp_tolvikFernholdIds::kAmpMid, "Amp Mid (tone control)"},
        {"IDS_TREBLE", amp_tolvikFernholdIds::kAmpTreble, "Amp Treble (tone control)"},
        {"IDS_RESONANCE", amp_tolvikFernholdIds::kAmpResonance, nullptr},
        {"IDS_PRESENCE", amp_tolvikFernholdIds::kAmpPresence, "Amp Presence"},
        {"IDS_OUTPUT_ADJUST", amp_tolvikFernholdIds::kOutputAdjust, "Poweramp Output level"},
    };
    // The channel button is inverted, pressed for lead while kClean is false. No row has a host
    // name, so none of these buttons is expected to reach the host as automation.
    const std::vector<ButtonRow> buttons = {{"IDS_CHANNEL", amp_tolvikFernholdIds::kClean, true, nullptr},
                                            {"IDS_BRIGHT", amp_tolvikFernholdIds::kBright, false, nullptr},
                                            {"IDS_VOLUME_BOOST", amp_tolvikFernholdIds::kVolumeBoost, false, nullptr},
                                            {"IDS_GAIN_BOOST", amp_tolvikFernholdIds::kGainBoost, false, nullptr}};
    // The lead channel, so that its second gain can be turned.
    this->setBool(amp_tolvikFernholdIds::kClean, false);
    this->reflect();
    this->knobTable(knobs, this->ids(knobs, buttons), &Bench<TypeParam>::plain);
    this->buttonTable(buttons);

    // Back to clean, so that the first click of the loop goes to lead whatever the button table
    // left behind.
    this->setBool(amp_tolvikFernholdIds::kClean, true);
    this->reflect();
    for (bool lead : {true, false}) {
        SCOPED_TRACE(lead ? "lead" : "clean");
        // Taken after the reflect and just before the click, so that reports from the tables above
        // do not count against the channel button.
        const size_t heard = this->host.reports.size();
        this->click(panel->m_pChannel);
        ASSERT_TRUE(
            qvxGuiPump::pumpUntil([&] { return this->getBool(amp_tolvikFernholdIds::kClean) == !lead; }, 20000));
        EXPECT_EQ(this->host.reports.size(), heard) << "the channel does not notify";
        EXPECT_EQ(panel->m_pBright->IsThisEnabled(), !lead);
        for (wxWindow* w : {static_cast<wxWindow*>(panel->m_pSecondGain), static_cast<wxWindow*>(panel->m_pVolumeBoost),
                            static_cast<wxWindow*>(panel->m_pGainBoost)})
            EXPECT_EQ(w->IsThisEnabled(), lead) << w->GetName();
    }
}

// Channel greying and module greying act on the same controls. Trying both channel values for each
// kind shows that the channel rule does not re-enable a control while the module is off.
TYPED_TEST(TolvikPanelsTest, AModuleSwitchedOffGreysEveryControlWhateverTheChannel)
{
    struct Case {
        const char* kind;
        int32_t channel;   // the bool that chooses the channel
    };
    // Four kinds with two channel values make eight panels, opened one after another in the same
    // test.
    for (const Case& c : {Case{"amp_tolvikHexan", amp_tolvikHexanIds::kRhythmChannel},
                          Case{"amp_tolvikHexanplus", amp_tolvikHexanplusIds::kRhythmChannel},
                          Case{"amp_tolvikFernhold", amp_tolvikFernholdIds::kClean},
                          Case{"amp_tolvikRostan", amp_tolvikRostanIds::kClean}})
        for (bool channel : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.kind << " channel " << channel);
            // The panel and the sink are null on the first pass. Later the previous panel is
            // hidden and the sink's next position goes back to the top, so the panels do not stack
            // downwards.
            if (this->panel)
                this->panel->Hide();
            if (this->sink)
                this->sink->nextY = 0;
            auto* panel = dynamic_cast<qvxPanelFrame*>(this->open(c.kind));
            ASSERT_NE(panel, nullptr);
            this->setBool(c.channel, channel);
            {
                // The module is changed under the engine's lock, and the braces release it before
                // the panel is told, so the GUI work is not done while holding it.
                std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
                this->module->setEnabled(false);
            }
            panel->OnEnableDisable();
            // The enable button is left out because it is the way to switch the module on again.
            for (wxWindow* child : panel->GetChildren())
                if (child->GetId() != XRCID("IDS_ENABLE_MODULE")) {
                    EXPECT_FALSE(child->IsThisEnabled()) << child->GetName();
                }
            {
                std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
                this->module->setEnabled(true);
            }
            panel->OnEnableDisable();
            // The output knob is checked because no channel greys it; bright or a boost could
            // rightly stay grey here.
            EXPECT_TRUE(panel->FindWindow(XRCID("IDS_OUTPUT_ADJUST"))->IsThisEnabled());
        }
}

// Takes three roads to the same knob, each with a new value (2.5, then 10, then 7.25), so that a
// value left from the road before cannot pass for success.
TYPED_TEST(TolvikPanelsTest, HostAutomationAMappedControllerAndAPreparedModuleMoveAndRepaintTheKnob)
{
    auto* panel = dynamic_cast<amp_tolvikHexan_gui*>(this->open("amp_tolvikHexan"));
    ASSERT_NE(panel, nullptr);
    qvxControl* gain = panel->m_pLeadGain;
    // Waits for two things: the reading reaches the value, and the control's dirty mark is gone,
    // which stands for the repaint. A knob that moved without being drawn would run into the time
    // limit.
    const auto settled = [&](float v) {
        return qvxGuiPump::pumpUntil([&] { return std::fabs(gain->fValue - v) < 1e-3f && !gain->m_dirty; }, 20000);
    };
    // The host: "Gain type 1" is the host's parameter 9, 0..10.
    this->engine->setHostAutomationValue(9, 2.5f);
    EXPECT_TRUE(settled(2.5f));
    EXPECT_FLOAT_EQ(this->getFloat(amp_tolvikHexanIds::kLeadGain), 2.5f);
    // A controller mapped to it: 127 is the top of its range.
    this->engine->addMidiMapEntry(0, amp_tolvikHexanIds::kLeadGain, 0xb0, 21);
    // 0xb0 is a control change on the first MIDI channel, here for controller 21. Its highest
    // value, 127, lands on the top of the gain's 0..10 range.
    this->engine->dispatchMidiMessage(0xb0, 21, 127);
    EXPECT_TRUE(settled(10.0f));
    // The module prepared again (a program's rack is prepared the same way).
    this->setFloat(amp_tolvikHexanIds::kLeadGain, 7.25f);
    {
        // One lock spans both calls, so other threads that take it cannot find the module between
        // unprepared and prepared.
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->unprepare();
        this->module->prepare();
    }
    // The knob still stood at 10 when the parameter was written, so arriving at 7.25 shows that
    // preparing the module leads to a reflect.
    EXPECT_TRUE(settled(7.25f));
}

// A reflect requested on a worker thread has to wait until the GUI thread pumps its events. The
// first request must run exactly once; the second is overtaken by the deletion of its module and
// must do nothing.
TYPED_TEST(TolvikPanelsTest, AReflectAskedOnAnotherThreadRunsOnTheGuiThreadAndNotAfterItsModuleWent)
{
    auto* panel = dynamic_cast<amp_tolvikRostan_gui*>(this->open("amp_tolvikRostan"));
    ASSERT_NE(panel, nullptr);
    this->setFloat(amp_tolvikRostanIds::kNormal, 10.0f);
    // Counted before the request, so the later check for one more catches both a lost reflect and
    // a doubled one.
    const int shown = this->sink->shown;
    // As the engine asks after host automation on a host's thread.
    std::thread([&] { this->module->refreshGUI(); }).join();
    EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return std::fabs(panel->m_pNormal->fValue - 11.909091f) < 1e-4f; }, 20000));
    EXPECT_EQ(this->sink->shown, shown + 1);

    // One more asked, and the module deleted before the GUI thread gets to it.
    std::thread([&] { this->module->refreshGUI(); }).join();
    // The thread has been joined and nothing pumped since, so the request is still queued when the
    // module goes. Pumping before this line would remove the case being tested.
    this->engine->deleteModule(this->module);
    // Both fixture pointers refer to objects that went with the module, so they are cleared before
    // anything can use them.
    this->module = nullptr;
    this->panel = nullptr;
    // Gives the queued request its chance to run; if it still reached for the module or its panel,
    // it would do so here.
    qvxGuiPump::dispatchFor(100);
    EXPECT_TRUE(this->sink->live.empty());
}

namespace {

// The picture file over the face at pos, blended by its alpha as the
// controls compose it.
void composeOver(wxImage& face, const std::string& file, const wxPoint& pos)
{
    wxImage over(wxString::FromUTF8(file));
    // ASSERT leaves this function but not its caller: with an unreadable picture the test is
    // marked failed and carries on with the face unchanged.
    ASSERT_TRUE(over.IsOk()) << file;
    for (int y = 0; y < over.GetHeight(); ++y)
        for (int x = 0; x < over.GetWidth(); ++x) {
            const int fx = pos.x + x, fy = pos.y + y;
            // A picture may reach past the edge of the face; those pixels are skipped, because
            // wxImage must not be read or written outside its size.
            if (fx < 0 || fy < 0 || fx >= face.GetWidth() || fy >= face.GetHeight())
                continue;
            // A picture without an alpha channel counts as opaque and replaces the face under it.
            const double a = over.HasAlpha() ? over.GetAlpha(x, y) / 255.0 : 1.0;
            // With an alpha of 128, a top value of 200 over 100 gives 200 * 0.502 + 100 * 0.498,
            // rounded to 150.
            const auto mix = [a](unsigned char under, unsigned char top) {
                return (unsigned char)std::lround(top * a + under * (1.0 - a));
            };
            face.SetRGB(fx, fy, mix(face.GetRed(fx, fy), over.GetRed(x, y)), mix(face.GetGreen(fx, fy), over.GetGreen(x, y)),
                        mix(face.GetBlue(fx, fy), over.GetBlue(x, y)));
        }
}

}  // namespace

// Builds the expected picture from the skin's own files and compares it with what is really on the
// screen. This catches wrong positions, wrong lamp files and missing repaints, which checks on the
// controls' fields would not show.
TYPED_TEST(TolvikPanelsTest, TheScreenShowsTheFaceWithTheLampsAndTheChannelButtonComposedInPlace)
{
    auto* panel = dynamic_cast<amp_tolvikHexan_gui*>(this->open("amp_tolvikHexan"));
    ASSERT_NE(panel, nullptr);
    // The pointer away from every control: no hover frame.
    wxUIActionSimulator().MouseMove(panel->GetScreenPosition() + wxPoint(700, 180));
    const std::string skins = qvxDataFolder() + "/skins/";
    for (bool rhythm : {true, false}) {
        SCOPED_TRACE(rhythm ? "rhythm" : "lead");
        this->setBool(amp_tolvikHexanIds::kRhythmChannel, rhythm);
        this->reflect();
        panel->Refresh();
        // Loaded afresh for each channel, so the lamps blended in for the first do not remain
        // under those of the second.
        wxImage want(wxString::FromUTF8(skins + "amp_tolvikHexan_background.jpg"));
        ASSERT_TRUE(want.IsOk());
        // The rectangles are relative to the panel, whose top left corner is also that of the
        // face, so they serve for both pictures without conversion.
        const wxRect rythm = panel->m_pLedRythm->GetRect(), lead = panel->m_pLedLead->GetRect(),
                     channel = panel->m_pLeadChannel->GetRect();
        composeOver(want, skins + (rhythm ? "Hexan_green_on.png" : "Hexan_green_off.png"), rythm.GetPosition());
        composeOver(want, skins + (rhythm ? "Hexan_red_off.png" : "Hexan_red_on.png"), lead.GetPosition());
        composeOver(want, skins + (rhythm ? "pushbutton_off_86.png" : "pushbutton_on_86.png"), channel.GetPosition());
        // The lamps, the button and a stretch of bare face beside them.
        const wxRect bare(560, 150, 60, 30);
        // Starts far above the limit, so the final check cannot pass unless a screenshot was
        // actually compared.
        double worst = 1e9;
        qvxGuiPump::pumpUntil(
            [&] {
                // The screen is grabbed again on each try, because the repaint may arrive some
                // time after Refresh.
                const wxImage shot = qvxScreen::grab(wxRect(panel->GetScreenPosition(), panel->GetSize()));
                worst = 0.0;
                // Each area is averaged on its own and the worst one counts; one average over the
                // whole panel would drown a wrong lamp in the large matching face.
                for (const wxRect& r : {rythm, lead, channel, bare})
                    worst = std::max(worst, qvxScreen::largest(qvxScreen::meanDifference(shot, want, r)));
                return worst < 2.0;
            },
            20000);
        EXPECT_LT(worst, 2.0);
    }
}

// Saves a gain of 3, moves it to 8 and loads the program, which must bring 3 back on the rack's
// panel. The engine, rack and frame are the test's own, not the fixture's, so the test also has to
// undo the global panel maker and the loaded skin.
TYPED_TEST(TolvikPanelsTest, AProgramLoadedInTheRackShowsItsValuesOnTheNewPanel)
{
    ZtmGUI::installMaker();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rack", wxPoint(0, 0), wxSize(900, 900));
    auto* holder = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(900, 900));
    frame->Show();
    {
        typename TestFixture::Engine engine(&this->host);
        engine.LoadModuleCoreCategories();
        engine.LoadModuleCoreList();
        engine.prepareProcessing();
        // Bank 0 is the starter bank's: the player's first bank is 1.
        ASSERT_EQ(engine.newBank(), 1);
        engine.insertModuleLast(engine.findModuleCore("amp_tolvikHexan"));
        auto* rack = dynamic_cast<ZtmGUI*>(engine.createGUI(qvxWindowHandleOf(holder)));
        ASSERT_NE(rack, nullptr);
        // The panel is looked up on each try and no pointer is kept, since loading a program
        // replaces it. While the rack holds no panel or more than one, or is frozen, the answer is
        // simply not yet.
        const auto gainShown = [&](float v) {
            return qvxGuiPump::pumpUntil(
                [&] {
                    if (rack->modulePanels().size() != 1 || rack->isFrozenOnce())
                        return false;
                    auto* panel = dynamic_cast<amp_tolvikHexan_gui*>(rack->modulePanels()[0]);
                    return panel && panel->m_pLeadGain && std::fabs(panel->m_pLeadGain->fValue - v) < 1e-4f &&
                           !panel->m_pLeadGain->m_dirty;
                },
                20000);
        };
        // The module is fetched from the chain on each call and changed under the engine's lock;
        // refreshGUI then asks for the reflect that gainShown waits for.
        const auto setGain = [&](float v) {
            std::lock_guard<std::recursive_mutex> lock(*engine.getLock());
            engine.getChain()[0]->setParameterFloat(amp_tolvikHexanIds::kLeadGain, v);
            engine.getChain()[0]->refreshGUI();
        };
        setGain(3.0f);
        ASSERT_TRUE(gainShown(3.0f));
        ASSERT_EQ(engine.saveProgram("Amps", 1, "Three", -1), 0);
        setGain(8.0f);
        // Seeing 8 on the panel first matters: otherwise the 3 expected after loading might be the
        // old reading, not yet updated.
        ASSERT_TRUE(gainShown(8.0f));
        ASSERT_TRUE(engine.loadProgram(0));
        EXPECT_TRUE(gainShown(3.0f));
        // Deleting the frame destroys the rack and its panels while the engine they refer to still
        // exists; the closing brace then destroys the engine.
        delete frame;
    }
    qvxSetMainPanelMaker(nullptr);
    // wxXmlResource::Get() is shared by the whole process, and the skin may have been loaded more
    // than once, so it is unloaded until the call reports nothing left.
    while (wxXmlResource::Get()->Unload(wxString::FromUTF8(this->skinPath("CorvaneTrion.xrc")))) {
    }
}
