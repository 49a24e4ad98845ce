// The Bode comparison dialog and the auto graph window on the X server:
// the first opening's values, values kept after a close, a graph that only
// changes on "Update display!", a screenshot per display mode, "Enter",
// and the auto graph's scales, its key rule and its twelve labels.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "devtools/qvxFilterCode.h"
#include "devtools/qvxMultipleBodePresenter.h"
#include "widgets/graph/qvxAutoGraph.h"
#include "widgets/graph/qvxGraph.h"
#include "widgets/controls/qvxSlider.h"
#include "tests/devtools/devtoolsTestSupport.h"
#include "tests/widgets/controls/knobTestSupport.h"
#include "tests/support/qvxGuiPump.h"
#include "tests/support/qvxScreenPixels.h"

using namespace qvxControlTest;

namespace {

// Registered while statics are initialised, so the session is set up before the first test runs.
// GoogleTest owns the object and deletes it.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

constexpr int32_t N = 32768;

// A one-pole low-pass run on an impulse. The factor 1 - pole brings the gain at 0 Hz to 1: a pole
// of 0.6 gives 0.4, 0.24, 0.144 and so on. A pole of 0 gives the plain impulse, which serves as
// the reference.
std::vector<double> impulseThrough(double pole)
{
    std::vector<double> x(N, 0.0);
    double y = 0;
    for (int32_t i = 0; i < N; ++i) {
        y = (i == 0 ? 1.0 : 0.0) + pole * y;
        x[size_t(i)] = y * (1.0 - pole);
    }
    return x;
}

// Hands the event straight to the dialog's handler, which has run by the time this returns, so the
// results can be checked at once. The id must belong to a child of the dialog.
void press(wxWindow* dialog, int id, wxEventType type = wxEVT_BUTTON)
{
    wxCommandEvent e(type, id);
    e.SetEventObject(dialog->FindWindow(id));
    // Setting a radio box's selection from code sends no event, so the tests select first and then
    // call this. The event carries the selection as a real click would.
    if (type == wxEVT_RADIOBOX)
        e.SetInt(static_cast<wxRadioBox*>(dialog->FindWindow(id))->GetSelection());
    dialog->GetEventHandler()->ProcessEvent(e);
}

// A dialog as the tube-stage page fills it: the test signal and two probes,
// and a probe file of one stepped export.
struct Opened {
    qvxMultipleBodePresenter* d;
    explicit Opened(const std::string& probeFile = std::string())
    {
        d = new qvxMultipleBodePresenter(nullptr);
        const std::vector<double> reference = impulseThrough(0.0), a = impulseThrough(0.6), b = impulseThrough(0.9);
        d->addProgramCurve(reference.data(), N, 44100.0f, "Reference", "Hz", 22050.0f);
        d->addProgramCurve(a.data(), N, 44100.0f, "Probe at line: 12 (plate)", "Hz", 22050.0f);
        d->addProgramCurve(b.data(), N, 44100.0f, "Probe at line: 40", "Hz", 22050.0f);
        if (!probeFile.empty())
            d->loadProbeFile(probeFile);
        d->Show();
        qvxGuiPump::pumpUntil([this] { return d->IsShownOnScreen(); }, 10000);
        qvxGuiTest::pump(100);
    }
    // Sends the close event a user's closing would cause. The window object stays valid
    // afterwards, so a test can still look at its members until the destructor runs.
    void close()
    {
        wxCloseEvent e(wxEVT_CLOSE_WINDOW, d->GetId());
        d->GetEventHandler()->ProcessEvent(e);
    }
    // A wx top-level window is destroyed through Destroy(), which defers the deletion. The pump
    // afterwards gives the event loop the chance to carry it out before the next dialog opens.
    ~Opened()
    {
        d->Destroy();
        qvxGuiTest::pump(50);
    }
};

std::string writeProbeFile(const qvxTest::TempDir& dir)
{
    const std::string path = dir.file("plate.txt");
    // The chooser's label is built from the file's stem and the step line: plate.txt with Rk=1k
    // appears as "plate (Rk=1k)". The response is a first-order low-pass, 3 dB down at 3000 Hz.
    qvxTest::writeFile(path, "Freq.\tV(out)\nStep Information: Rk=1k (Run: 1/1)\n" +
                                 devtoolsTest::exportRun(400, 10.0, 22000.0, [](double f) {
                                     return 1.0 / std::complex<double>(1.0, f / 3000.0);
                                 }));
    return path;
}

}  // namespace

