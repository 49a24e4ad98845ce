// amp_07's panel: five voicing buttons acting as one choice the module
// keeps, each press redrawing the panel from the module; presence greyed in
// the modern voicing (2); switching the module on or off moves only the
// twelve controls, the header keeps its state; each reflect logs whether
// the modern voicing is on; the voicings named in words, none touching.
#include "CorvaneTrion/modules/amps/amp_07.h"
#include "tests/CorvaneTrionGui/panels/amps/ampPanelTables.h"

#include "base/core/qvxAppPaths.h"
#include "tests/support/qvxScreenPixels.h"
#include "widgets/controls/qvxStaticText.h"

#include <cstdlib>

using namespace ampPanels;

namespace {

// Drives a live amp_07 panel through the shared bench and compares three views of one press: what
// the buttons show, what the module holds, and what the host was told. A test opens the panel,
// clicks a voicing, waits until the effect is visible, then checks. Reports to the host are
// counted from a mark taken before the click. The table order of the voicings is shared state,
// since the tests refer to them by index. The last test works on pixels instead, comparing a
// screen grab with the bare background picture.
const std::vector<KnobRow> kKnobs = {
    {"IDS_EQ_BASS", qvxcGenericAmpIds::kAmpBass, "Amp Bass (tone control)"},
    {"IDS_EQ_MID", qvxcGenericAmpIds::kAmpMid, "Amp Mid (tone control)"},
    {"IDS_EQ_TREBLE", qvxcGenericAmpIds::kAmpTreble, "Amp Treble (tone control)"},
    {"IDS_GAIN1", amp_07Ids::kGain1, "Gain type 1"},
    {"IDS_PRESENCE", qvxcGenericAmpIds::kAmpPresence, "Amp Presence"},
    {"IDS_OUTPUT_ADJUST", qvxcGenericAmpIds::kOutputAdjust, "Poweramp Output level"},
    {"IDS_DRIVE", amp_07Ids::kDrive, "Power amp drive"},
};

// Ties a button to the module's bool and to the name expected in the host's report when that
// button is clicked.
struct Voicing {
    const char* xrcId;
    int32_t id;
    const char* stockName;
};
// The order matters: index 2 is the voicing that greys presence, 0 to 2 and 3 to 4 are the two
// channel groups, and the caption words in the last test run parallel to it.
const Voicing kVoicings[] = {
    {"IDS_OR_NORM", amp_07Ids::kOrangeNormal, "Type A"},
    {"IDS_OR_CLN", amp_07Ids::kOrangeClean, "Type B"},
    {"IDS_OR_MOD", amp_07Ids::kOrangeModern, "Type C"},
    {"IDS_RED_NORM", amp_07Ids::kRedNormal, "Type D"},
    {"IDS_RED_VINT", amp_07Ids::kRedVintage, "Type E"},
};

template <typename E>
class Amp07PanelTest : public AmpBench<E> {
protected:
    qvxPushButton* button(const Voicing& v) { return this->template control<qvxPushButton>(v.xrcId); }
    // Exactly the voicing k shows pressed, the module holds it, presence follows.
    void expectVoicing(size_t k)
    {
        // Checks all five, not just k, so a second button left pressed or a second bool left true
        // fails as well.
        for (size_t j = 0; j < std::size(kVoicings); ++j) {
            EXPECT_EQ(button(kVoicings[j])->isPressed(), j == k) << kVoicings[j].xrcId;
            EXPECT_EQ(this->getBool(kVoicings[j].id), j == k) << kVoicings[j].xrcId;
        }
        // Holds only while the module is on; switched off, presence is grey in every voicing.
        EXPECT_EQ(this->template control<qvxControl>("IDS_PRESENCE")->IsThisEnabled(), k != 2);
    }
};
TYPED_TEST_SUITE(Amp07PanelTest, Engines);

}  // namespace

