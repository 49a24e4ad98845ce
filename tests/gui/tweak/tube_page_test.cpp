// The tube-stage page driven as a player drives it: the tube list by kind,
// a tube type loaded whole or by its internals, the configuration buttons
// and the plate load they carry, the ranges the refresh clamps, the two
// read-outs, "Apply" under the engine's skip and lock, the internals dialog,
// and the analyses. The transfer and Bode views are checked against a stage
// the test prepares itself from the same record and rate; the analyses never
// skip the engine nor take its lock. Screenshots go beside the tweak
// dialog's.
#include "gui/tweak/TweakModuleTubeV2.h"

#include "CorvaneTrion/modules/tools/utl_tube.h"
#include "devtools/qvxBodePresenterInstall.h"
#include "devtools/qvxMultipleBodePresenter.h"
#include "engine/core/qvxEngineLock.h"
#include "engine/core/qvxTweakBoard.h"
#include "widgets/graph/qvxAutoGraph.h"
#include "widgets/graph/qvxGraph.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "dsp/measure/qvxBodeFlogger.h"
#include "storage/programs/qvxOptions.h"
#include "widgets/controls/qvxSlider.h"
#include "widgets/controls/qvxStaticBitmap.h"
#include "gui/tweak/Tubeinternalproperties.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/gui/rack/screenShot.h"
#include "tests/gui/tweak/tweakTestSupport.h"
#include "tests/support/qvxGuiPump.h"
#include "tests/support/qvxTestDataFolder.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include "widgets/controls/qvxValueFormat.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace qvxTweakTest;
using namespace qvxEngineTest;

namespace {

// The pointer is never read. Initialising it registers the GUI session before main starts the
// tests, and GoogleTest then owns the environment and deletes it.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// The word the page stores for a switch that is on; a cleared switch is stored as 0. A test that
// sets a switch in the record by hand has to use this value too.
constexpr int32_t kOn = 2006;

// The data folder of the process, with the build's skin pictures in it.
void skinnedData()
{
    qvxTest::skinnedDataFolder(QVX_TEST_INSTALL_DIR);
}

// Saves a picture of the window as it stands on the screen. It is also called from inside a modal
// loop, through WhenModal, where pumping events lets timers fire again.
void shoot(wxWindow* w, const std::string& name)
{
    std::filesystem::create_directories(QVX_TWEAK_SHOTS);
    w->Raise();
    w->Refresh();
    w->Update();
    // Raising and repainting need events to be handled, so the event loop runs for a while before
    // the pixels are taken.
    qvxGuiTest::pump(150);
    const wxSize size = w->GetSize();
    wxImage image = qvxRackTest::screenShot(w, size.x, size.y).toImage();
    // Without its alpha channel the saved picture is opaque, whatever the capture left in that
    // channel.
    image.ClearAlpha();
    const std::string path = std::string(QVX_TWEAK_SHOTS) + "/" + name + ".png";
    // An expectation only: a picture that can't be written is reported, but the rest of the test
    // still runs.
    EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) << path;
}

// utl_tube with its engine calls written down in order.
template <typename T, int Q>
class counted_tube : public utl_tube<T, Q> {
public:
    using utl_tube<T, Q>::utl_tube;
    // Skip and resume say whether the engine lock was held on this thread.
    void doSkipProcessing() override
    {
        // Written down before the base class acts, so the list keeps the order in which the calls
        // began.
        calls.push_back(held("skip"));
        utl_tube<T, Q>::doSkipProcessing();
    }
    void dontSkipProcessing() override
    {
        calls.push_back(held("resume"));
        utl_tube<T, Q>::dontSkipProcessing();
    }
    std::recursive_mutex* getLock() override
    {
        // Records that the lock was asked for, not that it was taken. Whether it was held can be
        // read from the words before and after: "resume unlocked" after "lock" means it had been
        // released by then.
        calls.push_back("lock");
        return utl_tube<T, Q>::getLock();
    }
    // Adds the state of the lock to the name of the call, for this thread alone: held("skip")
    // gives "skip locked" or "skip unlocked".
    static std::string held(const char* call)
    {
        return std::string(call) + (qvxEngineLock::heldOnThisThread() > 0 ? " locked" : " unlocked");
    }
    // Rig clears this after its own preparation, so what a test finds here was caused by the page
    // or by the test itself.
    std::vector<std::string> calls;
};

// A utl_tube in an engine of its own, prepared, with its page entry.
template <typename T, int Q>
struct Rig {
    // The constructor builds the module on this engine and appends it there; the pointer below is
    // kept for looking at the module, and Rig itself doesn't delete it.
    TestEngine<T, Q> engine;
    counted_tube<T, Q>* module;
    qvxTweakEntry entry;
    Rig()
    {
        skinnedData();
        qvxTest::Messages::record();
        module = new counted_tube<T, Q>(&engine);
        module->resetProcessChannels();
        engine.append(module);
        module->prepare();
        // Fills in the entry's data and component pointers, which record() and open() cast back.
        // Both are good only after this call, and only for the same T and Q.
        EXPECT_TRUE(module->fillTubePage(&entry, 0));
        // Drops whatever the set-up above recorded, so that a test can expect an empty list until
        // "Apply" is clicked.
        module->calls.clear();
    }
    // The record itself, not a copy: a test that writes here changes what the page shows and what
    // the views compute from.
    qvxcTubeParams& record() { return *static_cast<qvxcTubeParams*>(entry.pData); }
    void open(TweakModuleTubeV2& page)
    {
        // Unlike the tests that pass a null stage and 0, this gives the page a real stage and
        // module, so "Apply" is enabled. The last argument asks for the plate-grid feedback
        // slider.
        page.setStruct(&record(), module, static_cast<Xi_qvxcTube<T, Q>*>(entry.pComponent), 1, 1);
    }
};

// While the test waits in a handler's modal loop: finds the first modal
// window of type W, hands it to look once, and ends it.
template <typename W>
class WhenModal : public wxTimer {
public:
    // The timer starts at once and fires every 20 ms, so the object has to exist before the click
    // that opens the window: that click doesn't return until the window is closed.
    explicit WhenModal(std::function<void(W&)> look) : m_look(std::move(look)) { Start(20); }
    ~WhenModal() override { Stop(); }
    void Notify() override
    {
        // The look may pump events, as shoot() does, and the timer then fires inside it. Without
        // this guard the same window would be looked at and ended a second time.
        if (m_busy)
            return;
        // Only a window that is in its modal loop and on the screen counts, since EndModal is
        // meant for a dialog run modally. Each tick ends one window at most, so a second dialog
        // opened later is met by a later tick; one watcher can serve several clicks.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<W*>(w); d && d->IsModal() && d->IsShownOnScreen()) {
                m_busy = true;
                // Counted before the look. A test compares it with 1 to show that the window did
                // open and opened once, or with 0 to show that it didn't.
                ++seen;
                m_look(*d);
                d->EndModal(0);
                m_busy = false;
                return;
            }
    }
    int seen = 0;