// The remembered settings outlive each dialog and are not reset at the start here, so the first
// half needs them still at their defaults. That is why the dialog tests in this file put the
// defaults back at their end.
TEST(BodeDialog, FirstOpeningThenValuesKeptAfterClose)
{
    DataFolder data;
    qvxTest::TempDir dir;
    const std::string probes = writeProbeFile(dir);
    {
        // The inner block destroys the first dialog before the second opens, so what the second
        // shows must come from the remembered settings and not from a living window.
        Opened o(probes);
        qvxMultipleBodePresenter& d = *o.d;
        EXPECT_EQ(d.m_pFrequency1->getValue(), 1000.0f);
        EXPECT_EQ(d.m_pFrequency2->getValue(), 1000.0f);
        EXPECT_EQ(d.m_pFrequency3->getValue(), 1000.0f);
        EXPECT_FLOAT_EQ(d.m_pQ->getValue(), 0.7f);
        for (qvxSlider* s : {d.m_pCoarseDb1, d.m_pFineDb1, d.m_pCoarseDb2, d.m_pFineDb2, d.m_pCoarseDb3, d.m_pFineDb3,
                             d.m_pCoarseGain, d.m_pFineGain})
            EXPECT_EQ(s->getValue(), 0.0f);
        for (wxChoice* c : {d.m_pType1, d.m_pType2, d.m_pType3})
            EXPECT_EQ(c->GetStringSelection(), "Select filter...");
        EXPECT_EQ(d.m_pType2->GetCount(), 7u);
        EXPECT_EQ(d.m_pDisplayMode->GetSelection(), 0);
        EXPECT_FALSE(d.m_pNotebook->IsEnabled());
        EXPECT_FALSE(d.m_pSmooth->GetValue());
        // Remembered index 0: the first curve of each chooser is selected.
        EXPECT_EQ(d.m_pReference->GetStringSelection(), "Reference");
        EXPECT_EQ(d.m_pProbe1->GetStringSelection(), "Reference");
        EXPECT_EQ(d.m_pProbe2->GetStringSelection(), "plate (Rk=1k)");
        EXPECT_EQ(d.m_programLength, N);
        EXPECT_EQ(d.m_pFrequency1->fLog, 6.0f);
        EXPECT_EQ(d.m_pCoarseDb1->fLog, -1.0f);

        // Changes reach nothing until "Update display!".
        d.m_pProbe1->SetSelection(1);
        d.m_pType1->SetSelection(4);
        d.m_pFrequency1->setValue(2000.0f);
        d.m_pCoarseDb1->setValue(6.0f);
        d.m_pCoarseGain->setValue(-2.0f);
        d.m_pFineGain->setValue(-0.5f);
        d.m_pSmooth->SetValue(true);
        d.m_pDisplayMode->SetSelection(2);
        // A change of mode acts at once on the notebook, but the graph and the generated code must
        // still be empty.
        press(&d, qvxMultipleBodePresenter::ID_DISPLAY_MODE, wxEVT_RADIOBOX);
        EXPECT_TRUE(d.m_pNotebook->IsEnabled());
        EXPECT_EQ(d.m_pGraph->m_curves[0].count, 0);
        EXPECT_EQ(d.m_pOneShotText->GetValue(), "");

        // The update does it all in one go: curve 0 gets N / 2 = 16384 points, curve 3 the
        // filter's response, and the gains add up to -2 - 0.5 = -2.5 dB. The generated text has
        // one decimal for the frequency and three for the levels.
        press(&d, qvxMultipleBodePresenter::ID_UPDATE);
        EXPECT_EQ(d.m_pGraph->m_curves[0].count, N / 2);
        EXPECT_EQ(d.m_pGraph->m_curves[3].count, N / 2);   // filter 1's response
        EXPECT_EQ(d.m_pTotalGain->GetLabel(), "Total gain: -2.500dB");
        EXPECT_EQ(d.m_pOneShotText->GetValue(),
                  "FILTER1.setupHSm(getSampleRate(), 2000.0, 6.000);\nFILTER1.setGainDB(-2.500);\n");
        o.close();
        // Closing drops the program's curves but keeps those read from the probe file.
        EXPECT_TRUE(d.m_programCurves.empty());
        EXPECT_EQ(d.m_probeCurves.size(), 1u);
    }
    {
        Opened o;
        qvxMultipleBodePresenter& d = *o.d;
        EXPECT_EQ(d.m_pFrequency1->getValue(), 2000.0f);
        EXPECT_EQ(d.m_pCoarseDb1->getValue(), 6.0f);
        EXPECT_EQ(d.m_pCoarseGain->getValue(), -2.0f);
        EXPECT_EQ(d.m_pType1->GetStringSelection(), "Highshelf (m)");
        EXPECT_EQ(d.m_pDisplayMode->GetSelection(), 2);
        EXPECT_TRUE(d.m_pNotebook->IsEnabled());
        EXPECT_TRUE(d.m_pSmooth->GetValue());
        EXPECT_EQ(d.m_pProbe1->GetStringSelection(), "Probe at line: 12 (plate)");
        // No probe file this time: the remembered index selects nothing.
        EXPECT_EQ(d.m_pProbe2->GetSelection(), wxNOT_FOUND);
        o.close();
    }
    // The settings are shared by the whole process; without this the next dialog would open with
    // this test's values.
    qvxBodeRemembered() = qvxBodeSettings{};
}

