// The panels of the parametric equaliser, the two algorithmic reverbs, the
// convolution reverb, the stereo delay and the two multi-tap delays, made as
// the rack makes them in both engines from the shipped skin: each control as
// the user works it, the parameter it moves and what the host hears; the
// equaliser's type names and band greying; the character pages; the impulse
// list, a pick and a Load; the delay's tempo tip and tap tempo on a clock of
// the test's own; odd values, a missing face or controls, a module gone.
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelTables.h"
#include "tests/support/qvxModalAnswerer.h"

#include "CorvaneTrion/modules/effects/eq8.h"
#include "CorvaneTrion/modules/effects/fx_02.h"
#include "CorvaneTrion/modules/effects/reverb_2.h"
#include "CorvaneTrion/modules/effects/reverb_3.h"
#include "CorvaneTrion/modules/effects/stereo_delay.h"
#include "CorvaneTrion/modules/modulation/delay.h"
#include "CorvaneTrionGui/panels/modulation/delay_gui.h"
#include "CorvaneTrionGui/panels/effects/eq8_gui.h"
#include "CorvaneTrionGui/panels/effects/reverb_3_gui.h"
#include "engine/core/qvxTweakBoard.h"
#include "widgets/controls/qvxDropDown.h"
#include "gui/tweak/qvxTweakSupport.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include <filesystem>

using namespace qvxPanelBench;
using namespace qvxPanelTables;

#ifndef QVX_IMPULSE_FIXTURE
#error "QVX_IMPULSE_FIXTURE names the fixture impulses folder"
#endif

namespace {

// A value control of a panel's table: its XRC id, its parameter, and the
// stock name the host hears it by (null: a private id, heard by number).
struct Row {
    const char* xrcId;
    int32_t id;
    // A null name makes dragsEach skip the name comparison. The check that all reports of one drag
    // carry the same index still runs.
    const char* hostName;
};

// The two reverbs share their first three controls' XRC ids, and the
// parameters behind them.
std::vector<Row> fx02Rows()
{
    using namespace fx_02Ids;
    // The echo time has no stock name, so its drag is judged by the parameter and by the single
    // index reported, while the other five are also looked up by name.
    return {{"IDS_LENGTH", kReverbLength, "Reverb length"}, {"IDS_WET", kReverbAmount, "Reverb amount"},
            {"IDS_PREDELAY", kPreDelay, "Delay"},           {"IDS_ECHO_MS", kEchoTime, nullptr},
            {"IDS_ECHO_FEEDBACK", kEchoFeedback, "Feedback"}, {"IDS_ECHO_AMOUNT", kEchoAmount, "Echo amount"}};
}

std::vector<Row> reverb2Rows()
{
    using namespace reverb_2Ids;
    // What the host hears need not resemble the control's id: the knob IDS_DAMPING is expected
    // under the name "Threshold 1". A changed name here means a changed name in the host's
    // automation list.
    return {{"IDS_LENGTH", kReverbLength, "Reverb length"}, {"IDS_WET", kReverbAmount, "Reverb amount"},
            {"IDS_PREDELAY", kPreDelay, "Delay"},           {"IDS_MODULATION", kDepth, "Depth"},
            {"IDS_DAMPING", kDamping, "Threshold 1"}};
}

const std::vector<Row> kStereoDelayRows = {{"IDS_DELAY_LEFT", stereo_delayIds::kDelayLeft, "Delay"},
                                           {"IDS_DELAY_RIGHT", stereo_delayIds::kDelayRight, "Delay 2"},
                                           {"IDS_LEVEL_LEFT", stereo_delayIds::kLevelLeft, nullptr},
                                           {"IDS_LEVEL_RIGHT", stereo_delayIds::kLevelRight, nullptr}};

// Order matters here. The two-tap test drops kTap2 and kTap3 from this table and then pairs the
// six rows left with a list of values by position, so a row moved or added needs that list changed
// too.
const std::vector<Row> kDelayRows = {
    {"IDS_DELAY", delayIds::kDelay, "Delay"},       {"IDS_TAP_DIRECT", delayIds::kDirectTap, "Direct tap"},
    {"IDS_TAP1", delayIds::kTap1, "Tap 1"},         {"IDS_TAP2", delayIds::kTap2, "Tap 2"},
    {"IDS_TAP3", delayIds::kTap3, "Tap 3"},         {"IDS_FEEDBACK", delayIds::kFeedback, "Feedback"},
    {"IDS_DEPTH", delayIds::kDepth, "Depth"},       {"IDS_MIX", delayIds::kMix, "Dry/wet mix"}};

const char* const kOrdinals[8] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th"};

// Builds 24 rows, three for each of the eight bands, in the order frequency, level, Q. The names
// and the ids are built in that same order, so one index serves both lists.
std::vector<Row> eq8Rows()
{
    // Static because a Row holds bare pointers: the strings must outlive the returned vector. The
    // list is filled on the first call and left alone afterwards, so pointers taken from c_str()
    // in earlier calls stay valid too.
    static std::vector<std::string> names;   // the rows point into it
    std::vector<Row> rows;
    // The whole list is built before any c_str() is taken. Taking pointers while push_back still
    // runs would leave them dangling as soon as the vector grows and moves its strings.
    if (names.empty())
        for (int n = 0; n < 8; ++n)
            for (const char* what : {"Frequency (%s)", "Db (%s)", "Q-value, sharpness (%s)"})
                names.push_back(wxString::Format(what, kOrdinals[n]).utf8_string());
    static std::vector<std::string> ids;
    if (ids.empty())
        for (int n = 1; n <= 8; ++n)
            for (const char* what : {"FREQ", "DB", "Q"})
                ids.push_back(wxString::Format("IDS_EQ%d_%s", n, what).utf8_string());
    for (int n = 0; n < 8; ++n) {
        const eq8Ids::Band& band = eq8Ids::kBands[n];
        const int32_t knobs[3] = {band.freq, band.db, band.q};
        // Index 3 * n + c finds the strings of a knob. For the Q of the fifth band, n is 4 and c
        // is 2, giving 14, which is "IDS_EQ5_Q" in ids and "Q-value, sharpness (5th)" in names.
        for (int c = 0; c < 3; ++c)
            rows.push_back({ids[size_t(3 * n + c)].c_str(), knobs[c], names[size_t(3 * n + c)].c_str()});
    }
    return rows;
}

// The pages the panels asked for, with the caption they named.
struct Asked {
    Xi_miscCoreAccess* module;
    int32_t page;
    wxString caption;
};
// The recorder is a free function with no test object to write to, so its record is kept in static
// storage and outlasts a test. Whoever reads it clears it first.
std::vector<Asked>& pagesAsked()
{
    static std::vector<Asked> asked;
    return asked;
}
void recordPage(Xi_miscCoreAccess* module, int32_t page)
{
    // The caption is copied during the call because it is empty again once the panel's request
    // returns, as the character button test checks.
    pagesAsked().push_back({module, page, qvxTweakPageCaption()});
}

// The delay's clock, as the test sets it.
int64_t& fakeNow()
{
    // Counted in milliseconds and shared by the tests that install the clock. The value survives
    // from one test to the next, so each of them assigns a start before its first tap and moves on
    // from there by addition.
    static int64_t now = 0;
    return now;
}
int64_t fakeClock()
{
    return fakeNow();
}

// Answers the modal dialog that opens while it runs: its title noted, the
// dialog ended.
class PageCloser : public qvxTest::ModalAnswerer {
public:
    // Ending with wxID_CANCEL lets the blocked ShowModal return. Without it, the click that opened
    // the dialog would wait for a user who is not there.
    PageCloser() : ModalAnswerer([](wxDialog* d) { d->EndModal(wxID_CANCEL); }) {}
};

const char* const kKinds[] = {"eq8", "fx_02", "reverb_2", "reverb_3", "stereo_delay", "delay", "delay2"};

// The base depends on the template parameter, so its members have to be reached through this->,
// and its member templates need the word template as well. A bare name would not be looked up in
// the base.
template <typename E>
class EffectPanelsTest : public FamilyBench<E> {
protected:
    qvxControl* knob(const char* xrcId) { return this->template control<qvxControl>(xrcId); }
    qvxPushButton* button(const char* xrcId) { return this->template control<qvxPushButton>(xrcId); }
    // Follows the pointer without a check, so it is for controls that the panel is known to have.
    wxString tipOf(const char* xrcId) { return knob(xrcId)->tipText(); }
    using Delay = delay<typename E::Sample, E::kQ>;