private:
    std::function<void(W&)> m_look;
    bool m_busy = false;
};

void click(wxWindow* page, int id)
{
    pressButton(page, id);
}

// Setting a wx control's value from code sends no event, so the helpers below set the value first
// and then send the event a player's action would cause. ProcessEvent is synchronous: the page's
// handler has finished when this returns.
void command(wxWindow* control, wxEventType type, int value)
{
    wxCommandEvent e(type, control->GetId());
    e.SetEventObject(control);
    e.SetInt(value);
    control->GetEventHandler()->ProcessEvent(e);
}

void choose(wxChoice* choice, const wxString& item)
{
    const int n = choice->FindString(item);
    // In a helper an ASSERT leaves only the helper. With an unknown name nothing is selected or
    // sent, and the calling test carries on with the failure recorded.
    ASSERT_NE(n, wxNOT_FOUND) << item;
    choice->SetSelection(n);
    command(choice, wxEVT_CHOICE, n);
}

void check(wxCheckBox* box, bool on)
{
    box->SetValue(on);
    command(box, wxEVT_CHECKBOX, on ? 1 : 0);
}

void moveSlider(qvxSlider* slider, float value)
{
    slider->setValue(value);
    // The event carries a whole number, so 1.6 travels as 1. The exact value is the one set on the
    // slider just above, and the handler has to read it there for the tests with fractional values
    // to pass.
    wxScrollEvent e(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), int(value));
    e.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(e);
}

// Builds a record with the defaults of one type, where type is an index into qvxcTubeTypes::table.
// The tests use it both as a starting record and as the source of the expected values.
qvxcTubeParams tubeOf(int type)
{
    qvxcTubeParams p;
    qvxcTubeTypes::loadTubeType(type, &p);
    return p;
}

// Counts the four-byte words that differ between two records. The comparison is by bits, not by
// float value, so a NaN equals an identical NaN and a change from 0.0 to -0.0 would count. One
// changed field of four bytes adds 1.
int wordsChanged(const qvxcTubeParams& a, const qvxcTubeParams& b)
{
    int n = 0;
    for (size_t k = 0; k < sizeof a; k += 4)
        n += std::memcmp(reinterpret_cast<const char*>(&a) + k, reinterpret_cast<const char*>(&b) + k, 4) != 0;
    return n;
}

// The texts in the order the player sees them, so comparing two lists checks their order as well
// as their members.
std::vector<wxString> items(wxChoice* c)
{
    std::vector<wxString> v;
    for (unsigned i = 0; i < c->GetCount(); ++i)
        v.push_back(c->GetString(i));
    return v;
}

TEST(TubePage, ListsTheTubesOfTheStagesKind)
{
    skinnedData();
    struct Case {
        int type;
        std::vector<int> listed;
    };
    // The indexes are those of the type table, in rising order. The two lists share no index and
    // together cover 0 to 17, so each of those tubes belongs to exactly one kind. A type added to
    // the table has to be added to one of them.
    for (const Case& c : {Case{1, {0, 1, 2, 4, 5, 6, 11, 12, 16, 17}}, Case{15, {3, 7, 8, 9, 10, 13, 14, 15}}}) {
        qvxcTubeParams p = tubeOf(c.type);
        TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
        // The cast gives the null stage pointer a type, which a bare nullptr lacks, and so picks
        // the float form of setStruct.
        page.setStruct(&p, nullptr, static_cast<Xi_qvxcTube<float, 0>*>(nullptr), 0, 1);
        std::vector<wxString> want;
        for (int i : c.listed)
            want.push_back(wxString::FromUTF8(qvxcTubeTypes::table[i].name));
        EXPECT_EQ(items(page.m_pTubeTypeChoice), want) << c.type;
        EXPECT_EQ(page.m_pTubeTypeChoice->GetStringSelection(), wxString::FromUTF8(qvxcTubeTypes::table[c.type].name));
        EXPECT_FALSE(page.m_pApplyButton->IsEnabled()) << "no stage to prepare";
        // Type 1 is a triode and may be a plate follower but not push-pull; type 15 is a pentode,
        // where it is the other way round.
        EXPECT_EQ(page.m_pPlateFollowerRadio->IsEnabled(), c.type == 1);
        EXPECT_EQ(page.m_pPushPullRadio->IsEnabled(), c.type != 1);
    }
}

TEST(TubePage, TubeTypeLoadsItsInternalsOrTheWholeRecord)
{
    skinnedData();
    qvxcTubeParams p = tubeOf(7);   // KT88, push-pull: all eight internals differ from the EL34's
    TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
    page.setStruct(&p, nullptr, static_cast<Xi_qvxcTube<float, 0>*>(nullptr), 0, 1);
    ASSERT_TRUE(page.m_pOnlyInternalsCheck->GetValue()) << "starts checked";
    // A value set by hand in a field outside the internals. It has to survive the first choice and
    // be overwritten by the second.
    p.supplyVolt = 321.0f;
    // Taken after the hand-set voltage, so that this edit isn't counted among the changed words.
    const qvxcTubeParams before = p;
    choose(page.m_pTubeTypeChoice, "EL34 Pentode");
    const qvxcTubeParams el34 = tubeOf(15);
    // 1 word for the type and 8 for the internals make 9. The starting tube has to differ from the
    // EL34 in all eight, or the count would come out lower.
    EXPECT_EQ(wordsChanged(before, p), 9) << "the type and its eight internal properties";
    EXPECT_EQ(p.tubeType, 15);
    EXPECT_EQ(p.mu, el34.mu);
    EXPECT_EQ(p.kvb, el34.kvb);
    EXPECT_EQ(p.gridPlateCap, el34.gridPlateCap);
    EXPECT_EQ(p.supplyVolt, 321.0f);

    // From here on a choice replaces the whole record, so the 321 V set above are lost.
    check(page.m_pOnlyInternalsCheck, false);
    choose(page.m_pTubeTypeChoice, "6L6GC / 5881 Pentode");
    const qvxcTubeParams l6 = tubeOf(10);
    EXPECT_EQ(p.tubeType, 10);
    EXPECT_EQ(p.supplyVolt, l6.supplyVolt) << "the whole record takes the type's defaults";
    EXPECT_EQ(p.configuration, l6.configuration);
    // The line above only compares with the table; this one pins the number, so a changed default
    // in the table is noticed too.
    EXPECT_EQ(p.configuration, 2);
    EXPECT_EQ(p.kg1, l6.kg1);
}