TEST(BodeDialog, ScreenshotPerModeAndEnter)
{
    DataFolder data;
    qvxTest::TempDir dir;
    const std::string probes = writeProbeFile(dir);
    qvxBodeRemembered() = qvxBodeSettings{};
    Opened o(probes);
    qvxMultipleBodePresenter& d = *o.d;
    d.m_pProbe1->SetSelection(2);
    d.m_pType1->SetSelection(1);
    d.m_pFrequency1->setValue(700.0f);
    std::vector<wxImage> shots;
    // Each mode needs both presses: the first makes the mode known to the dialog, the second draws
    // the curves for it.
    for (int mode = 0; mode < 3; ++mode) {
        d.m_pDisplayMode->SetSelection(mode);
        press(&d, qvxMultipleBodePresenter::ID_DISPLAY_MODE, wxEVT_RADIOBOX);
        press(&d, qvxMultipleBodePresenter::ID_UPDATE);
        // Refresh only marks the graph as dirty and Update paints it at once. The pump gives the X
        // server time to show the result, since the grab reads the screen and not the widget.
        d.m_pGraph->Refresh();
        d.m_pGraph->Update();
        qvxGuiTest::pump(300);
        const wxImage shot = qvxScreen::grab(wxRect(d.m_pGraph->GetScreenPosition(), d.m_pGraph->GetSize()));
        ASSERT_TRUE(shot.IsOk());
        shot.SaveFile(std::string(QVX_SCREENSHOT_DIR) + "/bode_mode_" + std::to_string(mode) + ".png",
                      wxBITMAP_TYPE_PNG);
        shots.push_back(shot);
    }
    // Compares the raw RGB bytes, three to a pixel. Both images must have the same size, which
    // holds as long as the graph is not resized between the shots.
    EXPECT_NE(std::memcmp(shots[0].GetData(), shots[1].GetData(), size_t(shots[0].GetWidth() * shots[0].GetHeight() * 3)), 0);
    EXPECT_NE(std::memcmp(shots[1].GetData(), shots[2].GetData(), size_t(shots[1].GetWidth() * shots[1].GetHeight() * 3)), 0);
    // Mode 2 drew filter 1's response; mode 0 afterwards leaves it.
    EXPECT_EQ(d.m_pGraph->m_curves[3].colour, wxColour(0, 0, 128));
    EXPECT_TRUE(d.m_pGraph->m_curves[3].shown);

    // The list of entries outlives the dialog and may already hold some, so the test counts from
    // its present size and looks only at the last one.
    const size_t before = qvxPotEntries().size();
    // Leading blanks and trailing words must not matter; the number read is 0.25, which is exact
    // in binary and can be compared for equality.
    d.m_pPosition->SetValue(" 0.25 and more");
    press(&d, qvxMultipleBodePresenter::ID_ENTER);
    ASSERT_EQ(qvxPotEntries().size(), before + 1);
    EXPECT_EQ(qvxPotEntries().back().position, 0.25);
    EXPECT_EQ(qvxPotEntries().back().frequency[0], 700.0f);
    const std::string text = d.m_pDynamicText->GetValue().utf8_string();
    // Only the closing row of the generated table is searched for, so entries made earlier do not
    // disturb the check.
    EXPECT_NE(text.find("{0.250, 700.000} };\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FILTERNAME1.setupLP(getSampleRate(), getInterArrayValue(freq1, fNormalizedPotValue));\n"),
              std::string::npos);
    o.close();
    qvxBodeRemembered() = qvxBodeSettings{};
}