TYPED_TEST(Amp07PanelTest, EachVoicingButtonSelectsItsVoicingAndOnlyItShowsPressed)
{
    ASSERT_NE(this->open("amp_07"), nullptr);
    EXPECT_EQ(this->headerPosition(), wxPoint(674, 63));
    this->startLog();
    // Visits every voicing and reaches index 2 twice, from 0 and from 1, which gives two modern
    // presses and four others for the log counts below.
    for (size_t k : {3u, 0u, 2u, 4u, 1u, 2u}) {
        SCOPED_TRACE(kVoicings[k].xrcId);
        const size_t from = this->mark();
        this->click(this->button(kVoicings[k]));
        // Waits for both the module and the button, because the redraw may come after the bool has
        // changed.
        this->until([&] { return this->getBool(kVoicings[k].id) && this->button(kVoicings[k])->isPressed(); });
        this->expectVoicing(k);
        this->expectHostTold(from, kVoicings[k].stockName);
    }
    const std::string log = this->logPage();
    // Exact, so a modern press that reflected twice would fail; the other count is a minimum and
    // tolerates extra reflects.
    EXPECT_EQ(qvxTest::occurrences(log, "Is Modern: Yes"), 2u);
    EXPECT_GE(qvxTest::occurrences(log, "Is Modern: No"), 4u);
}

TYPED_TEST(Amp07PanelTest, ReleasingThePressedVoicingSendsFalseAndTheModuleKeepsIt)
{
    ASSERT_NE(this->open("amp_07"), nullptr);
    const Voicing& v = kVoicings[3];
    this->click(this->button(v));
    this->until([&] { return this->getBool(v.id) && this->button(v)->isPressed(); });
    this->expectVoicing(3);
    // The sticky button lets go under the click; the false it sends is ignored.
    const size_t from = this->mark();
    this->click(this->button(v));
    // The button is already pressed before this click, so its state alone could end the wait at
    // once; a new host report shows that the click was handled.
    this->until([&] { return this->mark() > from && this->button(v)->isPressed(); });
    // Must stop the test here, as back() on an empty list is undefined.
    ASSERT_GT(this->host.reports.size(), from);
    EXPECT_EQ(this->host.reports.back().value, 0.0f);
    this->expectHostTold(from, v.stockName);
    this->expectVoicing(3);
}

TYPED_TEST(Amp07PanelTest, AVoicingChangeShowsTheNewVoicingsValuesButTheSharedOutput)
{
    ASSERT_NE(this->open("amp_07"), nullptr);
    // One voicing's settings; voicing is an index into kVoicings.
    struct Values {
        size_t voicing;
        float gain, bass, presence, drive;
    };
    // The two sets differ in every value, so a knob left over from the other voicing cannot pass
    // for the right one.
    const Values orange{0, 2.0f, 3.0f, 4.0f, 1.5f}, red{3, 8.0f, 7.0f, 6.0f, 9.5f};
    for (const Values& v : {orange, red}) {
        this->click(this->button(kVoicings[v.voicing]));
        // The writes below are meant for the voicing just chosen, so the module must have switched
        // before the first of them.
        this->until([&] { return this->getBool(kVoicings[v.voicing].id); });
        this->setFloat(amp_07Ids::kGain1, v.gain);
        this->setFloat(qvxcGenericAmpIds::kAmpBass, v.bass);
        this->setFloat(qvxcGenericAmpIds::kAmpPresence, v.presence);
        this->setFloat(amp_07Ids::kDrive, v.drive);
    }
    // Written once, with the red voicing chosen, and expected unchanged under orange too.
    this->setFloat(qvxcGenericAmpIds::kOutputAdjust, -6.0f);
    // Red was chosen last, so each of these presses is a real change; the gain knob should read 2,
    // then 8, then 2.
    for (const Values& v : {orange, red, orange}) {
        SCOPED_TRACE(v.voicing);
        this->click(this->button(kVoicings[v.voicing]));
        // The gain knob serves as the sign that the panel has redrawn from the module.
        this->until([&] { return this->template control<qvxControl>("IDS_GAIN1")->fValue == v.gain; });
        EXPECT_FLOAT_EQ(this->template control<qvxControl>("IDS_GAIN1")->fValue, v.gain);
        EXPECT_FLOAT_EQ(this->template control<qvxControl>("IDS_EQ_BASS")->fValue, v.bass);
        EXPECT_FLOAT_EQ(this->template control<qvxControl>("IDS_PRESENCE")->fValue, v.presence);
        EXPECT_FLOAT_EQ(this->template control<qvxControl>("IDS_DRIVE")->fValue, v.drive);
        EXPECT_FLOAT_EQ(this->template control<qvxControl>("IDS_OUTPUT_ADJUST")->fValue, -6.0f);
    }
}