TEST(TubePage, ConfigurationCarriesThePlateLoadAndThePicture)
{
    skinnedData();
    qvxcTubeParams p = tubeOf(15);
    // Configuration 3 is the single-ended one, as the radio button checked below shows. The load
    // of 8 is chosen so that a quarter of it, 2, is easy to tell apart.
    p.configuration = 3;
    p.plateLoad = 8.0f;
    TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
    page.setStruct(&p, nullptr, static_cast<Xi_qvxcTube<float, 0>*>(nullptr), 0, 1);
    EXPECT_TRUE(page.m_pSingleEndedRadio->GetValue());
    EXPECT_EQ(page.m_pSchematicBitmap->BITMAP_PATH, "skins/tube_config_se.jpg");
    struct Step {
        wxRadioButton* radio;
        float plateLoad;
        const char* picture;
    };
    // Going to push-pull divides the load by four, 8 to 2, and going back multiplies it, 2 to 8.
    // The repeated push-pull step has to leave 2 alone: the load follows a change of
    // configuration, not each click, or it would fall to 0.5.
    for (const Step& s : {Step{page.m_pPushPullRadio, 2.0f, "skins/tube_config_pp.jpg"},
                          Step{page.m_pPushPullRadio, 2.0f, "skins/tube_config_pp.jpg"},
                          Step{page.m_pSingleEndedRadio, 8.0f, "skins/tube_config_se.jpg"}}) {
        s.radio->SetValue(true);
        command(s.radio, wxEVT_RADIOBUTTON, 1);
        EXPECT_FLOAT_EQ(p.plateLoad, s.plateLoad);
        EXPECT_EQ(page.m_pSchematicBitmap->BITMAP_PATH, s.picture);
        // The slider has to follow the record, or it would go on showing the load from before the
        // click.
        EXPECT_FLOAT_EQ(page.m_pPlateLoadSlider->fValue, s.plateLoad);
    }
    EXPECT_EQ(p.configuration, 3);
    // The picture carries a one-pixel black frame over its own pixels.
    const qvxBitmap* image = page.m_pSchematicBitmap->m_pImage.get();
    // An ASSERT, because the pixel checks below would otherwise read through a null pointer.
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 200);
    // Two corners and two points along the edges, all on the outermost row or column of the
    // picture.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{100, 0}, std::pair{199, 120}, std::pair{0, 199}}) {
        const uint8_t* px = image->pixel(x, y);
        // The three channels are unsigned bytes, so their sum is 0 only if each of them is 0,
        // which is black.
        EXPECT_EQ(px[0] + px[1] + px[2], 0) << x << "," << y;
    }
    const uint8_t* inside = image->pixel(4, 4);
    // Three channels give at most 765, so a sum above 300 is clearly lighter than the frame and
    // shows that the frame doesn't reach this far in.
    EXPECT_GT(inside[0] + inside[1] + inside[2], 300) << "paper inside the frame";
    // Push-pull enables neither the clip limit, the bias offset nor the treble boost.
    page.m_pPushPullRadio->SetValue(true);
    command(page.m_pPushPullRadio, wxEVT_RADIOBUTTON, 1);
    EXPECT_FALSE(page.m_pClipLimitSlider->IsEnabled());
    EXPECT_FALSE(page.m_pBiasOffsetSlider->IsEnabled());
    EXPECT_FALSE(page.m_pTrebleBoostSlider->IsEnabled());
    EXPECT_TRUE(page.m_pClassSlider->IsEnabled());
}

// Every slider's caption and its read-out, drawn at either end of the
// slider, keep apart at any value of its range: the cathode capacitor's
// slider shares its row with a check box.
TEST(TubePage, CaptionsAndReadOutsOfEverySliderKeepApart)
{
    skinnedData();
    qvxcTubeParams p = tubeOf(15);
    TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
    page.setStruct(&p, nullptr, static_cast<Xi_qvxcTube<float, 0>*>(nullptr), 0, 1);
    // The sliders have their final widths only once the page has been laid out; measured earlier,
    // GetSize would give widths the player never sees.
    page.Fit();
    page.Layout();
    qvxBitmap measure;
    measure.m_textSize = 12;   // the slider's own text size
    measure.m_textBold = false;
    int sliders = 0;
    for (wxWindow* child : page.GetChildren()) {
        auto* slider = dynamic_cast<qvxSlider*>(child);
        // Vertical sliders and those without a caption have no caption and read-out sharing a
        // line, so the sum below doesn't apply to them.
        if (!slider || slider->IsVertical || slider->Label.empty())
            continue;
        ++sliders;
        int caption = 0;
        measure.getTextExtent(slider->Label, &caption, nullptr);
        // The current value and both ends of the range stand in for the range, as the longest text
        // is expected at an end, where the digits or the sign are most.
        for (float value : {slider->fValue, slider->fMin, slider->fMax}) {
            int readout = 0;
            // Formatted with the slider's own format and unit, so a change to either is measured
            // here as well.
            const wxString text = qvxFormatValue(slider->ValuePrintf, value, slider->Unit);
            measure.getTextExtent(text, &readout, nullptr);
            // caption from x = 3, read-out ending 4 before the edge, a gap of 6 between
            EXPECT_LE(3 + caption + 6 + readout + 4, slider->GetSize().x)
                << "\"" << slider->Label << "\" runs into \"" << text << "\"";
        }
    }
    // Keeps the test from passing on an empty loop, for instance if the children were no longer
    // qvxSlider objects.
    EXPECT_GE(sliders, 10);
}

TEST(TubePage, RefreshClampsByKindAndDropsTheFeedbackSliderWithoutFlag)
{
    skinnedData();
    struct Case {
        int type;
        float plateLoad, shown;
        const char* caption;
    };
    // The first two cases lie beyond either end of the triode's range, 20 to 500; the third lies
    // below the pentode's minimum of 0.5.
    for (const Case& c : {Case{1, 600.0f, 500.0f, "Plate load (Rp)"}, Case{1, 10.0f, 20.0f, "Plate load (Rp)"},
                          Case{15, 0.2f, 0.5f, "Transformer impedance (Z)"}}) {
        qvxcTubeParams p = tubeOf(c.type);
        p.plateLoad = c.plateLoad;
        TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
        page.setStruct(&p, nullptr, static_cast<Xi_qvxcTube<float, 0>*>(nullptr), 0, 1);
        // The clamped value is written back to the record, not merely shown: a load of 600 is 500
        // after the page is opened, before any slider has moved.
        EXPECT_FLOAT_EQ(p.plateLoad, c.shown) << c.type << " " << c.plateLoad;
        EXPECT_EQ(page.m_pPlateLoadSlider->Label, c.caption);
    }
    // A triode after a pentode on one slider: the range is replaced, not swapped.
    qvxcTubeParams pentode = tubeOf(15), triode = tubeOf(1);
    // Lies inside the triode's range of 20 to 500, so it has to come through unchanged. A bound
    // left over from the pentode could clamp it.
    triode.plateLoad = 100.0f;
    TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
    page.setStruct(&pentode, nullptr, static_cast<Xi_qvxcTube<float, 0>*>(nullptr), 0, 1);
    page.setStruct(&triode, nullptr, static_cast<Xi_qvxcTube<float, 0>*>(nullptr), 0, 1);
    EXPECT_FLOAT_EQ(triode.plateLoad, 100.0f);
    // Setting the two ends one after the other can leave the minimum above the maximum for a
    // moment; the slider must not take that for a reversed range.
    EXPECT_FALSE(page.m_pPlateLoadSlider->m_reversed);

    qvxcTubeParams p = tubeOf(1);
    // Far above the slider's maximum of 16, so it shows whether the field was clamped.
    p.plateGridFeedbackDb = 99.0f;
    {
        TweakModuleTubeV2 without(nullptr, wxID_ANY, "Tube");
        // The last argument is 0 here, so the page is built without the feedback slider. This
        // block has to come before the page with the slider, which changes the 99 in the same
        // record.
        without.setStruct(&p, nullptr, static_cast<Xi_qvxcTube<float, 0>*>(nullptr), 0, 0);
        EXPECT_EQ(without.m_pPlateGridFeedbackSlider, nullptr);
        // Looked up by id as well, so that no slider without a member pointing at it is left on
        // the page.
        EXPECT_EQ(without.FindWindow(10128), nullptr);
        EXPECT_EQ(p.plateGridFeedbackDb, 99.0f) << "neither shown nor clamped";
    }
    TweakModuleTubeV2 with(nullptr, wxID_ANY, "Tube");
    with.setStruct(&p, nullptr, static_cast<Xi_qvxcTube<float, 0>*>(nullptr), 0, 1);
    EXPECT_EQ(p.plateGridFeedbackDb, 16.0f);
}