    // Each knob dragged: its parameter takes the knob's reading, no other
    // parameter of the table moves, and the host hears that one parameter.
    void dragsEach(const std::vector<Row>& rows)
    {
        // All ids of the table are gathered first, so that every drag is compared with the whole
        // table and a handler wired to a neighbour's parameter shows up at once. The controls must
        // be enabled beforehand: the equaliser test switches on all its bands for this.
        std::vector<int32_t> all;
        for (const Row& r : rows)
            all.push_back(r.id);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.xrcId);
            qvxControl* c = knob(row.xrcId);
            ASSERT_NE(c, nullptr);
            const auto before = this->snapshot(all);
            this->clearNotified();
            const float was = c->fValue;
            // The direction depends on which half of the range the knob stands in, so that a knob
            // resting at one end is not pushed against its stop. The assertion after it catches a
            // drag that had no effect, which would make the later checks meaningless.
            this->drag(c, c->getPosition() > 0.5f ? 24 : -24);
            ASSERT_NE(c->fValue, was) << "the drag did not move the knob";
            const float want = knobReading(*c);
            // The tolerance grows with the value but has a floor: a reading of 1000 may be off by
            // 0.001, while a reading of 0.2 is still allowed 0.000001.
            EXPECT_NEAR(this->getFloat(row.id), want, 1e-6f * std::max(1.0f, std::fabs(want)));
            auto after = this->snapshot(all);
            for (const auto& [id, v] : before)
                if (id != row.id) {
                    // Compared exactly, without tolerance, since a parameter that was not touched
                    // has no reason to change even in its last bit.
                    EXPECT_EQ(after[id], v) << "parameter " << id;
                }
            // One drag may report several times, so the count has just a lower bound. What counts
            // is that all the reports carry the same index.
            ASSERT_GT(this->notified(), 0u);
            for (const auto& report : this->host.reports) {
                EXPECT_EQ(report.index, this->host.reports.front().index);
                if (row.hostName) {
                    EXPECT_EQ(this->engine->getAutomatableName(report.index), row.hostName);
                }
            }
        }
    }

    // Asks the module itself, under the engine's lock, so the answer is what was stored and not
    // what the panel shows.
    std::string impulseName()
    {
        std::string name;
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->getParameterText(reverb_3Ids::kImpulse, &name);
        return name;
    }
    // Goes past the panel and its handlers. The list on screen does not change until the test
    // calls reflect.
    void storeImpulseName(const std::string& name)
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->setParameterText(reverb_3Ids::kImpulse, name);
    }
    // A reverbs folder in the data folder with three impulses (one a folder
    // down, one whose extension is in capitals) and a WAVE file, and an empty
    // impulses folder beside it.
    void makeReverbsFolder()
    {
        namespace fs = std::filesystem;
        // The pick test calls this before it opens the panel, so the files are already there when
        // the list is filled. The data folder must not hold them yet: copy_file without an
        // overwrite option throws if the target exists.
        const std::string reverbs = this->data->dir.file("reverbs");
        fs::create_directories(reverbs + "/Rooms");
        const std::string ewav = std::string(QVX_IMPULSE_FIXTURE) + "/Default 4x12.ewav";
        const std::string wav = std::string(QVX_IMPULSE_FIXTURE) + "/LOUD.WAV";
        fs::copy_file(ewav, reverbs + "/Hall.ewav");
        fs::copy_file(ewav, reverbs + "/Rooms/Small.ewav");
        fs::copy_file(ewav, reverbs + "/Hall2.EWAV");
        fs::copy_file(wav, reverbs + "/Plate.wav");
        // Left empty because it serves just as the place where the first Load dialog is expected
        // to open.
        fs::create_directories(this->data->dir.file("impulses"));
    }
};
// Each test below runs once for each engine type in Engines, so anything static outside the
// templates is shared between those runs.
TYPED_TEST_SUITE(EffectPanelsTest, Engines);

}  // namespace

TYPED_TEST(EffectPanelsTest, EveryPanelIsMadeFromTheShippedSkinWithAllItsControls)
{
    this->makesEveryPanel({"eq8", "fx_02", "reverb_2", "reverb_3", "stereo_delay", "delay", "delay2"});
}