// ---------------------------------------------------------------- auto graph

namespace {

// Copies of the graph's axes and curves. The window is modal and its run is over when
// showAutoGraph returns, so the tests inspect these copies instead.
struct Seen {
    bool shown = false;
    qvxGraphAxisSet axes[2];
    qvxGraphCurve curves[2];
};
Seen g_seen;

void look(qvxAutoGraph* w)
{
    g_seen.shown = true;
    g_seen.axes[0] = w->m_pGraph->m_axes[0];
    g_seen.axes[1] = w->m_pGraph->m_axes[1];
    g_seen.curves[0] = w->m_pGraph->m_curves[0];
    g_seen.curves[1] = w->m_pGraph->m_curves[1];
    // The modal loop has not started yet when this hook runs, so there is nothing to end.
    // CallAfter queues the call until the loop handles events, and the window then closes without
    // a user.
    w->CallAfter([w] { w->EndModal(0); });
}

bool g_held = false;
// Stands in for the keyboard and gives the same answer whatever key it is asked about, so Control
// and the letter cannot be told apart here.
bool held(int) { return g_held; }

}  // namespace

TEST(AutoGraph, ScalesOfTheShownCurves)
{
    DataFolder data;
    wxFrame parent(nullptr, wxID_ANY, "parent");
    qvxAutoGraph::s_beforeShow = &look;
    struct Case {
        std::vector<float> values;
        float low, high;
    };
    // A tenth of the range is added on either side: 1 to 3 spans 2, which gives 0.8 and 3.2. A
    // single value has no range and keeps 5 and 5, and an empty curve gives 0 and 0.
    for (const Case& c : {Case{{1, 2, 3}, 0.8f, 3.2f}, Case{{5}, 5, 5}, Case{{}, 0, 0}}) {
        g_seen = Seen{};
        // Lets the empty case pass a valid pointer with a count of 0, as data() of an empty vector
        // may be null.
        const float dummy = 0;
        showAutoGraph(&parent, c.values.empty() ? &dummy : c.values.data(), int32_t(c.values.size()), 0.0f,
                      22050.0f, qvxAutoGraph::RETURN_KEY, nullptr, 8.0f, "dB", "", "Hz", "curves");
        ASSERT_TRUE(g_seen.shown);
        EXPECT_FLOAT_EQ(g_seen.axes[0].yMin, c.low);
        EXPECT_FLOAT_EQ(g_seen.axes[0].yMax, c.high);
        EXPECT_EQ(g_seen.axes[0].xMin, 0.0f);
        EXPECT_EQ(g_seen.axes[0].xMax, 22050.0f);
        EXPECT_EQ(g_seen.axes[0].xLinearity, 8.0f);
        EXPECT_EQ(g_seen.axes[0].yTitle, "dB");
        EXPECT_EQ(g_seen.curves[0].count, int32_t(c.values.size()));
    }

    // Both curves, from doubles.
    g_seen = Seen{};
    // The second curve gets an axis of its own: 0 to 0.5 widened by 0.05 on each side, hence -0.05
    // and 0.55.
    const double first[] = {-1, 0, 1}, second[] = {0.5, 0.25, 0};
    showAutoGraph(&parent, first, 3, 0.0f, 100.0f, qvxAutoGraph::RETURN_KEY, second, -1.0f, "dB", "Radians", "Hz",
                  "both");
    ASSERT_TRUE(g_seen.shown);
    EXPECT_EQ(g_seen.curves[0].colour, wxColour(0, 0, 0));
    EXPECT_EQ(g_seen.curves[1].colour, wxColour(170, 50, 50));
    EXPECT_EQ(g_seen.curves[1].axisSet, 1);
    EXPECT_TRUE(g_seen.axes[1].useAxisColour);
    EXPECT_EQ(g_seen.axes[1].axisColour, wxColour(160, 80, 80));
    EXPECT_FLOAT_EQ(g_seen.axes[1].yMin, -0.05f);
    EXPECT_FLOAT_EQ(g_seen.axes[1].yMax, 0.55f);

    // No parent: no window, whatever the key.
    g_seen = Seen{};
    showAutoGraph(nullptr, first, 3, 0.0f, 100.0f, qvxAutoGraph::RETURN_KEY, second, -1.0f, "dB", "Radians", "Hz",
                  "orphan");
    EXPECT_FALSE(g_seen.shown);
    // The hook is static and would otherwise stay in force for later tests.
    qvxAutoGraph::s_beforeShow = nullptr;
}