TEST(TubePage, ReadOutTexts)
{
    struct Case {
        bool valid;
        float hz;
        const char* bypass;
        const char* miller;
    };
    const Case cases[] = {
        {true, 153.9f, "Bypass cut frequency: 153 Hz (-4.5 dB)", "Miller frequency: 153 Hz"},
        {true, 20000.0f, "Bypass cut frequency: 20000 Hz (-4.5 dB)", "Miller frequency: 20000 Hz"},
        {true, 20000.7f, "Bypass cut frequency: > 20 kHz", "Miller frequency: > 20 kHz"},
        {true, 0.0f, "Bypass cut frequency: 0 Hz (-4.5 dB)", "Miller frequency: 0 Hz"},
        {true, -1.0f, "Bypass cut frequency: N/A", "Miller frequency: N/A"},
        {true, NAN, "Bypass cut frequency: N/A", "Miller frequency: N/A"},
        {false, 153.9f, "Bypass cut frequency: ??", "Miller frequency: ??"},
    };
    for (const Case& c : cases) {
        // The gain has one decimal, so -4.54 dB reads -4.5.
        EXPECT_EQ(TweakModuleTubeV2::bypassText(c.valid, c.hz, -4.54f), c.bypass);
        EXPECT_EQ(TweakModuleTubeV2::millerText(c.valid, c.hz), c.miller);
    }
}

TEST(TubePage, ApplyPreparesTheStageUnderSkipAndLockAndTheReadOutsFollow)
{
    Rig<float, 0> rig;
    qvxcTubeParams& p = rig.record();
    TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
    rig.open(page);
    EXPECT_TRUE(page.m_pApplyButton->IsEnabled());
    EXPECT_TRUE(page.m_pBypassText->IsEnabled());
    const float hz = rig.module->m_stage.getBypassCutFrequency();
    // The record the module starts with has to give a real frequency. With a negative one the
    // label would read "N/A", and the change to that text after "Apply" would prove nothing.
    ASSERT_GE(hz, 0.0f);
    EXPECT_EQ(page.m_pBypassText->GetLabel(),
              TweakModuleTubeV2::bypassText(true, hz, rig.module->m_stage.getBypassGainDb()));

    // The box says that the capacitor is there, while the word says that it is missing, so
    // clearing the box stores the "on" value.
    check(page.m_pCathodeCapacitorCheck, false);
    EXPECT_EQ(p.cathodeUnbypassed, kOn);
    EXPECT_EQ(page.m_pBypassText->GetLabel(), "Bypass cut frequency: ??");
    EXPECT_FALSE(page.m_pBypassText->IsEnabled());
    EXPECT_FALSE(page.m_pCathodeCapacitorSlider->IsEnabled());
    EXPECT_FALSE(page.m_pTrebleBoostSlider->IsEnabled());
    moveSlider(page.m_pGridResistorSlider, 250.0f);
    EXPECT_EQ(p.gridResistor, 250.0f);
    EXPECT_EQ(page.m_pMillerText->GetLabel(), "Miller frequency: ??");
    EXPECT_TRUE(rig.module->calls.empty()) << "edits take neither the lock nor a skip";

    // Sets the choice without sending an event. The record gets the 3 only because "Apply", the
    // button with id 10018, reads the control itself.
    page.m_pCharacterChoice->SetSelection(3);
    click(&page, 10018);
    // The order matters: processing is skipped before the lock is asked for, and the lock is
    // released before processing resumes. Both engine calls are made without the lock held on this
    // thread.
    EXPECT_EQ((rig.module->calls), (std::vector<std::string>{"skip unlocked", "lock", "resume unlocked"}));
    EXPECT_EQ(p.character, 3) << "Apply stores the characteristic";
    EXPECT_EQ(page.m_pBypassText->GetLabel(), "Bypass cut frequency: N/A");
    EXPECT_TRUE(page.m_pBypassText->IsEnabled());
    EXPECT_EQ(page.m_pMillerText->GetLabel(),
              TweakModuleTubeV2::millerText(true, rig.module->m_stage.getMillerFrequency()));
    // The stage works on parameters of its own, which take over the record's edits when it is
    // prepared. This and the next check show that the edited record and the module's rate both
    // arrived.
    EXPECT_EQ(rig.module->m_stage.m_params.gridResistor, 250.0f);
    EXPECT_EQ(rig.module->m_stage.m_sampleRate, rig.module->getSampleRate());

    // The switch words, checked and cleared.
    check(page.m_pDisableCheck, true);
    EXPECT_EQ(p.disabled, kOn);
    check(page.m_pDisableCheck, false);
    EXPECT_EQ(p.disabled, 0);
    // Moving the bias-volt slider (the cathode resistor's id) also dates the bypass read-out.
    click(&page, 10018);
    moveSlider(page.m_pBiasVoltSlider, 3.0f);
    EXPECT_EQ(page.m_pBypassText->GetLabel(), "Bypass cut frequency: ??");
}