// Takes a picture of each open panel and compares it pixel by pixel with the face image, leaving
// out the rectangles of the visible controls. A face that is shifted, scaled or painted over shows
// as a difference.
TYPED_TEST(EffectPanelsTest, OutsideItsControlsEachPanelShowsItsFace)
{
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        this->openAlone(kind);
        // The pointer is moved to a fixed spot and any tip window is destroyed before the shot, so
        // that neither a hover effect nor a tip lands in the picture.
        wxUIActionSimulator().MouseMove(this->panel->GetScreenPosition() + wxPoint(745, 180));
        qvxControl::destroyTipWindow();
        const wxImage face = this->face(kind);
        ASSERT_TRUE(face.IsOk());
        const wxImage shot = this->screen();
        ASSERT_TRUE(shot.IsOk());
        // Sizes must agree before the loop, because it reads both images with coordinates taken
        // from the face.
        ASSERT_EQ(shot.GetSize(), face.GetSize());
        std::vector<wxRect> controls;
        // Hidden children are not excluded, since the face should show through where they lie.
        // Each visible rectangle grows by two pixels on every side to take in drawing at its edge.
        for (wxWindow* child : this->panel->GetChildren())
            if (child->IsShown())
                controls.push_back(child->GetRect().Inflate(2));
        double sum = 0.0;
        long count = 0;
        int largest = 0;
        for (int y = 0; y < face.GetHeight(); ++y)
            for (int x = 0; x < face.GetWidth(); ++x) {
                if (std::any_of(controls.begin(), controls.end(), [&](const wxRect& r) { return r.Contains(x, y); }))
                    continue;
                // The difference of a pixel is that of its worst colour channel, so an error in
                // blue alone is not diluted by a matching red and green.
                const int d = std::max({std::abs(shot.GetRed(x, y) - face.GetRed(x, y)),
                                        std::abs(shot.GetGreen(x, y) - face.GetGreen(x, y)),
                                        std::abs(shot.GetBlue(x, y) - face.GetBlue(x, y))});
                sum += d;
                largest = std::max(largest, d);
                ++count;
            }
        // Guards the division below, and fails if the controls cover the whole face and nothing
        // was compared.
        ASSERT_GT(count, 0);
        // The two limits catch different errors. A slight change of tone across the face raises
        // the mean, while a single pixel off by 4 hardly moves the mean but breaks the limit on
        // the largest.
        EXPECT_LT(sum / double(count), 0.5);
        EXPECT_LE(largest, 3);
    }
}

TYPED_TEST(EffectPanelsTest, EqualiserControlsMoveTheirOwnBandParameters)
{
    using namespace eq8Ids;
    this->openAlone("eq8");
    // A band that is off has its knobs greyed, and a greyed knob would not answer the drags. The
    // reflect below is what tells the panel about the switches set in the module.
    for (const Band& band : kBands)
        this->setBool(band.enable, true);
    this->reflect();
    this->dragsEach(eq8Rows());
    // The toggles send their own state, with notice.
    this->clicksButton("IDS_EQ4_ORDER", kBand4.order, false, true);
    this->clicksButton("IDS_EQ8_ENABLE", kBand8.enable, false, true);
    // Ctrl held: the floor of the reading.
    held() = true;
    // A negative value is needed here, as it tells the floor from a plain cut: -2.3 becomes -3 by
    // the floor, whereas dropping the fraction would give -2.
    this->moveTo("IDS_EQ6_DB", -2.3f);
    // The held key is state shared with later steps, so it is released at once. Left on, it would
    // make later readings whole numbers too.
    held() = false;
    EXPECT_FLOAT_EQ(this->getFloat(kBand6.db), -3.0f);
    this->followsTheModule("IDS_EQ5_FREQ", kBand5.freq);
}

TYPED_TEST(EffectPanelsTest, EqualiserBandsGreyWithTheirSwitchAndTheModule)
{
    using namespace eq8Ids;
    this->openAlone("eq8");
    for (const Band& band : kBands)
        this->setBool(band.enable, true);
    this->setBool(kBand4.enable, false);
    this->reflect();
    // Collects the five controls that grey with their band. The sixth, the ENABLE button, is left
    // out because it must stay usable while its band is off, or the band could not be switched on
    // again.
    const auto bandControls = [this](int n) {
        std::vector<qvxControl*> c;
        for (const char* what : {"FREQ", "DB", "Q", "TYPE", "ORDER"})
            c.push_back(this->knob(wxString::Format("IDS_EQ%d_%s", n, what).c_str()));
        return c;
    };
    for (int n = 1; n <= 8; ++n)
        for (qvxControl* c : bandControls(n)) {
            ASSERT_NE(c, nullptr);
            // Only band 4 was switched off, so its five controls must be grey and the 35 of the
            // other seven bands must not be.
            EXPECT_EQ(c->IsEnabled(), n != 4) << "band " << n << " " << c->GetName();
        }
    EXPECT_TRUE(this->button("IDS_EQ4_ENABLE")->IsEnabled());

    // Band 4 on through its button: its five controls come back at once,
    // the others keep their state; the host hears the switch.
    this->clearNotified();
    this->click(this->button("IDS_EQ4_ENABLE"));
    EXPECT_TRUE(this->getBool(kBand4.enable));
    // Exactly one notice: bringing back the five controls must not itself send anything to the
    // host.
    EXPECT_EQ(this->notified(), 1u);
    for (int n = 1; n <= 8; ++n)
        for (qvxControl* c : bandControls(n))
            EXPECT_TRUE(c->IsEnabled()) << "band " << n << " " << c->GetName();

    // An order click changes no control's state or value.
    std::vector<std::pair<bool, float>> states;
    // Forty pairs are stored in the order band by band, then control by control. The loop after
    // the click walks in the same order, with k as the index into them.
    for (int n = 1; n <= 8; ++n)
        for (qvxControl* c : bandControls(n))
            states.emplace_back(c->IsEnabled(), c->fValue);
    this->click(this->button("IDS_EQ2_ORDER"));
    size_t k = 0;
    for (int n = 1; n <= 8; ++n)
        for (qvxControl* c : bandControls(n)) {
            // The clicked button is left out since its own value is meant to change. The counter
            // below still advances past it, so the controls that follow are compared with their
            // own entries.
            if (c != this->knob("IDS_EQ2_ORDER")) {
                EXPECT_EQ(std::make_pair(c->IsEnabled(), c->fValue), states[k]) << c->GetName();
            }
            ++k;
        }

    // Bypassed: all 48 grey, band switches included; the header stays usable.
    this->setBool(QVX_PARAM_MODULE_ENABLE, false);
    this->panel->OnEnableDisable();
    for (int n = 1; n <= 8; ++n) {
        for (qvxControl* c : bandControls(n))
            EXPECT_FALSE(c->IsEnabled());
        EXPECT_FALSE(this->button(wxString::Format("IDS_EQ%d_ENABLE", n).c_str())->IsEnabled());
    }
    // The header's buttons are not among the 48, which are eight bands of six controls. They are
    // checked apart, because a bypassed module must still let the user load a preset.
    ASSERT_NE(this->panel->m_pLoadPresetButton, nullptr);
    EXPECT_TRUE(this->panel->m_pLoadPresetButton->IsEnabled());
    this->setBool(QVX_PARAM_MODULE_ENABLE, true);
    this->panel->OnEnableDisable();
    // Band 4 was switched on earlier in this test, so lifting the bypass has to give its type knob
    // back along with the band switches.
    EXPECT_TRUE(this->knob("IDS_EQ4_TYPE")->IsEnabled());
    EXPECT_TRUE(this->button("IDS_EQ1_ENABLE")->IsEnabled());
}