TEST(AutoGraph, OtherKeysOpenOnlyWithControl)
{
    DataFolder data;
    wxFrame parent(nullptr, wxID_ANY, "parent");
    qvxAutoGraph::s_beforeShow = &look;
    qvxAutoGraph::s_keyHeld = &held;
    const float values[] = {1, 2};
    // With the letter 'B' the window must stay away while no key is held and open once the keys
    // are reported as held.
    for (bool keys : {false, true}) {
        g_seen = Seen{};
        g_held = keys;
        showAutoGraph(&parent, values, 2, 0.0f, 1.0f, 'B', nullptr, -1.0f, "", "", "", "keyed");
        EXPECT_EQ(g_seen.shown, keys);
    }
    qvxAutoGraph::s_keyHeld = nullptr;
    qvxAutoGraph::s_beforeShow = nullptr;
}

TEST(AutoGraph, TwelveLabelsAtMost)
{
    DataFolder data;
    auto* w = new qvxAutoGraph(nullptr, wxID_ANY, "labels");
    ASSERT_NE(w->m_pGraph, nullptr);
    // The thirteenth label finds no free slot. It must be dropped, leaving the first twelve texts
    // as they were, even though its scale differs.
    for (int i = 0; i < 13; ++i)
        w->addLabel(float(i), float(i), wxString::Format("label %d", i), false, i == 12 ? -1 : 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(w->m_pGraph->m_labels[i].text, wxString::Format("label %d", i));
    // Once cleared, a line of text alone (scale -1) takes the first slot.
    w->m_pGraph->clear();
    w->addLabel(0, 0, "text only", false, -1);
    // Scale 2 does not exist, so the label is refused and takes no slot: label 1 stays empty.
    w->addLabel(0, 0, "no such scale", false, 2);
    EXPECT_EQ(w->m_pGraph->m_labels[0].text, "text only");
    EXPECT_EQ(w->m_pGraph->m_labels[0].axisSet, -1);
    EXPECT_TRUE(w->m_pGraph->m_labels[1].text.empty());
    w->Destroy();
    qvxGuiTest::pump(20);
}

TEST(BodeDialog, UpdateWithoutUsableCurvesKeepsTheDisplay)
{
    DataFolder data;
    qvxBodeRemembered() = qvxBodeSettings{};
    auto* d = new qvxMultipleBodePresenter(nullptr);
    press(d, qvxMultipleBodePresenter::ID_UPDATE);   // no curves at all
    EXPECT_EQ(d->m_pGraph->m_curves[0].count, 0);
    const std::vector<double> odd(1000, 0.5);
    d->addProgramCurve(odd.data(), 1000, 44100.0f, "Reference", "Hz", 22050.0f);
    press(d, qvxMultipleBodePresenter::ID_UPDATE);   // not a power of two
    EXPECT_EQ(d->m_pGraph->m_curves[0].count, 0);
    // The refusal left the work arrays untouched, so they still have no elements.
    EXPECT_EQ(d->m_work[QVX_BODE_MAGNITUDE].count, 0);
    const std::vector<double> shorter(512, 0.5);
    d->addProgramCurve(shorter.data(), 512, 44100.0f, "Probe at line: 3", "Hz", 22050.0f);
    // The last curve sets the length, 512; the longer reference has enough values.
    d->m_pReference->SetSelection(0);
    d->m_pProbe1->SetSelection(1);
    press(d, qvxMultipleBodePresenter::ID_UPDATE);
    // The curve holds half the length in force, 512 / 2 = 256 points, although the reference
    // alone, with 1000 values, was refused before.
    EXPECT_EQ(d->m_pGraph->m_curves[0].count, 256);
    d->Destroy();
    qvxGuiTest::pump(20);
    // Puts the shared settings back to their defaults for whichever test comes next.
    qvxBodeRemembered() = qvxBodeSettings{};
}