// Both ways of leaving the page start from the same choice, set without an event. Only the "Done"
// button copies it from the control to the record.
TEST(TubePage, CharacteristicIsStoredByDoneButNotByTheCloseBox)
{
    skinnedData();
    for (bool done : {true, false}) {
        qvxcTubeParams p = tubeOf(1);
        TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
        page.setStruct(&p, nullptr, static_cast<Xi_qvxcTube<float, 0>*>(nullptr), 0, 1);
        // The callback runs while the page is in its modal loop, so the button and the close box
        // act as they do for the player and end that loop.
        const int result = runModal(page, {once([&] {
                                        page.m_pCharacterChoice->SetSelection(9);
                                        if (done)
                                            click(&page, TweakModuleTubeV2::kDoneId);
                                        else
                                            page.Close();
                                    })});
        EXPECT_EQ(result, done ? 0 : wxID_CANCEL);
        // 5 is the characteristic that type 1 is loaded with. After the close box it has to be
        // there still, although the control showed 9.
        EXPECT_EQ(p.character, done ? 9 : 5);
    }
}

TEST(TubeInternals, BindsTheModelConstantsAndShowsPicofarads)
{
    skinnedData();
    qvxcTubeParams p = tubeOf(1);
    // The three values lie outside what the sliders take: 300 is below the minimum of 500, NaN
    // isn't a number, and 20 pF is above the 10 the slider can show.
    p.kg1 = 300.0f;
    p.mu = NAN;
    p.gridPlateCap = 20e-12f;
    {
        Tubeinternalproperties d(nullptr, 10029, "Tube internal properties");
        d.setStruct(&p);
        EXPECT_EQ(p.kg1, 500.0f) << "clamped to the slider's minimum at once";
        EXPECT_EQ(p.mu, 2.0f) << "NaN reads 0.5, clamped to 2";
        // The record holds farads and the slider picofarads. 20e-12 is 20 on the slider, which
        // stops at 10, while the record keeps its own value for now.
        EXPECT_FLOAT_EQ(d.m_pGridPlateSlider->fValue, 10.0f);
        EXPECT_EQ(p.gridPlateCap, 20e-12f) << "kept until the slider moves";
        moveSlider(d.m_pGridPlateSlider, 1.6f);
        // The way back from the slider: 1.6 pF is stored as 1.6e-12 F.
        EXPECT_FLOAT_EQ(p.gridPlateCap, 1.6e-12f);
        moveSlider(d.m_pKpSlider, 700.0f);
        EXPECT_EQ(p.kp, 700.0f);
    }

    // Opened from the page: the read-outs are out of date afterwards.
    TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
    page.setStruct(&p, nullptr, static_cast<Xi_qvxcTube<float, 0>*>(nullptr), 0, 1);
    // Two modal loops are nested here: the page's, started by runModal, and inside it the
    // dialog's, started by the click. The watcher ends only the inner one, since it looks for that
    // dialog's type.
    runModal(page, {once([&] {
                        WhenModal<Tubeinternalproperties> internals(
                            [](Tubeinternalproperties& d) { shoot(&d, "page_tube_internals"); });
                        click(&page, TweakModuleTubeV2::kEditInternalsId);
                        EXPECT_EQ(internals.seen, 1);
                        EXPECT_EQ(page.m_pBypassText->GetLabel(), "Bypass cut frequency: ??");
                        EXPECT_EQ(page.m_pMillerText->GetLabel(), "Miller frequency: ??");
                        EXPECT_FALSE(page.m_pMillerText->IsEnabled());
                        // Ends the outer loop, so that runModal returns.
                        page.Close();
                    })});

    // The note's second line is the "website" option; without one there is none.
    const auto noteOf = [] {
        // A new dialog for each call, because the note is made up when the dialog is built and
        // wouldn't follow a later change of the option.
        Tubeinternalproperties d(nullptr, 10029, "Tube internal properties");
        return d.m_pNote->GetLabel();
    };
    EXPECT_EQ(noteOf(), "For details, please see");
    qvxTextFile* options = qvxOptions::openOptions(true);
    // Written and closed before the second dialog is built, so that its note is made from the
    // stored option.
    ASSERT_TRUE(qvxOptions::writeOptionString(options, "website", "www.example.org/tubes"));
    qvxOptions::closeOptions(options);
    EXPECT_EQ(noteOf(), "For details, please see\nwww.example.org/tubes");
}

// What the transfer view showed.
struct Shown {
    // Copies of what the window held. They are taken while it is open, as the checks run after it
    // has closed.
    std::vector<float> curve;
    qvxGraphAxisSet axis;
    std::vector<qvxGraphLabel> labels;
    wxString title;
};

Shown transferView(TweakModuleTubeV2& page, const char* shot = nullptr)
{
    Shown s;
    WhenModal<qvxAutoGraph> watch([&](qvxAutoGraph& w) {
        const qvxGraph& g = *w.m_pGraph;
        // Only the first count values belong to the curve; the container may be longer than that.
        s.curve.assign(g.m_curves[0].values.begin(), g.m_curves[0].values.begin() + g.m_curves[0].count);
        s.axis = g.m_axes[0];
        // Empty label slots are passed over, so an index into the copied list is the place among
        // the labels that have a text.
        for (const qvxGraphLabel& l : g.m_labels)
            if (!l.text.empty())
                s.labels.push_back(l);
        s.title = w.GetTitle();
        if (shot)
            shoot(&w, shot);
    });
    // The id of the button that opens the transfer view. The click returns after the watcher has
    // ended the window, so the copy is complete on the next line.
    click(&page, 10031);
    EXPECT_EQ(watch.seen, 1);
    return s;
}