TYPED_TEST(Amp07PanelTest, KnobsSetTheirParametersAndShowThemAgain)
{
    ASSERT_NE(this->open("amp_07"), nullptr);
    // Presence is grey in the modern voicing, so a voicing that enables it is chosen before every
    // knob is dragged.
    this->click(this->button(kVoicings[0]));
    this->until([&] { return this->template control<qvxControl>("IDS_PRESENCE")->IsThisEnabled(); });
    this->dragEveryKnob(kKnobs);
    this->reflectEveryKnob(kKnobs);
}

TYPED_TEST(Amp07PanelTest, OnlyTheTwelveControlsFollowTheModuleOnAndOff)
{
    ASSERT_NE(this->open("amp_07"), nullptr);
    // Index 2 brings presence back grey when the module returns, index 0 brings it back enabled.
    for (size_t voicing : {2u, 0u}) {
        SCOPED_TRACE(voicing);
        this->click(this->button(kVoicings[voicing]));
        this->until([&] { return this->getBool(kVoicings[voicing].id); });
        this->setActive(false);
        for (const KnobRow& row : kKnobs)
            EXPECT_FALSE(this->template control<qvxControl>(row.xrcId)->IsThisEnabled()) << row.xrcId;
        for (const Voicing& v : kVoicings)
            EXPECT_FALSE(this->button(v)->IsThisEnabled()) << v.xrcId;
        for (qvxPushButton* header : {this->panel->m_pEnableButton, this->panel->m_pLoadPresetButton,
                                      this->panel->m_pSavePresetButton, this->panel->m_pMonoStereoButton})
            EXPECT_TRUE(header->IsThisEnabled()) << static_cast<const char*>(header->GetName().utf8_str());
        this->setActive(true);
        // With voicing 2 the expression is false for the presence row alone; with voicing 0 it is
        // true for every row.
        for (const KnobRow& row : kKnobs)
            EXPECT_EQ(this->template control<qvxControl>(row.xrcId)->IsThisEnabled(),
                      row.id != qvxcGenericAmpIds::kAmpPresence || voicing != 2)
                << row.xrcId;
        for (const Voicing& v : kVoicings)
            EXPECT_TRUE(this->button(v)->IsThisEnabled()) << v.xrcId;
    }
}