TYPED_TEST(EffectPanelsTest, EqualiserTypeSendsTheWholeCodeAndShowsItsName)
{
    this->openAlone("eq8");
    this->setBool(eq8Ids::kBand5.enable, true);
    this->reflect();
    qvxControl* type = this->knob("IDS_EQ5_TYPE");
    ASSERT_NE(type, nullptr);
    // The result starts at -1, which is none of the codes expected below, so a read that delivers
    // nothing fails the comparison instead of passing by chance.
    const auto code = [this] {
        int32_t c = -1;
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->getParameterInt(eq8Ids::kBand5.type, &c);
        return c;
    };
    struct Case {
        float position;
        int32_t code;
        const char* name;
    };
    // Whole whatever the lock says; the tip shows the name at once.
    for (bool locked : {false, true}) {
        type->INTEGER_LOCKED = locked;
        // The fractions are dropped and not rounded: 3.7 gives code 3 and 7.99 gives 7. Codes 3
        // and 11 bear the same name, as do 2, 8 and 10, so the name alone proves too little and
        // the code is checked beside it.
        for (const Case& c : {Case{3.7f, 3, "High shelf"}, Case{7.99f, 7, "Band pass"}, Case{10.2f, 10, "Low shelf"},
                              Case{11.0f, 11, "High shelf"}, Case{1.0f, 1, "Equalizer"}}) {
            SCOPED_TRACE(testing::Message() << c.position << (locked ? " locked" : ""));
            // With the old tip gone, the owner checked at the end of the round can come only from
            // this move.
            qvxControl::destroyTipWindow();
            this->clearNotified();
            this->moveTo("IDS_EQ5_TYPE", c.position);
            EXPECT_EQ(code(), c.code);
            EXPECT_EQ(this->notified(), 1u);
            EXPECT_EQ(this->tipOf("IDS_EQ5_TYPE"), c.name);
            EXPECT_EQ(qvxControl::tipOwner(), type);
        }
    }
    type->INTEGER_LOCKED = true;

    // The reflect names a stored code without showing the tip.
    qvxControl::destroyTipWindow();
    struct Stored {
        int32_t code;
        const char* name;
    };
    // Codes 1 to 11 have names. The values 0 and 12 on either side of that range and the negative
    // -3 must come out as "Error" instead of reading outside a list of names.
    for (const Stored& s : {Stored{2, "Low shelf"}, Stored{8, "Low shelf"}, Stored{9, "High shelf"},
                            Stored{4, "Low pass"}, Stored{5, "High pass"}, Stored{6, "Notch"}, Stored{0, "Error"},
                            Stored{12, "Error"}, Stored{-3, "Error"}}) {
        {
            std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
            this->module->setParameterInt(eq8Ids::kBand5.type, s.code);
        }
        // Cleared after the store, so that the count at the end of the round covers the reflect
        // alone.
        this->clearNotified();
        this->reflect();
        EXPECT_EQ(this->tipOf("IDS_EQ5_TYPE"), s.name) << s.code;
        EXPECT_EQ(qvxControl::tipOwner(), nullptr);
        EXPECT_EQ(this->notified(), 0u);
    }
}

TYPED_TEST(EffectPanelsTest, ReverbKnobsMoveTheirParametersAndFollowTheModule)
{
    this->openAlone("fx_02");
    this->dragsEach(fx02Rows());
    this->followsTheModule("IDS_ECHO_FEEDBACK", fx_02Ids::kEchoFeedback);
    this->openAlone("reverb_2");
    this->dragsEach(reverb2Rows());
    this->followsTheModule("IDS_DAMPING", reverb_2Ids::kDamping);
}

TYPED_TEST(EffectPanelsTest, CharacterButtonsAskForTheirFilterPageAndSendNothing)
{
    for (const char* kind : {"fx_02", "reverb_2"}) {
        SCOPED_TRACE(kind);
        this->openAlone(kind);
        const std::vector<Row> rows = std::string(kind) == "fx_02" ? fx02Rows() : reverb2Rows();
        std::vector<int32_t> ids;
        for (const Row& r : rows)
            ids.push_back(r.id);
        // Both sides are recorded before the clicks, the module's values here and the knobs'
        // readings below, to show afterwards that asking for a page changed neither.
        const auto before = this->snapshot(ids);
        std::vector<float> shown;
        for (const Row& r : rows)
            shown.push_back(this->knob(r.xrcId)->fValue);
        pagesAsked().clear();
        this->clearNotified();
        qvxSetTweakPageOpener(&recordPage);
        // Clicked out of order, so the pages must come as 1, 0, 2. A handler that merely counted
        // its calls would give 0, 1, 2 and fail.
        for (const char* b : {"IDS_CHAR2", "IDS_CHAR1", "IDS_CHAR3"})
            this->click(this->template control<qvxPushButton>(b));
        // Taken out before the first assertion, because a failed ASSERT leaves the test at once
        // and would leave the recorder installed for the tests that follow.
        qvxSetTweakPageOpener(nullptr);
        ASSERT_EQ(pagesAsked().size(), 3u);
        const int32_t pages[3] = {1, 0, 2};
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(pagesAsked()[k].module, this->module);
            EXPECT_EQ(pagesAsked()[k].page, QVX_PAGE_GENFILTER + pages[k]);
            // Pages count from 0 and captions from 1, so page 1 is announced as "Character 2".
            EXPECT_EQ(pagesAsked()[k].caption, wxString::Format("Character %d", pages[k] + 1));
        }
        EXPECT_EQ(qvxTweakPageCaption(), "") << "the caption lasts for the call only";
        EXPECT_EQ(this->notified(), 0u);
        EXPECT_EQ(this->snapshot(ids), before);
        for (size_t k = 0; k < rows.size(); ++k)
            EXPECT_EQ(this->knob(rows[k].xrcId)->fValue, shown[k]);
    }
}

TYPED_TEST(EffectPanelsTest, ACharacterButtonOpensTheModulesFilterPageModally)
{
    this->openAlone("reverb_2");
    // The rack's opener, as the main panel installs it: the module's filter
    // page under the caption the panel named.
    static bool filled = false;
    qvxSetTweakPageOpener([](Xi_miscCoreAccess* module, int32_t page) {
        // The panel asks with the base number added. Subtracting it gives the plain index again,
        // which is 1 for IDS_CHAR2. The lambda captures nothing, so it leaves its result in a
        // static variable.
        filled = qvxOpenModulePage(wxTheApp->GetTopWindow(), module, QVX_TWEAK_GENFILTER_FLOAT,
                                   page - QVX_PAGE_GENFILTER, qvxTweakPageCaption());
    });
    // Has to exist before the click, because the dialog is modal and the click may not return
    // until something ends it.
    PageCloser closer;
    this->click(this->template control<qvxPushButton>("IDS_CHAR2"));
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return !closer.titles.empty(); }, 20000));
    closer.Stop();
    qvxSetTweakPageOpener(nullptr);
    EXPECT_TRUE(filled);
    EXPECT_EQ(closer.titles, std::vector<std::string>{"Character 2"});
    EXPECT_TRUE(this->module->isActive()) << "the module plays on after the page";
}