TEST(TubeTransferView, ShowsTheStagesOwnTableMarkerAndFigures)
{
    Rig<float, 0> rig;
    qvxcTubeParams& p = rig.record();
    // With the stage disabled the view still opens and lists the same four lines, but its curve is
    // the straight line y = x.
    for (bool disabled : {false, true}) {
        p.disabled = disabled ? kOn : 0;
        TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
        rig.open(page);
        const Shown s = transferView(page, disabled ? nullptr : "page_tube_transfer");
        EXPECT_TRUE(rig.module->calls.empty()) << "the view neither skips nor locks";

        // The stage as the test prepares it from the same record and rate.
        qvxcTube3<float, 0> stage;
        // prepare() takes a pointer, so it is given a copy and the page's record stays out of the
        // test's own calculation.
        qvxcTubeParams copy = p;
        stage.prepare(rig.module->getSampleRate(), &copy);
        const float low = stage.m_table.low, high = stage.m_table.high;
        EXPECT_EQ(s.title, "Tube transfer function");
        EXPECT_EQ(s.axis.xMin, low);
        EXPECT_EQ(s.axis.xMax, high);
        EXPECT_EQ(s.axis.xTitle, "V");
        EXPECT_EQ(s.axis.yTitle, "V (rel)");
        ASSERT_EQ(s.curve.size(), 4096u);
        double worst = 0;
        for (int i = 0; i < 4096; ++i) {
            // The step is a 4096th of the range, so the first point lies on low and the last one
            // step short of high. Over a range from -4 to 4, for example, the points would be 8 /
            // 4096, about 0.002, apart.
            const float x = low + float(i) * (high - low) / 4096.0f;
            const float want = disabled ? x : stage.m_table.lookup(x, 0);
            worst = std::max(worst, double(std::abs(s.curve[size_t(i)] - want)));
        }
        // The tolerance grows with the width of the range: 50 V allow an error of 0.05. Ranges of
        // 1 V or less all use 0.001.
        EXPECT_LT(worst, 1e-3 * std::max(1.0, double(high - low))) << (disabled ? "identity" : "its table");

        // The marker stands where the stage rests without a signal: the player's bias adjustment
        // added to the idle grid voltage the stage found.
        const float bias = p.biasAdjust + stage.m_idleGrid;
        const float idle = stage.m_idleCurrent;
        const float gain = stage.m_maxGain;
        ASSERT_EQ(s.labels.size(), 4u);
        // Axis set 0 ties this label to a point of the curve. The other three have -1 and are
        // plain lines of text.
        EXPECT_EQ(s.labels[0].axisSet, 0);
        EXPECT_FLOAT_EQ(s.labels[0].x, bias);
        EXPECT_NEAR(s.labels[0].y, stage.m_table.lookup(bias, 0), 1e-4);
        EXPECT_EQ(s.labels[0].text,
                  wxString::Format("Bias: %.2f Volt, Idle current: %.3f mA", double(bias), double(idle * 1000.0f)));
        EXPECT_EQ(s.labels[1].text, wxString::Format("Voltage gain: %.2f (%.2f dB)", double(gain),
                                                     double(std::log(gain) * 8.656f)));
        EXPECT_EQ(s.labels[2].text, wxString::Format("Tube has MU: %.2f", double(p.mu)));
        // The load is in thousands of ohms and the current in amperes. With 100 and 0.001 A the
        // drop is 100 V, so a supply of 250 V would leave 150 V at the plate.
        EXPECT_EQ(s.labels[3].text, wxString::Format("VPP: %.2f Volt, Plate voltage: %.2f Volt", double(p.supplyVolt),
                                                     double(p.supplyVolt - p.plateLoad * 1000.0f * idle)));
        for (size_t k = 1; k < 4; ++k)
            EXPECT_EQ(s.labels[k].axisSet, -1) << "text lines only";
        // A disabled stage has a gain of 1, hence 0 dB, and draws no idle current. Its idle grid
        // voltage is 0 too, which leaves the bias adjustment alone as the marker's place.
        if (disabled) {
            EXPECT_EQ(s.labels[1].text, "Voltage gain: 1.00 (0.00 dB)");
            EXPECT_FLOAT_EQ(bias, p.biasAdjust);
            EXPECT_EQ(idle, 0.0f);
        } else {
            EXPECT_GT(gain, 1.0f);
            EXPECT_GT(idle, 0.0f);
        }
    }
}

TEST(TubeTransferView, PushPullListsTheMuLineAlone)
{
    Rig<float, 0> rig;
    qvxcTubeParams& p = rig.record();
    // Overwrites the module's record in place, before a page is opened on it. The pentode's
    // push-pull configuration is what shortens the list of labels.
    p = tubeOf(15);
    // The logging switch is global to the program, so its state is kept and put back after the
    // loop.
    const bool logging = wxLog::IsEnabled();
    for (bool on : {false, true}) {
        wxLog::EnableLogging(on);
        TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
        rig.open(page);
        const Shown s = transferView(page);
        EXPECT_EQ(s.axis.yTitle, on ? "A" : " ");
        // With logging on there is one more label, placed before the MU line; the last label is
        // the MU line either way.
        ASSERT_EQ(s.labels.size(), on ? 2u : 1u);
        EXPECT_TRUE(s.labels.back().text.StartsWith("Tube has MU: "));
    }
    wxLog::EnableLogging(logging);
}

// The level curve of the Bode window.
std::vector<float> bodeView(TweakModuleTubeV2& page, const char* shot = nullptr)
{
    std::vector<float> level;
    WhenModal<qvxAutoGraph> watch([&](qvxAutoGraph& w) {
        // Curve 0 is the level, drawn against the first axis set in dB. The second axis set is for
        // the phase, in radians.
        const qvxGraphCurve& c = w.m_pGraph->m_curves[0];
        level.assign(c.values.begin(), c.values.begin() + c.count);
        EXPECT_EQ(w.m_pGraph->m_axes[0].yTitle, "dB");
        EXPECT_EQ(w.m_pGraph->m_axes[1].yTitle, "Radians");
        EXPECT_EQ(w.GetTitle(), "Bode (frequency response)");
        if (shot)
            shoot(&w, shot);
    });
    click(&page, 10115);
    EXPECT_EQ(watch.seen, 1) << "one window per click";
    return level;
}

TEST(TubeBodeView, DisabledStageIsFlatAndTheEngineIsLeftAlone)
{
    Rig<float, 0> rig;
    qvxcTubeParams& p = rig.record();
    {
        TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
        rig.open(page);
        const std::vector<float> level = bodeView(page, "page_tube_bode");
        ASSERT_EQ(level.size(), 16384u);
        // The points are 44100 / 32768, about 1.346 Hz, apart, so number 743 lies at 999.9 Hz:
        // this is the level at 1 kHz.
        EXPECT_LT(level[743], 40.0f) << "a triode stage's gain, in dB";
    }
    p.disabled = kOn;
    // Taken after the switch is set, so the comparison at the end sees only what the page and the
    // view did.
    const qvxcTubeParams before = p;
    TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
    rig.open(page);
    const std::vector<float> level = bodeView(page);
    ASSERT_EQ(level.size(), 16384u);
    double worst = 0;
    for (size_t k = 0; k < level.size(); ++k) {
        const double hz = double(k) * 44100.0 / 32768.0;
        // Only the audible band is judged. The first point in it is number 15, at about 20.2 Hz,
        // and the last is number 14860, just below 20 kHz.
        if (hz >= 20.0 && hz <= 20000.0)
            worst = std::max(worst, std::abs(double(level[k])));
    }
    EXPECT_LT(worst, 0.01);
    EXPECT_EQ(wordsChanged(before, p), 0) << "the record is read, not written";
    EXPECT_TRUE(rig.module->calls.empty());
}