TYPED_TEST(Amp07PanelTest, EachVoicingIsNamedUnderItsButtonAndNoTwoCaptionsTouch)
{
    if (TypeParam::kQ != 0)
        GTEST_SKIP() << "one picture is enough: the skin is the same in both engines";
    ASSERT_NE(this->open("amp_07"), nullptr);
    qvxModulePanel* panel = this->panel;
    // Refresh only requests a repaint; events must be dispatched before the grab, or the picture
    // could show an older state.
    panel->Refresh();
    qvxGuiPump::dispatchFor(150);
    const wxImage shot = qvxScreen::grab(wxRect(panel->GetScreenPosition(), panel->GetSize()));
    const wxImage face(wxString::FromUTF8(qvxDataFolder() + "/skins/amp_07_background.jpg"));
    ASSERT_TRUE(shot.IsOk() && face.IsOk());
    // Pixels are compared at equal coordinates, so the two pictures must match in size.
    ASSERT_EQ(shot.GetSize(), face.GetSize());

    // A caption's ink: where the screen differs from the bare face inside
    // the caption's window.
    struct Ink {
        wxString text;
        wxRect box;   // panel pixels; empty: nothing drawn
    };
    std::vector<Ink> inks;
    for (wxWindow* child : panel->GetChildren()) {
        auto* caption = dynamic_cast<qvxStaticText*>(child);
        if (!caption || !caption->IsShown())
            continue;
        // Clipped to the picture so that no pixel is read outside it. A caption lying wholly
        // outside leaves an empty area, and its ink stays empty.
        const wxRect area = caption->GetRect().Intersect(wxRect(wxPoint(0, 0), face.GetSize()));
        wxRect ink;
        for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
            for (int x = area.GetLeft(); x <= area.GetRight(); ++x) {
                // Summed over three colours: differences of 30, 30 and 30 give 90 and do not
                // count, 31, 30 and 30 do. Anything else drawn inside the caption's window would
                // count as ink too.
                const int d = std::abs(shot.GetRed(x, y) - face.GetRed(x, y)) +
                              std::abs(shot.GetGreen(x, y) - face.GetGreen(x, y)) +
                              std::abs(shot.GetBlue(x, y) - face.GetBlue(x, y));
                // The first pixel starts the box, and later ones stretch it: (10, 5) and (14, 8)
                // give a box 5 wide and 4 high.
                if (d > 90)
                    ink = ink.IsEmpty() ? wxRect(x, y, 1, 1) : ink.Union(wxRect(x, y, 1, 1));
            }
        inks.push_back({caption->m_text, ink});
    }
    // Apart by more than a line's word space (about 4 pixels), so that no
    // two captions read as one; lines apart by a clear row.
    constexpr int kWordGap = 15;
    for (const Ink& a : inks) {
        EXPECT_FALSE(a.box.IsEmpty()) << a.text << " is not drawn";
        for (const Ink& b : inks) {
            if (&a == &b || a.box.IsEmpty() || b.box.IsEmpty())
                continue;
            // Growing the box by one pixel demands a clear row or column between them: a bottom at
            // row 20 fails against a top at 21 and passes at 22. The copy leaves the stored box as
            // measured.
            EXPECT_FALSE(wxRect(a.box).Inflate(1).Intersects(b.box)) << a.text << " touches " << b.text;
            // Two captions count as one line as soon as they share a single pixel row.
            const bool oneLine = a.box.GetBottom() >= b.box.GetTop() && b.box.GetBottom() >= a.box.GetTop();
            // Taking the left one as a measures each pair once; two with equal left edges on one
            // line already fail the check above.
            if (oneLine && a.box.GetLeft() < b.box.GetLeft()) {
                // GetRight is the last column inside the box, hence the minus one: 99 and 115
                // leave 15 clear columns, just enough.
                EXPECT_GE(b.box.GetLeft() - a.box.GetRight() - 1, kWordGap) << a.text << " beside " << b.text;
            }
        }
    }
    // The voicing under each button, and each channel's name under its group.
    const auto inkOf = [&](const wxString& text, int centreX) {
        for (const Ink& i : inks)
            if (i.text == text && std::abs((i.box.GetLeft() + i.box.GetRight()) / 2 - centreX) <= 4)
                return i.box;
        return wxRect();
    };
    const auto centre = [&](const Voicing& v) {
        const wxRect r = this->button(v)->GetRect();
        return r.GetLeft() + r.GetWidth() / 2;
    };
    // Parallel to kVoicings, word k belonging under button k.
    const char* words[] = {"NORMAL", "CLEAN", "MODERN", "NORMAL", "VINTAGE"};
    for (size_t k = 0; k < std::size(kVoicings); ++k) {
        const wxRect ink = inkOf(words[k], centre(kVoicings[k]));
        EXPECT_FALSE(ink.IsEmpty()) << words[k] << " under " << kVoicings[k].xrcId;
        EXPECT_GT(ink.GetTop(), this->button(kVoicings[k])->GetRect().GetBottom()) << kVoicings[k].xrcId;
    }
    // first and last are indices into kVoicings, the outer buttons of the group.
    struct Channel {
        const char* name;
        size_t first, last;
    } channels[] = {{"ORANGE CHANNEL", 0, 2}, {"RED CHANNEL", 3, 4}};
    for (const Channel& c : channels) {
        // Midway between the outer buttons' centres: 100 and 300 would put the name at 200.
        const int middle = (centre(kVoicings[c.first]) + centre(kVoicings[c.last])) / 2;
        const wxRect ink = inkOf(c.name, middle);
        EXPECT_FALSE(ink.IsEmpty()) << c.name;
        // Compared with the caption of the group's first button only; should that be missing, the
        // loop above has already reported it.
        EXPECT_GT(ink.GetTop(), inkOf(words[c.first], centre(kVoicings[c.first])).GetBottom()) << c.name;
    }
}