TYPED_TEST(EffectPanelsTest, ImpulseListPutsEwavFilesFirstEachGroupSortedAndFollowsNoLink)
{
    namespace fs = std::filesystem;
    const std::string root = this->data->dir.file("listing");
    fs::create_directories(root + "/Rooms");
    // Each file holds a single letter, so the listing evidently goes by name and does not open the
    // files to judge them. The text file is there to be left out.
    for (const char* f : {"Plate.wav", "Hall.ewav", "Rooms/Small.ewav", "Hall2.EWAV", "notes.txt"})
        qvxTest::writeFile(root + "/" + f, "x");
    // A link back up would walk forever if followed; a link to a file is a file.
    fs::create_directory_symlink("..", root + "/Rooms/Up");
    fs::create_symlink(root + "/Plate.wav", root + "/Rooms/Linked.wav");
    // A link whose target does not exist. It ends in .wav like a real entry but must not be
    // offered, as there would be nothing to load.
    fs::create_symlink(root + "/nothing.wav", root + "/Dangling.wav");
    const auto items = reverb_3_gui::listImpulses(wxString::FromUTF8(root));
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& item : items)
        got.emplace_back(item.shown.utf8_string(), item.relative.utf8_string());
    // Capitals in an extension do not change the group: Hall2.EWAV sorts among the first. The
    // shown name loses its extension only when that is .ewav in small letters, and a folder is
    // shown with " | " while the relative name keeps its slash.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"Hall", "Hall.ewav"},
                                                                     {"Hall2.EWAV", "Hall2.EWAV"},
                                                                     {"Rooms | Small", "Rooms/Small.ewav"},
                                                                     {"Plate.wav", "Plate.wav"},
                                                                     {"Rooms | Linked.wav", "Rooms/Linked.wav"}}));
    // No folder: no items and no complaint.
    EXPECT_TRUE(reverb_3_gui::listImpulses("/nonexistent/reverbs").empty());
    // The tip says the full path is kept; a '%' in the folder is doubled.
    EXPECT_EQ(reverb_3_gui::loadTip("/data/100%"),
              "Load external *.wav file. (The full path of the file will be stored in preset.)\n"
              "Please consider copying the file(s) or directory directly into\n\n/data/100%%/reverbs\n\n"
              "instead of using \"Load\".");
}