// The sweep's curves carry their names. A plate follower is measured with
// its top cut, so the curve falls above 15.5 kHz; with Shift held it is the
// chain the modules run, without that low pass. Both agree in the band.
TEST(TubeBodeView, APlateFollowerIsMeasuredWithItsTopCutUnlessShiftIsHeld)
{
    const qvxcTubeParams record = tubeOf(1);
    // Configuration 0 is the plate follower. If the default for type 1 changed, the comparison
    // below would no longer be about the top cut.
    ASSERT_EQ(record.configuration, 0);
    // The key test is a pointer shared by the whole program. It is kept here and put back at the
    // end, or later tests would go on seeing this test's keys.
    auto* const keys = qvxAutoGraph::s_keyHeld;
    auto levelAt = [&](bool shift, double hz) {
        qvxAutoGraph::s_keyHeld = shift ? [](int key) { return key == WXK_SHIFT; } : [](int) { return false; };
        // The same seed before every sweep, so that the sweeps compared below differ only by the
        // Shift key and the frequency that is read.
        qvxSeedTubeTopCut(3);
        qvxBodeFlogger<double, 1> flogger;
        qvxSweepTubeStage(record, flogger);
        EXPECT_EQ(flogger.m_curves.size(), 2u);
        EXPECT_EQ(flogger.m_curves[0]->label, "Frequency and phase response");
        EXPECT_EQ(flogger.m_curves[1]->label, "Probe at line: 959");
        const qvxBodeResult r = flogger.computeBode(1, 0);
        // Turns a frequency into the nearest point: 20000 Hz gives 14860.8 and so point 14861, and
        // 1000 Hz gives 743.
        return r.magnitude[size_t(std::lround(hz * 32768 / 44100))];
    };
    const double withCut = levelAt(false, 20000), without = levelAt(true, 20000);
    EXPECT_LT(withCut, without - 3) << "20 kHz lies above the top cut's 15.5 to 17.5 kHz";
    // The top cut must leave the band below it alone, so at 1 kHz the two ways of measuring may
    // differ by no more than 0.05.
    EXPECT_NEAR(levelAt(false, 1000), levelAt(true, 1000), 0.05);
    qvxAutoGraph::s_keyHeld = keys;
}

// The probe-file chooser answers with one file, once its folder is read.
class ProbeFileAnswer : public wxExpectModalBase<wxFileDialog> {
public:
    explicit ProbeFileAnswer(const std::string& path) : m_path(wxString::FromUTF8(path)) {}

protected:
    // Called in place of showing the dialog modally; the value returned is what the page gets as
    // the player's answer.
    int OnInvoked(wxFileDialog* dialog) const override
    {
        EXPECT_TRUE(dialog->HasFlag(wxFD_MULTIPLE));
        dialog->SetPath(m_path);
        // The chooser lists a path as selected only after it has read the folder, which needs
        // events. Answering earlier would hand the page an empty list. The wait has a limit, so a
        // folder that can't be read ends as a failed test, not a hang.
        qvxGuiPump::pumpUntil(
            [dialog] {
                wxArrayString paths;
                dialog->GetPaths(paths);
                return !paths.empty();
            },
            10000);
        return wxID_OK;
    }

private:
    wxString m_path;
};

// What the comparison dialog held when it was run.
struct PresenterSeen {
    // Kept only to compare its address with the page's; the test doesn't read through it.
    wxWindow* parent = nullptr;
    wxString title;
    std::vector<std::string> labels;
    std::vector<int32_t> lengths;
    float rate = 0;
    double referencePeak = 0, responsePeak = 0;
    std::vector<wxString> probes;
};

class PresenterLook : public wxExpectModalBase<qvxMultipleBodePresenter> {
public:
    explicit PresenterLook(PresenterSeen& seen) : m_seen(seen) {}

protected:
    // The method is const, yet it fills in the caller's record through the reference it holds.
    // That record therefore has to outlive the expectation.
    int OnInvoked(qvxMultipleBodePresenter* d) const override
    {
        m_seen.parent = d->GetParent();
        m_seen.title = d->GetTitle();
        m_seen.rate = d->m_sampleRate;
        for (const qvxProgramCurve* c : d->m_programCurves) {
            m_seen.labels.push_back(c->label);
            m_seen.lengths.push_back(c->values.count);
            EXPECT_EQ(c->xUnit, "Hz");
            EXPECT_EQ(c->xMaximum, 22050.0f);
        }
        // The largest absolute sample, or 0 for an empty curve, so a peak above 0 shows that a
        // sweep was recorded.
        auto peakOf = [](const qvxProgramCurve* c) {
            double p = 0;
            for (int32_t k = 0; k < c->values.count; ++k)
                p = std::max(p, std::abs(c->values.data[k]));
            return p;
        };
        // With any other number of curves the peaks stay 0 and the test's comparisons fail, where
        // indexing would read past the end of the list.
        if (d->m_programCurves.size() == 2) {
            m_seen.referencePeak = peakOf(d->m_programCurves[0]);
            m_seen.responsePeak = peakOf(d->m_programCurves[1]);
        }
        m_seen.probes = items(d->m_pProbe2);
        return 0;
    }

private:
    PresenterSeen& m_seen;
};

// Ctrl on "Bode...": the developer picks a circuit simulator's export of the
// stage, and the comparison dialog opens on the page with the sweep and the
// stage's response as program curves and the export as a probe curve; no
// graph window of its own opens.
TEST(TubeBodeView, CtrlComparesTheStageWithProbeFilesInTheDevelopersDialog)
{
    Rig<float, 0> rig;
    qvxTest::TempDir dir;
    const std::string probe = dir.file("plate_follower.txt");
    {
        std::ofstream out(probe, std::ios::binary);
        // A small export with a heading and tab-separated rows, each with a level and a phase: the
        // first is 10 Hz at 30 dB and -10 degrees. The degree sign is the single byte 0xb0, not
        // UTF-8, and binary mode keeps the bytes as written.
        out << "Freq.\tV(out)\n";
        for (double hz : {10.0, 100.0, 1000.0, 10000.0})
            out << hz << "\t(3.0e+01dB,-1.0e+01\xb0)\n";
    }
    auto* const keys = qvxAutoGraph::s_keyHeld;
    qvxAutoGraph::s_keyHeld = [](int key) { return key == WXK_CONTROL; };
    TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
    rig.open(page);
    PresenterSeen seen;
    // The page offers the comparison only while a presenter is installed. It is removed again
    // below, since the next test requires that there is none.
    qvxInstallBodePresenter();
    // The dialogs are expected in this order: first the file chooser, then the comparison. A
    // missing one, or another in its place, fails the test.
    wxTEST_DIALOG(click(&page, 10115), ProbeFileAnswer(probe), PresenterLook(seen));
    qvxRemoveBodePresenter();
    qvxAutoGraph::s_keyHeld = keys;

    EXPECT_EQ(seen.parent, &page);
    EXPECT_EQ(seen.title, "Bode comparison");
    EXPECT_EQ(seen.labels, (std::vector<std::string>{"Reference", "Probe at line: 959"}));
    EXPECT_EQ(seen.lengths, (std::vector<int32_t>{32768, 32768}));
    EXPECT_EQ(seen.rate, 44100.0f);
    EXPECT_GT(seen.referencePeak, 0.0) << "the last sweep, not an empty record";
    EXPECT_GT(seen.responsePeak, seen.referencePeak) << "a triode stage amplifies";
    // The probe is listed by its file name, without folder or extension.
    EXPECT_EQ(seen.probes, (std::vector<wxString>{"plate_follower"}));
    EXPECT_TRUE(rig.module->calls.empty());
}