TYPED_TEST(EffectPanelsTest, AnImpulsePickSendsTheRelativeNameAndALoadTheFullPath)
{
    this->makeReverbsFolder();
    this->openAlone("reverb_3");
    qvxDropDown* files = this->template control<qvxDropDown>("IDS_DROPDOWN_FILES");
    ASSERT_NE(files, nullptr);
    std::vector<std::string> shown;
    for (const auto& item : files->m_items)
        shown.push_back(item.m_text.utf8_string());
    // The same order as in the listing test, now read from the open panel, so the list has been
    // filled from the data folder before the user does anything.
    EXPECT_EQ(shown, (std::vector<std::string>{"Hall", "Hall2.EWAV", "Rooms | Small", "Plate.wav"}));
    this->dragsEach({{"IDS_WET_MIX", reverb_3Ids::kReverbAmount, "Reverb amount"}});

    // A pick: the flag on, then the name under the reverbs folder; neither told.
    this->setBool(reverb_3Ids::kRelative, false);
    // Sets the choice in the list first. The event built below carries no file name, so the
    // handler has to read it from the list.
    ASSERT_TRUE(files->selectByFile("Rooms/Small.ewav"));
    this->clearNotified();
    wxCommandEvent picked(wxEVT_COMMAND_COMBOBOX_SELECTED, files->GetId());
    picked.SetEventObject(files);
    this->panel->GetEventHandler()->ProcessEvent(picked);
    EXPECT_TRUE(this->getBool(reverb_3Ids::kRelative));
    EXPECT_EQ(this->impulseName(), "Rooms/Small.ewav");
    EXPECT_EQ(this->notified(), 0u);

    // A stored name with the other separator, and one in another case.
    this->storeImpulseName("Rooms\\Small.ewav");
    // Either stored form must find its item: the backslash matches the slash of the listing, and
    // small letters match Hall2.EWAV. The item's own spelling is what gets shown.
    this->reflect();
    EXPECT_EQ(files->getSelectionText(), "Rooms | Small");
    this->storeImpulseName("hall2.ewav");
    this->reflect();
    EXPECT_EQ(files->getSelectionText(), "Hall2.EWAV");

    // Load: the first opens in the impulses folder, sends the flag off and
    // the full path, shows the path as text; the next opens where it was.
    reverb_3_gui::loadFolder.clear();
    // Lies outside both the reverbs and the impulses folder, so when the second dialog opens here
    // it can only be because the last choice was remembered.
    const wxString elsewhere = wxString::FromUTF8(this->data->dir.file("elsewhere"));
    std::filesystem::create_directories(elsewhere.utf8_string());
    const wxString chosen = elsewhere + "/Cave.wav";
    std::filesystem::copy_file(std::string(QVX_IMPULSE_FIXTURE) + "/LOUD.WAV", chosen.utf8_string());
    // Filled by LoadAnswer with the folder in which the dialog was about to open. It is reused for
    // each Load, so it has to be compared before the next one.
    wxString openedIn;
    wxCommandEvent load(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDS_LOAD"));
    // The macro runs the handler with LoadAnswer standing in for the user, so the file dialog is
    // answered by code with the chosen path and the test does not block.
    wxTEST_DIALOG(this->panel->GetEventHandler()->ProcessEvent(load), LoadAnswer(chosen, openedIn));
    EXPECT_EQ(wxFileName(openedIn).GetFullPath(),
              wxFileName(wxString::FromUTF8(this->data->dir.file("impulses")), "").GetPath());
    EXPECT_FALSE(this->getBool(reverb_3Ids::kRelative));
    EXPECT_EQ(this->impulseName(), chosen.utf8_string());
    EXPECT_EQ(files->m_freeText, chosen);
    // The path is shown as free text and belongs to no item of the list, so there is no relative
    // name to go with it.
    EXPECT_EQ(files->getSelectionExtra(), "");
    // The next reflect finds no item for a full path: nothing is shown.
    this->reflect();
    EXPECT_EQ(files->m_freeText, "");
    EXPECT_EQ(files->getSelectionExtra(), "");
    wxTEST_DIALOG(this->panel->GetEventHandler()->ProcessEvent(load), LoadAnswer(chosen, openedIn));
    EXPECT_EQ(openedIn, elsewhere);

    // A path of 300 bytes is refused with a message before anything is sent.
    ASSERT_TRUE(files->selectByFile("Hall.ewav"));
    // Puts the flag on and a short name in the module. That is the state the refused Load below
    // has to leave as it was.
    this->panel->GetEventHandler()->ProcessEvent(picked);
    // Part of the length goes into a folder name, so that the file name stays short enough for
    // file systems that limit one name to 255 bytes.
    const wxString deepFolder = elsewhere + "/" + wxString('d', 120);
    std::filesystem::create_directories(deepFolder.utf8_string());
    // The 5 stands for the slash and ".wav". If the folder path has 170 bytes, the name gets 125
    // letters, and 170 + 1 + 125 + 4 makes 300.
    const wxString deep = deepFolder + "/" + wxString('e', 300 - 5 - deepFolder.utf8_string().size()) + ".wav";
    ASSERT_EQ(deep.utf8_string().size(), 300u);
    std::filesystem::copy_file(std::string(QVX_IMPULSE_FIXTURE) + "/LOUD.WAV", deep.utf8_string());
    // Recording starts before the dialog is answered, so the refusal is caught as text to be
    // checked below.
    qvxTest::Messages::record();
    wxTEST_DIALOG(this->panel->GetEventHandler()->ProcessEvent(load), LoadAnswer(deep, openedIn));
    // The flag is checked as well as the name: had it been cleared before the length was tested,
    // the old relative name would now be taken for a full path.
    EXPECT_TRUE(this->getBool(reverb_3Ids::kRelative));
    EXPECT_EQ(this->impulseName(), "Hall.ewav");
    ASSERT_EQ(qvxTest::Messages::texts().size(), 1u);
    EXPECT_NE(qvxTest::Messages::texts()[0].find("300 bytes"), std::string::npos);
    EXPECT_NE(qvxTest::Messages::texts()[0].find("at most 255"), std::string::npos);
}

TYPED_TEST(EffectPanelsTest, StereoDelayKnobsAndAmbianceSwitch)
{
    this->openAlone("stereo_delay");
    this->dragsEach(kStereoDelayRows);
    // Ambiance on at first; each click sends the button's own state, told.
    EXPECT_TRUE(this->button("IDS_AMBIANCE")->isPressed());
    this->clicksButton("IDS_AMBIANCE", stereo_delayIds::kAmbiance, false, true);
    this->setBool(stereo_delayIds::kAmbiance, false);
    this->reflect();
    EXPECT_FALSE(this->button("IDS_AMBIANCE")->isPressed());
    this->followsTheModule("IDS_DELAY_RIGHT", stereo_delayIds::kDelayRight);
}

TYPED_TEST(EffectPanelsTest, DelayKnobsMoveTheirParametersAndTheTwoTapDelayShowsTwoTaps)
{
    this->openAlone("delay");
    this->dragsEach(kDelayRows);
    for (const char* id : {"ID_QVXSTATICTEXT3", "ID_QVXSTATICTEXT4"})
        EXPECT_NE(this->panel->FindWindow(XRCID(id)), nullptr) << id;
    this->followsTheModule("IDS_MIX", delayIds::kMix);

    this->openAlone("delay2");
    EXPECT_EQ(this->panel->getBackgroundName(), "delay2_background.jpg");
    EXPECT_NE(dynamic_cast<delay2_gui*>(this->panel), nullptr);
    // The two missing taps must be absent together with their labels. A label left behind would
    // name a knob that is not there.
    for (const char* id : {"IDS_TAP2", "IDS_TAP3", "ID_QVXSTATICTEXT3", "ID_QVXSTATICTEXT4"})
        EXPECT_EQ(this->panel->FindWindow(XRCID(id)), nullptr) << id;
    std::vector<Row> rows;
    for (const Row& r : kDelayRows)
        if (r.id != delayIds::kTap2 && r.id != delayIds::kTap3)
            rows.push_back(r);
    this->dragsEach(rows);
    // Its reflect sets the six that are left.
    const float values[] = {420.0f, 3.0f, 4.0f, 5.0f, 6.0f, 70.0f};
    // The loop below uses one index for both the rows and the values, so a table of another length
    // has to stop the test here.
    ASSERT_EQ(rows.size(), 6u);
    for (size_t k = 0; k < 6; ++k)
        this->setFloat(rows[k].id, values[k]);
    this->reflect();
    for (size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(this->knob(rows[k].xrcId)->fValue, values[k], 1e-3f) << rows[k].xrcId;
}

TYPED_TEST(EffectPanelsTest, DelayTipGivesMillisecondsAndTempo)
{
    this->openAlone("delay");
    qvxControl* d = this->knob("IDS_DELAY");
    ASSERT_NE(d, nullptr);
    // Adds the line that all these tips share, so the cases state just the part that varies.
    const auto tip = [](const char* first) {
        return wxString(first) + "\n(Press and hold SHIFT for greater precision.)";
    };
    struct Case {
        float ms;
        const char* first;
    };
    // A reflect renews the text without opening the tip.
    qvxControl::destroyTipWindow();
    // The tempo is 60000 divided by the milliseconds and rounded for display: 333 ms gives 180.18,
    // shown as 180.
    for (const Case& c : {Case{500.0f, "Delay: 500 ms (120 BPM)"}, Case{1000.0f, "Delay: 1000 ms (60 BPM)"},
                          Case{333.0f, "Delay: 333 ms (180 BPM)"}}) {
        this->setFloat(delayIds::kDelay, c.ms);
        this->reflect();
        EXPECT_EQ(d->tipText(), tip(c.first)) << c.ms;
        EXPECT_EQ(qvxControl::tipOwner(), nullptr);
    }
    // Ctrl held: the whole number the handler would send.
    this->setFloat(delayIds::kDelay, 500.6f);
    // 500.6 would round to 501 in the tip. With the key held it must read 500, the floor, in step
    // with what a drag would send.
    held() = true;
    this->reflect();
    EXPECT_EQ(d->tipText(), tip("Delay: 500 ms (120 BPM)"));
    held() = false;
    // No tempo where there is none.
    EXPECT_EQ(delay_gui::delayTip(0.0f), tip("Delay: 0 ms"));
    // A negative delay would give a negative tempo, so the tip stops after the milliseconds, just
    // as for zero, where the division has no answer.
    EXPECT_EQ(delay_gui::delayTip(-5.0f), tip("Delay: -5 ms"));
    // A drag shows the tip at once, from the value sent.
    this->drag(d, -24);
    EXPECT_EQ(qvxControl::tipOwner(), d);
    // Read back from the module instead of the knob, so the expected text follows from the value
    // that really arrived.
    const float sent = this->getFloat(delayIds::kDelay);
    EXPECT_EQ(d->tipText(), tip(wxString::Format("Delay: %.0f ms (%.0f BPM)", double(sent), 60000.0 / double(sent))));
}

TYPED_TEST(EffectPanelsTest, TapsUnderASecondApartMoveTheDelayOneEventTurnLater)
{
    this->openAlone("delay");
    // The clock is set on the concrete module class, whose type depends on the engine's sample
    // type and on kQ. That is why the fixture names it as Delay.
    auto* module = dynamic_cast<typename TestFixture::Delay*>(this->module);
    ASSERT_NE(module, nullptr);
    // Installed before the first tap, so that both ends of every interval are measured on the same
    // clock.
    module->setClock(&fakeClock);
    qvxControl* d = this->knob("IDS_DELAY");
    qvxPushButton* tap = this->button("IDS_TAP");
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(tap->m_repeatDelay, -1);
    this->setFloat(delayIds::kDelay, 600.0f);
    this->reflect();
    this->clearNotified();

    // Two taps 400 ms apart: the module takes half the interval plus half
    // its delay, 500, and posts the reflect; the knob follows a turn later.
    fakeNow() = 100000;
    // A first tap has no earlier one to measure from, so the delay must still be 600 after it.
    this->click(tap);
    EXPECT_FLOAT_EQ(this->getFloat(delayIds::kDelay), 600.0f);
    fakeNow() += 400;
    const int shown = this->sink->shown;
    // Sends the event directly, so that the posted reflect is still waiting when the knob is
    // checked two lines down. The module then has 500 while the knob shows 600.
    this->buttonEvent(tap);
    EXPECT_FLOAT_EQ(this->getFloat(delayIds::kDelay), 500.0f);
    EXPECT_FLOAT_EQ(d->fValue, 600.0f) << "shown only at the rack's next tick";
    // The events are run until the knob has caught up, with a time limit so that a reflect that
    // was not posted ends in a failure and not in a hang.
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return d->fValue == 500.0f; }, 20000));
    EXPECT_EQ(this->sink->shown, shown + 1);
    EXPECT_EQ(d->tipText(), "Delay: 500 ms (120 BPM)\n(Press and hold SHIFT for greater precision.)");
    EXPECT_FALSE(tap->isPressed());
    EXPECT_EQ(this->notified(), 0u) << "taps and the delay they set are not told to the host";

    // 1500 ms later: nothing moves, nothing is posted.
    fakeNow() += 1500;
    // If this interval were counted, half of 1500 plus half of 500 would give 1000. The delay
    // staying at 500 shows that the tap merely starts a new measurement.
    this->click(tap);
    // Gives a reflect that was posted by mistake the time to run, so that the unchanged count
    // below means something.
    qvxGuiPump::dispatchFor(50);
    EXPECT_FLOAT_EQ(this->getFloat(delayIds::kDelay), 500.0f);
    EXPECT_FLOAT_EQ(d->fValue, 500.0f);
    EXPECT_EQ(this->sink->shown, shown + 1);

    // Held down, the button stays pressed past its usual self-release.
    fakeNow() += 5000;
    // The 5000 ms added above keep this press from counting as a tap after the last one. A real
    // mouse press and release are simulated, since the point is how long the button stays down.
    wxUIActionSimulator user;
    user.MouseMove(tap->ClientToScreen(wxPoint(tap->GetSize().GetWidth() / 2, tap->GetSize().GetHeight() / 2)));
    qvxGuiPump::dispatchFor(40);
    user.MouseDown();
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return tap->isPressed(); }, 20000));
    qvxGuiPump::dispatchFor(800);
    EXPECT_TRUE(tap->isPressed());
    user.MouseUp();
    EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return !tap->isPressed(); }, 20000));
}

TYPED_TEST(EffectPanelsTest, ValuesThatAreNoNumbersLeaveEveryControlFinite)
{
    std::vector<int32_t> eq;
    for (const eq8Ids::Band& band : eq8Ids::kBands)
        eq.insert(eq.end(), {band.freq, band.db, band.q, band.type});
    std::vector<int32_t> delay, delay2;
    for (const Row& r : kDelayRows) {
        delay.push_back(r.id);
        // delay2 lacks these two knobs, so its list is the delay's without them.
        if (r.id != delayIds::kTap2 && r.id != delayIds::kTap3)
            delay2.push_back(r.id);
    }
    const auto ids = [](const std::vector<Row>& rows) {
        std::vector<int32_t> v;
        for (const Row& r : rows)
            v.push_back(r.id);
        return v;
    };
    const std::pair<const char*, std::vector<int32_t>> cases[] = {
        {"eq8", eq},
        {"fx_02", ids(fx02Rows())},
        {"reverb_2", ids(reverb2Rows())},
        {"reverb_3", {reverb_3Ids::kReverbAmount}},
        {"stereo_delay", ids(kStereoDelayRows)},
        {"delay", delay},
        {"delay2", delay2},
    };
    for (const auto& [kind, ids] : cases) {
        SCOPED_TRACE(kind);
        this->openAlone(kind);
        // Besides NaN and both infinities there are two finite values, the lowest a float can hold
        // and 1e30. They pass a test for finite input, yet can still overflow in later arithmetic.
        const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), -3.4028235e38f, 1e30f};
        for (float v : odd) {
            // All the parameters take the odd value before the one reflect, so the panel has no
            // sound neighbour to lean on.
            for (int32_t id : ids)
                this->setFloat(id, v);
            this->reflect();
            this->panel->OnEnableDisable();
            // Goes over the panel's children rather than the table, so controls whose parameter
            // was not set are checked as well.
            for (wxWindow* child : this->panel->GetChildren())
                if (auto* c = dynamic_cast<qvxControl*>(child)) {
                    EXPECT_TRUE(std::isfinite(c->fValue)) << child->GetName() << " at " << v;
                    EXPECT_TRUE(std::isfinite(c->getPosition())) << child->GetName() << " at " << v;
                }
        }
        // Checked after the loop, so the tip is the one made from the last value, 1e30. It must
        // still be a delay text, whatever number it shows.
        if (std::string(kind) == "delay" || std::string(kind) == "delay2") {
            EXPECT_TRUE(this->knob("IDS_DELAY")->tipText().StartsWith("Delay: "));
        }
    }
}