// A program without the developers' dialog (the plug-in) offers no
// comparison: Ctrl on "Bode..." asks for no probe files and shows the page's
// own window, as a plain click does.
TEST(TubeBodeView, WithoutTheDevelopersDialogCtrlShowsThePagesOwnWindow)
{
    Rig<float, 0> rig;
    // This test depends on no presenter being installed, so a test that installs one has to remove
    // it.
    ASSERT_EQ(qvxGetBodePresenterMaker(), nullptr);
    auto* const keys = qvxAutoGraph::s_keyHeld;
    qvxAutoGraph::s_keyHeld = [](int key) { return key == WXK_CONTROL; };
    // Neither window should open. If one does, its watcher closes it and counts it, so the test
    // fails on the count and doesn't hang in a modal loop.
    WhenModal<wxFileDialog> chooser([](wxFileDialog&) {});
    WhenModal<qvxMultipleBodePresenter> presenter([](qvxMultipleBodePresenter&) {});
    TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
    rig.open(page);
    const std::vector<float> level = bodeView(page);
    qvxAutoGraph::s_keyHeld = keys;
    EXPECT_EQ(chooser.seen, 0) << "no probe files asked for";
    EXPECT_EQ(presenter.seen, 0);
    EXPECT_EQ(level.size(), 16384u);
}

TEST(TubePage, NonNumbersInTheRecordAreShownAsTheChecksReplaceThem)
{
    // Every float field NaN or infinite: the bound ones are replaced and
    // clamped at once; the views still draw finite curves and return.
    Rig<float, 0> rig;
    qvxcTubeParams& p = rig.record();
    // Treats the record as a row of four-byte floats. The indexes passed over in the loop are tied
    // to the record's layout, so a field added or moved there means going through this list again.
    auto* words = reinterpret_cast<float*>(&p);
    for (int k = 1; k < 38; ++k)
        if (k != 7 && k != 11 && k != 12 && k != 15 && k != 30 && k != 31 && k != 36)
            words[k] = k % 2 ? NAN : INFINITY;
    TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
    rig.open(page);
    EXPECT_FLOAT_EQ(p.supplyVolt, 50.0f) << "0.5 clamped to the supply's minimum";
    EXPECT_FLOAT_EQ(p.clipSoftness, 0.5f);
    const Shown s = transferView(page);
    ASSERT_EQ(s.curve.size(), 4096u);
    for (float v : s.curve)
        ASSERT_TRUE(std::isfinite(v));
    ASSERT_FALSE(s.labels.empty());
    // The page has no slider for mu, so the replacement 0.5 is shown as it is. The internals
    // dialog has one and would raise it to 2.
    EXPECT_EQ(s.labels[2].text, "Tube has MU: 0.50");
    const std::vector<float> level = bodeView(page);
    ASSERT_EQ(level.size(), 16384u);
    EXPECT_TRUE(rig.module->calls.empty());
}

TEST(TubePage, ResponseButtonsUseAPrivateStageAndLeaveTheRecord)
{
    Rig<float, 0> rig;
    TweakModuleTubeV2 page(nullptr, wxID_ANY, "Tube");
    rig.open(page);
    // A choice that isn't stored yet. The response buttons must leave it that way, which the
    // comparison with the copy taken next shows.
    page.m_pCharacterChoice->SetSelection(12);
    const qvxcTubeParams before = rig.record();
    {
        // each opens its measurement page over the tube page, titled as the response it shows
        std::vector<wxString> titles;
        // Takes any modal dialog. The tube page is a dialog too, but isn't run modally here, so it
        // is passed over. Each click ends with its own window closed, which gives the titles in
        // the order of the clicks.
        WhenModal<wxDialog> close([&](wxDialog& d) { titles.push_back(d.GetTitle()); });
        click(&page, 10004);
        click(&page, 10027);
        EXPECT_EQ(titles, (std::vector<wxString>{"Sine wave response", "Transient response"}));
    }
    EXPECT_EQ(wordsChanged(before, rig.record()), 0) << "neither stores the characteristic";
    EXPECT_TRUE(rig.module->calls.empty());
    // The class slider shares the sine button's id: a move of it is no click.
    moveSlider(page.m_pClassSlider, 0.5f);
    EXPECT_TRUE(rig.module->calls.empty());
}

template <typename P>
class TubePageRunner : public ::testing::Test {};
// The test below is built and run once for each type in EngineTypes, each naming a sample type and
// a quality.
TYPED_TEST_SUITE(TubePageRunner, EngineTypes);

// From a module's panel as from the board: the page of the right engine,
// then the module prepared again.
TYPED_TEST(TubePageRunner, ModulePageOpensOnTheStageOfItsEngine)
{
    using T = typename TypeParam::Sample;
    constexpr int Q = TypeParam::Quality;
    Rig<T, Q> rig;
    // Quality 1 has the stage in double, quality 0 in float. The page has a pointer for either,
    // and just one of them may be set.
    EXPECT_EQ(rig.entry.doubleComponent, Q == 1);
    // Registers the page for the tube stage, which qvxOpenModulePage needs below. The last line of
    // the test takes it out again.
    qvxInstallTubePage();
    bool seen = false;
    // The checks run inside the page's modal loop. If no page came up they wouldn't run at all,
    // which is why seen is checked afterwards.
    WhenModal<TweakModuleTubeV2> watch([&](TweakModuleTubeV2& page) {
        seen = true;
        EXPECT_EQ(page.GetTitle(), "Tube");
        EXPECT_EQ(page.m_iStageCount, 1);
        EXPECT_EQ(page.m_pStagesFloat != nullptr, Q == 0);
        EXPECT_EQ(page.m_pStagesDouble != nullptr, Q == 1);
        EXPECT_EQ(page.m_pModule, rig.module);
        EXPECT_NE(page.m_pPlateGridFeedbackSlider, nullptr) << "the tool's stage has the feedback path";
        page.m_pCharacterChoice->SetSelection(2);
        click(&page, 10018);
        EXPECT_EQ(rig.module->m_stage.m_params.character, 2);
        // Cast to float, because the stage may keep its rate in another type than the module
        // reports.
        EXPECT_EQ(float(rig.module->m_stage.m_sampleRate), rig.module->getSampleRate());
        // One picture is enough, so only quality 0 takes it; the other would overwrite the same
        // file.
        if (Q == 0)
            shoot(&page, "page_tube");
    });
    wxFrame parent(nullptr, wxID_ANY, "rack");
    // Returns after the watcher has ended the page. The module has to be prepared by then, as the
    // next checks require.
    EXPECT_TRUE(qvxOpenModulePage(&parent, rig.module, QVX_TWEAK_TUBE_STAGE, 0, "Tube"));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(rig.module->isPrepared());
    // Only the first call is compared, the one "Apply" starts with, because preparing the module
    // again after the page has closed may add calls of its own.
    EXPECT_EQ(rig.module->calls.front(), "skip unlocked") << "Apply";
    qvxSetTweakPageRunner(QVX_TWEAK_TUBE_STAGE, nullptr);
}

}  // namespace