TYPED_TEST(EffectPanelsTest, AMissingFaceLeavesAnEmptySlotThatAnswersEverything)
{
    // Removed before the panel is opened, as the face is looked for while the panel is being made.
    this->removeSkinFile("delay_background.jpg");
    qvxModulePanel* bare = this->openAlone("delay");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(dynamic_cast<qvxPanelFrame*>(bare)->hasFace());
    this->reflect();
    bare->OnEnableDisable();
    // The events are built from their ids and handed to the panel itself, so the handlers run
    // whether or not such controls exist.
    for (const char* id : {"IDS_TAP", "IDS_CHAR1"}) {
        wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, XRCID(id));
        bare->GetEventHandler()->ProcessEvent(click);
    }
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, XRCID("IDS_DELAY"));
    bare->GetEventHandler()->ProcessEvent(scroll);
    // Runs whatever the handlers may have posted, so that a failure in delayed work shows in this
    // test and not in a later one.
    qvxGuiPump::dispatchFor(30);
    // The other kinds of the file still have theirs.
    EXPECT_TRUE(dynamic_cast<qvxPanelFrame*>(this->openAlone("delay2"))->hasFace());
}

TYPED_TEST(EffectPanelsTest, MissingControlsAreLoggedOnceEachAndThePanelStillWorks)
{
    // The equaliser gets a plain wxPanel where its first frequency knob belongs, the delay and the
    // third reverb get empty panels, and fx_02 gets none. delay2 has no entry of its own, yet its
    // controls are looked for, so it is made from IDS_DELAY_GUI.
    this->replaceSkinFile("panels_effects.xrc", "<?xml version=\"1.0\"?><resource>"
                                                "<object class=\"wxPanel\" name=\"IDS_EQ8_GUI\"><size>750,192</size>"
                                                "<object class=\"wxPanel\" name=\"IDS_EQ1_FREQ\"/></object>"
                                                "<object class=\"wxPanel\" name=\"IDS_DELAY_GUI\"><size>750,192</size>"
                                                "</object>"
                                                "<object class=\"wxPanel\" name=\"IDS_REVERB_3_GUI\"><size>750,128</size>"
                                                "</object></resource>");
    this->startLog();
    struct Case {
        const char* kind;
        size_t missing;
    };
    // The 48 of the equaliser are eight bands of six controls, the one of the wrong class
    // included. fx_02 reports none, because without a panel no controls are looked for.
    for (const Case& c : {Case{"eq8", 48}, Case{"delay2", 9}, Case{"reverb_3", 3}, Case{"fx_02", 0}}) {
        SCOPED_TRACE(c.kind);
        // The log keeps growing through the loop. Remembering its length lets each round count its
        // own lines and not those of the kinds before it.
        const size_t mark = this->logPage().size();
        qvxModulePanel* panel = this->openAlone(c.kind);
        ASSERT_NE(panel, nullptr);
        const std::string log = this->logPage().substr(mark);
        EXPECT_EQ(qvxTest::occurrences(log, "no control"), c.missing);
        // The value 48 serves to pick out the equaliser, the one kind here whose skin holds a
        // window of the wrong class.
        EXPECT_EQ(qvxTest::occurrences(log, "the skin has a wxPanel there"), c.missing == 48 ? 1u : 0u);
        // Events from where the controls would be reach handlers that find
        // nothing to read (the Load button's opens a dialog, not the module).
        for (const char* id : {"IDS_EQ1_ENABLE", "IDS_EQ1_ORDER", "IDS_TAP", "IDS_CHAR1"}) {
            wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, XRCID(id));
            panel->GetEventHandler()->ProcessEvent(click);
        }
        for (const char* id : {"IDS_EQ1_TYPE", "IDS_EQ1_FREQ", "IDS_DELAY", "IDS_WET_MIX", "IDS_LENGTH"}) {
            wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, XRCID(id));
            panel->GetEventHandler()->ProcessEvent(scroll);
        }
        wxCommandEvent picked(wxEVT_COMMAND_COMBOBOX_SELECTED, XRCID("IDS_DROPDOWN_FILES"));
        panel->GetEventHandler()->ProcessEvent(picked);
        // Both refreshes write to the controls, so they have to cope with all of them being
        // absent.
        this->reflect();
        panel->OnEnableDisable();
        qvxGuiPump::dispatchFor(30);
        if (c.missing == 0) {
            EXPECT_FALSE(dynamic_cast<qvxPanelFrame*>(panel)->hasFace()) << "no panel in that file";
        }
    }
}

TYPED_TEST(EffectPanelsTest, APanelWhoseModuleHasGoneSendsAndReadsNothing)
{
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        this->openAlone(kind);
        qvxModulePanel* panel = this->panel;
        // A tap posts its reflect; the module leaves the chain before it runs.
        if (std::string(kind) == "delay") {
            auto* module = dynamic_cast<typename TestFixture::Delay*>(this->module);
            ASSERT_NE(module, nullptr);
            module->setClock(&fakeClock);
            // Two taps 300 ms apart, so the second one counts and posts a reflect. The events are
            // sent directly so that this reflect is still in the queue when the module goes.
            fakeNow() = 500000;
            this->buttonEvent(this->button("IDS_TAP"));
            fakeNow() += 300;
            this->buttonEvent(this->button("IDS_TAP"));
        }
        panel->moduleGone();
        // Installed after the module is gone, so any page that a character button still asks for
        // is recorded and fails the test.
        qvxSetTweakPageOpener(&recordPage);
        pagesAsked().clear();
        const std::set<wxWindow*> header = {panel->m_pLoadPresetButton, panel->m_pSavePresetButton,
                                            panel->m_pMonoStereoButton, panel->m_pNormalizeButton,
                                            panel->m_pTweakButton,      panel->m_pEnableButton};
        for (wxWindow* child : panel->GetChildren()) {
            // The header's and the Load button open dialogs, not the module.
            if (header.count(child) || child->GetId() == XRCID("IDS_LOAD"))
                continue;
            // A push button is a qvxControl too, so it has to be tested first. The other way
            // round, buttons would get scroll events and their click handlers would stay untried.
            if (auto* b = dynamic_cast<qvxPushButton*>(child)) {
                this->buttonEvent(b);
            } else if (auto* c = dynamic_cast<qvxControl*>(child)) {
                this->scrollEvent(c);
            }
        }
        qvxSetTweakPageOpener(nullptr);
        EXPECT_TRUE(pagesAsked().empty());
        // The rack may still call both of these on a panel that has lost its module, and they must
        // not reach for it.
        panel->reflectPresetOnGUI(true);
        panel->OnEnableDisable();
        // Order matters: the panel was told first and the module is deleted afterwards. Running
        // the events next lets the waiting reflect come up when the module no longer exists, where
        // a kept pointer would read freed memory.
        this->engine->deleteModule(this->module);
        qvxGuiPump::dispatchFor(50);
        // Cleared in the fixture too, so that nothing reaches the deleted module or its panel
        // through these members when the next kind is opened or the test ends.
        this->panel = nullptr;
        this->module = nullptr;
    }
}
