// The circuit pages on their own, driven the way a player drives them: each
// runs modally and is ended by its button (pressed, or clicked through the X
// server) or by its close box, and the record is checked afterwards. Values
// come from the records' units and the pages' conversions; the generic
// filter's live filters are measured against the Audio EQ Cookbook peaking
// filter.
#include "gui/tweak/qvxTweakPages.h"

#include "widgets/bitmaps/qvxInputQueries.h"
#include "dsp/cabinet/cabinetBox.h"
#include "dsp/cabinet/miking.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTonestackParams.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "widgets/controls/qvxSlider.h"
#include "tests/gui/tweak/tweakTestSupport.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

using namespace qvxTweakTest;

namespace {

// The registration has to happen during static initialisation, before the test runner starts, so
// it sits in the initialiser of a variable whose value is not used afterwards. GoogleTest owns the
// environment from here on and deletes it itself.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

constexpr double kPi = 3.14159265358979323846;

// Whether Ctrl is down as the X server sees it.
bool ctrlDown()
{
    // Serves as the step between the key press and the click in the Ctrl test. A simulated key
    // press reaches the key state with a delay, so the state is asked for rather than assumed.
    return wxGetKeyState(WXK_CONTROL);
}

TEST(CabinetBoxPage, ShowsInchesAndStoresMetresOnDoneOnly)
{
    // 0.5 m is 19.53125 inches at 2.56 cm to the inch; Done without a move
    // gives 0.5 m back, a value above the range is stored clamped.
    cabinetBoxParams box{0.5f, 2.0f, 0.0f, 2};
    {
        TweakModuleCabinetBox page(nullptr, wxID_ANY, "Cabinet size");
        page.setStruct(&box);
        // The sliders work in inches and clamp what they show: 2.0 m would be 78.125 inches and
        // shows as 40, while a depth of 0 shows as 4. Done then stores the shown values, 40 * 2.56
        // / 100 = 1.024 m and 4 * 2.56 / 100 = 0.1024 m.
        EXPECT_FLOAT_EQ(page.m_pHeight->fValue, 19.53125f);
        EXPECT_FLOAT_EQ(page.m_pWidth->fValue, 40.0f);
        EXPECT_FLOAT_EQ(page.m_pDepth->fValue, 4.0f);
        runModal(page, {once([&] { pressButton(&page, QVX_TWEAK_DONE_ID); })});
    }
    EXPECT_FLOAT_EQ(box.height, 0.5f);
    EXPECT_FLOAT_EQ(box.width, 1.024f);
    EXPECT_FLOAT_EQ(box.depth, 0.1024f);
    EXPECT_EQ(box.speakers, 2);

    cabinetBoxParams closed{0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 4};
    {
        TweakModuleCabinetBox page(nullptr, wxID_ANY, "Cabinet size");
        page.setStruct(&closed);
        // A value that is not a number has no nearest end of the range, so it gets the default of
        // 0.5 m instead of being clamped.
        EXPECT_FLOAT_EQ(page.m_pDepth->fValue, 19.53125f) << "NaN shows as 0.5 m";
        runModal(page, {once([&] { page.Close(); })});
    }
    EXPECT_FLOAT_EQ(closed.width, 2.0f) << "the close box stores nothing";
    // NaN compares unequal even to itself, so an equality check could not show that the field was
    // left alone.
    EXPECT_TRUE(std::isnan(closed.depth));
}

TEST(CabinetBoxPage, CtrlHeldAtDoneStoresWholeInches)
{
    // Through the X server: Ctrl goes down, the pointer clicks Done.
    cabinetBoxParams box{0.5f, 0.5f, 0.3f, 1};
    wxUIActionSimulator sim;
    {
        TweakModuleCabinetBox page(nullptr, wxID_ANY, "Cabinet size");
        page.setStruct(&box);
        // The order matters: the page looks at Ctrl when Done is pressed, so the key must already
        // be down when the pointer clicks. The click goes through the simulator too, so that key
        // and button take the same way through the X server.
        runModal(page, {once([&] { sim.KeyDown(WXK_CONTROL); }), [] { return ctrlDown(); },
                        clickWith(sim, [&] { return page.FindWindow(QVX_TWEAK_DONE_ID); })});
        // The simulated key stays down in the X server after the page has gone. Without the
        // release and the short pump that lets it arrive, later pages in this process would still
        // find Ctrl held.
        sim.KeyUp(WXK_CONTROL);
        qvxGuiTest::pump(50);
    }
    // The fraction of an inch is dropped, not rounded: 0.5 m is 19.53 inches and becomes 19, which
    // is 19 * 2.56 / 100 = 0.4864 m. Likewise 0.3 m is 11.72 inches and becomes 11.
    EXPECT_FLOAT_EQ(box.height, 0.4864f);
    EXPECT_FLOAT_EQ(box.width, 0.4864f);
    EXPECT_FLOAT_EQ(box.depth, float(11 * 2.56 / 100.0));
}

TEST(SpeakersPage, StoresBothListsOnDoneAndCloseAndKeepsWhatItCannotShow)
{
    // The picks are list positions while the other fields are record values, and the two differ
    // for the count: position 2 stores 4 speakers and position 0 stores 1. For the model, position
    // 5 stores 5.
    struct Case {
        int32_t count, model;
        int pickCount, pickModel;   // -1: leave the list alone
        bool closeBox;
        int32_t wantCount, wantModel;
    };
    const Case cases[] = {
        {2, 4, -1, -1, false, 2, 4},
        {1, 0, 2, -1, true, 4, 0},      // the close box stores like Done
        {3, 12, -1, -1, false, 3, 12},  // nothing shown, nothing changed
        {3, 12, 0, 5, true, 1, 5},
    };
    for (const Case& c : cases) {
        cabinetBoxParams box{0.4f, 0.5f, 0.3f, c.count};
        int32_t model = c.model;
        TweakModuleSpeakers page(nullptr, wxID_ANY, "Speakers");
        // The page keeps working on both variables until it ends, so they are declared before it
        // and outlive it.
        page.setStruct(&box, &model);
        if (c.count == 2) {
            EXPECT_EQ(page.m_pCount->GetStringSelection(), "2 speakers");
        }
        if (c.model == 4) {
            EXPECT_EQ(page.m_pType->GetStringSelection(), "Heavenly Green 12\"");
        }
        // Setting a wxChoice selection from code sends no event, so the picks reach the record
        // only if the page reads its lists when it ends. That is what the cases check for both
        // ways of ending.
        runModal(page, {once([&] {
            if (c.pickCount >= 0)
                page.m_pCount->SetSelection(c.pickCount);
            if (c.pickModel >= 0)
                page.m_pType->SetSelection(c.pickModel);
            if (c.closeBox)
                page.Close();
            else
                pressButton(&page, QVX_TWEAK_DONE_ID);
        })});
        EXPECT_EQ(box.speakers, c.wantCount);
        EXPECT_EQ(model, c.wantModel);
        // The speakers page shares the cabinet record with the size page and must leave the
        // dimensions as they are.
        EXPECT_FLOAT_EQ(box.height, 0.4f);
    }
}

TEST(MicrophonePage, ModelsDistancesAndBadNumbers)
{
    mikingParams mic{1.0f, 0.25f, 7.0f, 0, 5};
    {
        TweakModuleMiking page(nullptr, wxID_ANY, "Microphone");
        page.setStruct(&mic);
        // The record is switched off, and that shows as entry 0 whatever model it holds, here 5.
        EXPECT_EQ(page.m_pModel->GetSelection(), 0);
        // The distance slider runs at five units to the metre: 1.0 m shows as 5.0, and Done turns
        // it back into 1.0 m.
        EXPECT_FLOAT_EQ(page.m_pDistance->fValue, 5.0f);
        EXPECT_FLOAT_EQ(page.m_pAngle->fValue, 6.28f);
        runModal(page, {once([&] {
            page.m_pModel->SetStringSelection("KMX84");
            pressButton(&page, QVX_TWEAK_DONE_ID);
        })});
    }
    EXPECT_EQ(mic.model, 13);
    // Choosing a microphone also switches the record on, from 0 to 1. The model number comes from
    // the chosen entry, not from the 5 that was stored before.
    EXPECT_EQ(mic.on, 1);
    EXPECT_FLOAT_EQ(mic.distance, 1.0f);
    EXPECT_FLOAT_EQ(mic.coneOffset, 0.25f);
    EXPECT_FLOAT_EQ(mic.angle, 6.28f);

    // NaN shows 2.5 on the slider, 0.5 m in the record; a model the list
    // lacks keeps the stored pair, never -1 or -2.
    mikingParams bad{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1, 21};
    {
        TweakModuleMiking page(nullptr, wxID_ANY, "Microphone");
        page.setStruct(&bad);
        EXPECT_EQ(page.m_pModel->GetSelection(), wxNOT_FOUND);
        EXPECT_FLOAT_EQ(page.m_pDistance->fValue, 2.5f);
        runModal(page, {once([&] { page.Close(); })});
    }
    // Here the close box leaves a repaired number behind, unlike the cabinet size page, where a
    // NaN survives it: 2.5 slider units are 0.5 m.
    EXPECT_FLOAT_EQ(bad.distance, 0.5f);
    EXPECT_EQ(bad.on, 1);
    EXPECT_EQ(bad.model, 21);
}

TEST(PowerSupplyPage, TemplatesAndTheIdealSupplyLeftAsItWas)
{
    qvxcPowerSupplyParams ps{};
    qvxcPowerSupply<float, 0>::loadTemplate(0, &ps);
    // A copy of the whole record lets the check below compare it byte for byte, so that a change
    // in a field with no control on the page shows up too.
    qvxcPowerSupplyParams before = ps;
    {
        TweakModulePowerSupply page(nullptr, wxID_ANY, "Power supply");
        page.setStruct(&ps);
        // Template 0 is the ideal supply. It has nothing to adjust, so its sliders are locked and
        // closing the page must not write their positions into the record.
        EXPECT_FALSE(page.m_pDrain->IsEnabled());
        runModal(page, {once([&] { page.Close(); })});
    }
    EXPECT_EQ(std::memcmp(&ps, &before, sizeof ps), 0) << "opening the ideal supply changed its record";

    {
        TweakModulePowerSupply page(nullptr, wxID_ANY, "Power supply");
        page.setStruct(&ps);
        runModal(page, {once([&] {
            // Selecting the string moves the list without an event, so the choice event is built
            // by hand and carries the new index. ProcessEvent runs the handlers before it returns,
            // which is why the drain slider can be checked on the next line.
            page.m_pTemplateChoice->SetStringSelection("Tube sagging");
            wxCommandEvent choice(wxEVT_CHOICE, 10119);
            choice.SetInt(1);
            page.m_pTemplateChoice->GetEventHandler()->ProcessEvent(choice);
            EXPECT_TRUE(page.m_pDrain->IsEnabled());
            pressButton(&page, QVX_TWEAK_DONE_ID);
        })});
    }
    // Choosing the template replaced the whole set of values loaded from template 0, and Done kept
    // them without any slider being moved.
    EXPECT_EQ(ps.templateIndex, 1);
    EXPECT_FLOAT_EQ(ps.drain, 0.025f);
    EXPECT_FLOAT_EQ(ps.chargeSpeed, 0.0002f);
    EXPECT_FLOAT_EQ(ps.filterTapCapacitorUf, 15.0f);
    EXPECT_FLOAT_EQ(ps.influence, 0.1f);
    EXPECT_EQ(ps.influenceSet, 2006);
    EXPECT_EQ(ps.reserved4, 0);

    // "Transparent" keeps its drain; a broken capacitor is repaired.
    qvxcPowerSupplyParams transparent{};
    qvxcPowerSupply<float, 0>::loadTemplate(5, &transparent);
    transparent.filterTapCapacitorUf = std::numeric_limits<float>::infinity();
    // The influence counts only when influenceSet holds 2006. The 0.6 lies within the range of 0
    // to 1, so its replacement by 0.25 comes from the absent mark and not from clamping. The page
    // then sets the mark, so the next opening keeps the value.
    transparent.influenceSet = 0;
    transparent.influence = 0.6f;
    {
        TweakModulePowerSupply page(nullptr, wxID_ANY, "Power supply");
        page.setStruct(&transparent);
        runModal(page, {once([&] { page.Close(); })});
    }
    EXPECT_FLOAT_EQ(transparent.drain, 0.001f);
    EXPECT_FLOAT_EQ(transparent.filterTapCapacitorUf, 15.0f);
    EXPECT_EQ(transparent.influenceSet, 2006);
    EXPECT_FLOAT_EQ(transparent.influence, 0.25f);
}

TEST(TransformerPage, DerivesTheCoefficientAndNamesTheMatching)
{
    // A positive n with c at -1 has the coefficient derived: the stored values follow 0.5 + ln(n /
    // 3) / 6, capped at 1. So n = 3 gives 0.5, n = 10 gives 0.5 + 1.204 / 6 = 0.7007, and n = 100
    // would give 1.084 and is stored as 1. With n at 0 a positive c is kept, and without a usable
    // n or c the result is 0.5.
    struct Case {
        int32_t n;
        float c;
        float stored;
        const char* readout;
    };
    // The names split the range finely: 0.7 still reads Overmatched while 0.7007 reads Solid,
    // although both print as 0.70. A change in rounding or in a comparison at that limit would
    // change the name.
    const Case cases[] = {
        {10, -1.0f, 0.7007f, "(Solid) %0.2f"},   {3, -1.0f, 0.5f, "(Matched) %0.2f"},
        {1, -1.0f, 0.3169f, "(Crunch) %0.2f"},   {100, -1.0f, 1.0f, "(Transparent) %0.2f"},
        {-1, -1.0f, 0.5f, "(Matched) %0.2f"},    {0, 0.0f, 0.5f, "(Matched) %0.2f"},
        {0, 0.7f, 0.7f, "(Overmatched) %0.2f"},  {0, 0.25f, 0.25f, "(Crunch) %0.2f"},
        {0, 0.85f, 0.85f, "(Transparent) %0.2f"}, {0, 0.1f, 0.1f, "(Dropout) %0.2f"},
    };
    for (const Case& c : cases) {
        qvxcTransformerParams t{c.n, 2.0f, 12000.0f, 0.1f, c.c, 0.0f};
        TweakModuleTransformer page(nullptr, wxID_ANY, "Audio transformer");
        // The page is never run here. Opening it is enough to write the derived coefficient and
        // the clamped values into the record, such as 2 Hz raised to 5 and a leakage of 0 raised
        // to 0.0003.
        page.setStruct(&t);
        EXPECT_NEAR(t.matchingCoefficient, c.stored, 1e-4) << c.n << " " << c.c;
        EXPECT_EQ(page.m_pMatching->ValuePrintf, c.readout) << c.n << " " << c.c;
        EXPECT_FLOAT_EQ(t.primaryHighPass, 5.0f);
        EXPECT_FLOAT_EQ(t.secondaryLowPass, 12000.0f);
        EXPECT_FLOAT_EQ(t.fluxLeakage, 0.0003f);
        // The level is worked out from the coefficient after capping, not from n: 0.5 gives 9000
        // and n = 10 gives about 30000, but n = 100 gives 9000 * e^3, about 180770, instead of
        // 300000.
        const double level = 9000.0 * std::exp(6.0 * (double(t.matchingCoefficient) - 0.5));
        EXPECT_EQ(page.m_pLevel->GetLabel(), wxString::Format("Matching level %.1f", level));
    }
    // n = 10 shows "(Solid) 0.70" on the slider, as drawn.
    qvxcTransformerParams t{10, 20.0f, 12000.0f, 0.1f, -1.0f, 0.5f};
    TweakModuleTransformer page(nullptr, wxID_ANY, "Audio transformer");
    page.setStruct(&t);
    EXPECT_EQ(wxString::Format(page.m_pMatching->ValuePrintf, double(page.m_pMatching->fValue)), "(Solid) 0.70");
    // This is the other end of the leakage range: 0.5 is cut to 0.1.
    EXPECT_FLOAT_EQ(t.fluxLeakage, 0.1f);
}

TEST(LevelPage, WritesGainsOnlyWhenMoved)
{
    float level = 40.0f;
    // The 7s are markers that no level used here would produce, so a gain written too early is
    // noticed.
    float gains[2] = {7, 7}, inverse[2] = {7, 7};
    double gainsD[2] = {7, 7};
    {
        TweakModuleDB page(nullptr, wxID_ANY, "Clipping diode headroom. Greater value = less clipping.");
        page.setStruct(&level, gains, inverse, 2);
        EXPECT_FLOAT_EQ(level, 32.0f);
        EXPECT_FLOAT_EQ(gains[0], 7.0f) << "opening writes no gain";
        runModal(page, {once([&] {
            // Setting the value moves the slider and the event reports the move. The page handles
            // it at once, so the gains can be checked while it is still open.
            page.m_pLevel->setValue(32.0f);
            page.m_pLevel->sendValueEvent();
            // The gain is exp(level / 8.656), so 32 gives 40.32, where the usual 10^(32 / 20)
            // would give 39.81. The last element is checked to show that the whole array is
            // filled.
            EXPECT_NEAR(gains[1], 40.32, 0.005);
            EXPECT_NEAR(inverse[1], 0.0248, 0.00005);
            EXPECT_TRUE(page.m_pGain->GetLabel().StartsWith("gain 40.32")) << page.m_pGain->GetLabel();
            page.m_pLevel->setValue(6.0f);
            page.m_pLevel->sendValueEvent();
            pressButton(&page, QVX_TWEAK_DONE_ID);
        })});
    }
    EXPECT_FLOAT_EQ(level, 6.0f);
    EXPECT_NEAR(gains[0], 2.0000, 0.00005);
    EXPECT_NEAR(inverse[0], 0.5, 0.00005);
    {
        TweakModuleDB page(nullptr, wxID_ANY, "Diode negative feedback.");
        // The gains may be of either precision and the inverse array may be left out. The close
        // box does not take back a change that the slider has already written.
        page.setStruct(&level, gainsD, nullptr, 2);
        runModal(page, {once([&] {
            page.m_pLevel->setValue(-32.0f);
            page.m_pLevel->sendValueEvent();
            page.Close();
        })});
    }
    EXPECT_NEAR(gainsD[1], 1.0 / 40.3205, 1e-5);
}

TEST(FeedbackPage, SignedValueFromBothControls)
{
    float x = -0.5f;
    {
        TweakModuleNFB page(nullptr, wxID_ANY, "Feedback loop (NFB)");
        page.setStruct(&x);
        // The signed record is split over two controls: the slider holds the magnitude, 0.5, and
        // the check box holds the sign.
        EXPECT_FLOAT_EQ(page.m_pCoefficient->fValue, 0.5f);
        EXPECT_TRUE(page.m_pInverted->GetValue());
        EXPECT_EQ(page.m_pSigned->GetLabel(), "-0.50 Inverted");
        runModal(page, {once([&] { pressButton(&page, QVX_TWEAK_DONE_ID); })});
    }
    EXPECT_FLOAT_EQ(x, -0.5f);

    float big = 12.5f;
    {
        TweakModuleNFB page(nullptr, wxID_ANY, "Feedback loop (NFB)");
        page.setStruct(&big);
        runModal(page, {once([&] { page.Close(); })});
    }
    EXPECT_FLOAT_EQ(big, 12.5f) << "the close box writes nothing";

    float two = 2.0f;
    {
        TweakModuleNFB page(nullptr, wxID_ANY, "Feedback loop (NFB)");
        page.setStruct(&two);
        runModal(page, {once([&] {
            // Ticking the box from code sends no event, so the click is sent by hand. The sign
            // goes into the record at once, before the page ends, and the close box leaves it
            // there.
            page.m_pInverted->SetValue(true);
            wxCommandEvent click(wxEVT_CHECKBOX, 10110);
            click.SetEventObject(page.m_pInverted);
            page.m_pInverted->GetEventHandler()->ProcessEvent(click);
            EXPECT_FLOAT_EQ(two, -2.0f);
            page.Close();
        })});
    }
    EXPECT_FLOAT_EQ(two, -2.0f);
}

TEST(SignalIOPage, ClampsBadValuesAndAppliesEveryChange)
{
    // Stands in for the live input and output stage. It copies the record on each call, so the
    // tests see what was handed over at that moment and not what the page wrote later.
    class RecordingIO : public Xi_qvxcSignalIO {
    public:
        void applyParams(const qvxcSignalIOParams* p) override
        {
            ++applied;
            last = *p;
        }
        int applied = 0;
        qvxcSignalIOParams last{};
    } io;
    qvxcSignalIOParams p{};
    p.nominalInputLevel = 0.0f;
    for (int k = 0; k < 3; ++k) {
        p.inputShaping[k] = {1000.0f, 0.0f, 0.7f, 0.0f, 1, {}};
        p.outputShaping[k] = {1000.0f, 0.0f, 0.7f, 0.0f, 1, {}};
    }
    // These cover the different kinds of bad value: below the range, above it, not finite, and a
    // type that the list cannot show. Only input filter 1 is marked as on, with 2006.
    p.inputShaping[0].frequency = 0.0f;
    p.inputShaping[0].q = 0.0f;
    p.inputShaping[1].bandGainDb = std::numeric_limits<float>::infinity();
    p.inputShaping[2].bandGainDb = 40.0f;
    p.outputShaping[1].type = 8;
    p.inputShapingOn[0] = 2006;
    {
        TweakModuleSignalIO page(nullptr, wxID_ANY, "Input & Output shaping");
        page.setStruct(&p, &io);
        EXPECT_FLOAT_EQ(p.inputShaping[0].frequency, 20.0f);
        EXPECT_FLOAT_EQ(p.inputShaping[0].q, 0.1f);
        // An infinite gain is replaced by the default of 0.5, while a finite 40 is clamped to the
        // limit of 32.
        EXPECT_FLOAT_EQ(p.inputShaping[1].bandGainDb, 0.5f);
        EXPECT_FLOAT_EQ(p.inputShaping[2].bandGainDb, 32.0f);
        EXPECT_FLOAT_EQ(p.nominalInputLevel, 0.01f);
        // Opening applies the record once, and only after it has been repaired, so the live stage
        // never receives the frequency of 0.
        EXPECT_EQ(io.applied, 1);
        EXPECT_FLOAT_EQ(io.last.inputShaping[0].frequency, 20.0f);
        EXPECT_TRUE(page.m_filters[0].frequency->IsEnabled());
        EXPECT_FALSE(page.m_filters[1].frequency->IsEnabled());
        runModal(page, {once([&] {
            // Ticking filter 2 switches it on; a type choice elsewhere keeps
            // the shelf type 8 that its own list cannot show.
            page.m_filters[1].enable->SetValue(true);
            wxCommandEvent tick(wxEVT_CHECKBOX, 10003);
            tick.SetEventObject(page.m_filters[1].enable);
            page.m_filters[1].enable->GetEventHandler()->ProcessEvent(tick);
            EXPECT_EQ(io.last.inputShapingOn[1], 2006);
            EXPECT_TRUE(page.m_filters[1].frequency->IsEnabled());
            // The types are stored as list position plus one, so position 3 becomes type 4. That
            // type has no use for a band gain, and the slider is locked.
            page.m_filters[0].type->SetSelection(3);
            wxCommandEvent pick(wxEVT_CHOICE, 10025);
            pick.SetEventObject(page.m_filters[0].type);
            page.m_filters[0].type->GetEventHandler()->ProcessEvent(pick);
            EXPECT_FALSE(page.m_filters[0].bandGain->IsEnabled());
            pressButton(&page, QVX_TWEAK_DONE_ID);
        })});
    }
    EXPECT_EQ(p.inputShaping[0].type, 4);
    EXPECT_EQ(p.outputShaping[1].type, 8);
    EXPECT_EQ(p.inputShapingOn[1], 2006);
    EXPECT_EQ(io.last.inputShaping[0].type, 4);
}

TEST(TonestackPage, ListsTheTableAndStoresIds)
{
    qvxcTonestackParams ts{};
    ts.modelId = 22;
    {
        TweakModuleTonestack page(nullptr, wxID_ANY, "Tonestack");
        page.setStruct(&ts);
        // Ids are not list positions: the list has 22 entries, so its last position is 21, yet id
        // 22 is among them and id 21 is not. The page has to translate in both directions.
        EXPECT_EQ(page.m_pModelChoice->GetCount(), 22u);
        EXPECT_EQ(page.m_pModelChoice->GetStringSelection(), "Tolvik Tierce (Clean)");
        runModal(page, {once([&] {
            page.m_pModelChoice->SetStringSelection("Sher'ff");
            pressButton(&page, QVX_TWEAK_DONE_ID);
        })});
    }
    EXPECT_EQ(ts.modelId, 2);
    {
        TweakModuleTonestack page(nullptr, wxID_ANY, "Tonestack");
        page.setStruct(&ts);
        runModal(page, {once([&] {
            page.m_pModelChoice->SetStringSelection("Tolvik Tierce (Clean)");
            page.Close();
        })});
    }
    EXPECT_EQ(ts.modelId, 22) << "the close box stores and ends";
    ts.modelId = 21;
    {
        TweakModuleTonestack page(nullptr, wxID_ANY, "Tonestack");
        page.setStruct(&ts);
        EXPECT_EQ(page.m_pModelChoice->GetSelection(), wxNOT_FOUND);
        runModal(page, {once([&] { pressButton(&page, QVX_TWEAK_DONE_ID); })});
    }
    EXPECT_EQ(ts.modelId, 21) << "no selection stores nothing";
}

// Steady-state gain of a filter at f, from a sine through it.
template <typename F>
double measuredDb(F& filter, double f, double fs, int channel)
{
    // The state left by the previous frequency would leak into this measurement. One second of
    // samples is run, and only the second half counts, after the transient has died away.
    filter.clearHistory();
    const int n = int(fs);
    double peak = 0;
    for (int i = 0; i < n; ++i) {
        // The cast takes the type that the filter returns, so one helper serves float and double
        // filters. The call inside decltype is never executed.
        const auto y = filter.processSecondOrder(decltype(filter.processSecondOrder(0, 0))(std::sin(2 * kPi * f * i / fs)),
                                                 channel);
        if (i > n / 2)
            peak = std::max(peak, std::fabs(double(y)));
    }
    // The input has amplitude 1, so the output peak is the gain itself. At 44100 Hz the test
    // frequencies visit 441 different phases, so some sample falls close enough to the true crest.
    return 20.0 * std::log10(peak);
}

// The cookbook peaking filter's magnitude at f (dB), times the output gain.
double cookbookDb(double f0, double gainDb, double q, double outDb, double f, double fs)
{
    // A is the square root of the peak gain, hence the division by 40: at f0 the response is A
    // squared, which for 9 dB is 10^(9 / 20).
    const double A = std::pow(10.0, gainDb / 40.0), w0 = 2 * kPi * f0 / fs, alpha = std::sin(w0) / (2 * q);
    const double b0 = 1 + alpha * A, b1 = -2 * std::cos(w0), b2 = 1 - alpha * A;
    const double a0 = 1 + alpha / A, a1 = -2 * std::cos(w0), a2 = 1 - alpha / A;
    // The response is read on the unit circle, at z^-1 = e^(-jw) for the frequency f.
    const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / fs), z2 = z1 * z1;
    const std::complex<double> h = (b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2);
    // The output gain uses the constant 8.656, so its decibels are slightly larger than true ones:
    // -3 is -3.0104 dB. At 1000 Hz the sum is 9 - 3.0104 = 5.9896 dB, and taking a plain -3 would
    // already exceed the tolerance of 0.01 there.
    return 20.0 * std::log10(std::abs(h)) + outDb * 20.0 / (8.656 * std::log(10.0)) * 1.0;
}

TEST(GenfilterPage, TwoLiveFiltersFollowTheSlidersLikeTheCookbookFilter)
{
    for (int precision = 0; precision < 2; ++precision) {
        qvxcGenfilterSettings s{30000.0f, 0.0f, 0.7f, 0.0f, 1, {}};
        // Two filters per precision check that a slider move reaches each element of the array and
        // not just the first. They are declared before the page because it holds on to them while
        // it is open.
        qvxcGenfilter<float, 0> floats[2];
        qvxcGenfilter<double, 1> doubles[2];
        TweakModuleGenfilter page(nullptr, wxID_ANY, "Tweak");
        if (precision == 0)
            page.setStruct(&s, floats, 2, 0x20002);
        else
            page.setStruct(&s, doubles, 2, 0);
        EXPECT_FLOAT_EQ(s.frequency, 20000.0f) << "clamped into the record at once";
        // The mask passed with the float filters hands the band gain over to a controller: the
        // slider is locked and starred, and the note explains the star. With a mask of 0 the note
        // stays blank.
        if (precision == 0) {
            EXPECT_FALSE(page.m_pBandGain->IsEnabled());
            EXPECT_EQ(page.m_pBandGainMark->GetLabel(), " *");
            EXPECT_EQ(page.m_pNote->GetLabel(), "* Through controller");
        } else {
            EXPECT_EQ(page.m_pNote->GetLabel(), " ");
        }
        runModal(page, {once([&] {
            const std::pair<qvxSlider*, float> moves[] = {
                {page.m_pFrequency, 1000.0f}, {page.m_pBandGain, 9.0f}, {page.m_pQ, 2.0f}, {page.m_pOverallGain, -3.0f}};
            // The values are set from code, so even the locked band gain slider takes its 9 dB and
            // passes it on, and both precisions can be held to the same curve.
            for (auto [slider, value] : moves) {
                slider->setValue(value);
                slider->sendValueEvent();
            }
            pressButton(&page, QVX_TWEAK_DONE_ID);
        })});
        EXPECT_FLOAT_EQ(s.frequency, 1000.0f);
        EXPECT_FLOAT_EQ(s.bandGainDb, 9.0f);
        for (int i = 0; i < 2; ++i)
            for (double f : {1000.0, 500.0, 2000.0, 5000.0}) {
                const double want = cookbookDb(1000, 9, 2, -3, f, 44100);
                const double got =
                    precision == 0 ? measuredDb(floats[i], f, 44100, 0) : measuredDb(doubles[i], f, 44100, 0);
                EXPECT_NEAR(got, want, f == 1000.0 ? 0.01 : 0.05) << "filter " << i << " at " << f << " Hz";
            }
    }
}

}  // namespace

namespace {

// Every float field of every record NaN, +inf, -inf or denormal: each page
// opens and closes without a crash, and what a page binds or stores is a
// number within its slider's range afterwards.
TEST(AllPages, RecordsOfBadNumbers)
{
    // Each value gets past a different careless check: NaN makes every ordering comparison false,
    // the infinities survive arithmetic, and the denormal is finite and positive but far below any
    // slider's range.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()};
    for (float v : bad) {
        SCOPED_TRACE(v);
        qvxcGenfilterSettings g{v, v, v, v, 1, {}};
        qvxcGenfilter<double, 1> filters[1];
        {
            TweakModuleGenfilter page(nullptr, wxID_ANY, "Tweak");
            page.setStruct(&g, filters, 1, 0);
            runModal(page, {once([&] {
                // Reports a change without moving the slider, so the path that updates the record
                // and the live filter also runs on the repaired values.
                page.m_pQ->sendValueEvent();
                page.Close();
            })});
        }
        for (float f : {g.frequency, g.bandGainDb, g.q, g.gainDb})
            EXPECT_TRUE(std::isfinite(f));

        cabinetBoxParams box{v, v, v, 2};
        {
            TweakModuleCabinetBox page(nullptr, wxID_ANY, "Cabinet size");
            page.setStruct(&box);
            runModal(page, {once([&] { pressButton(&page, QVX_TWEAK_DONE_ID); })});
        }
        // The smallest size the page stores is 4 inches, 0.1024 m, so anything it wrote lies above
        // 0.1. A NaN would fail this comparison as well.
        for (float f : {box.height, box.width, box.depth})
            EXPECT_GT(f, 0.1f);

        mikingParams mic{v, v, v, 1, -3};
        {
            TweakModuleMiking page(nullptr, wxID_ANY, "Microphone");
            page.setStruct(&mic);
            runModal(page, {once([&] { page.Close(); })});
        }
        EXPECT_TRUE(std::isfinite(mic.distance) && std::isfinite(mic.coneOffset) && std::isfinite(mic.angle));
        EXPECT_EQ(mic.model, -3) << "a model the list lacks is kept";

        // Template 3 is not the ideal supply, so the page does write to the record. With
        // influenceSet at 2006 the influence counts as set, and the bad number itself has to be
        // repaired.
        qvxcPowerSupplyParams ps{3, 0, v, v, v, 2006, v, {}};
        {
            TweakModulePowerSupply page(nullptr, wxID_ANY, "Power supply");
            page.setStruct(&ps);
            runModal(page, {once([&] { page.Close(); })});
        }
        EXPECT_GE(ps.drain, 0.001f);
        EXPECT_GE(ps.chargeSpeed, 0.0001f);
        EXPECT_FLOAT_EQ(ps.filterTapCapacitorUf, 15.0f);
        EXPECT_TRUE(ps.influence >= 0.0f && ps.influence <= 1.0f);

        qvxcTransformerParams t{3, v, v, v, v, v};
        {
            TweakModuleTransformer page(nullptr, wxID_ANY, "Audio transformer");
            page.setStruct(&t);
            runModal(page, {once([&] { page.Close(); })});
        }
        for (float f : {t.primaryHighPass, t.secondaryLowPass, t.directContribution, t.matchingCoefficient,
                        t.fluxLeakage})
            EXPECT_TRUE(std::isfinite(f) && f > 0.0f);

        float level = v, gains[1] = {1}, feedback = v;
        {
            TweakModuleDB page(nullptr, wxID_ANY, "Level");
            page.setStruct(&level, gains, nullptr, 1);
            runModal(page, {once([&] {
                // Opening the page writes no gain, so without this event gains[0] would still hold
                // its 1 and the check would say nothing about the level.
                page.m_pLevel->sendValueEvent();
                page.Close();
            })});
        }
        EXPECT_TRUE(std::isfinite(level) && std::isfinite(gains[0]));
        {
            TweakModuleNFB page(nullptr, wxID_ANY, "Feedback loop (NFB)");
            page.setStruct(&feedback);
            // This page has to end with Done, since its close box writes nothing and would leave
            // the bad number in the record.
            runModal(page, {once([&] { pressButton(&page, QVX_TWEAK_DONE_ID); })});
        }
        EXPECT_TRUE(std::isfinite(feedback));

        qvxcSignalIOParams io{};
        io.nominalInputLevel = v;
        for (int k = 0; k < 3; ++k)
            io.inputShaping[k] = io.outputShaping[k] = {v, v, v, v, 9, {}};
        {
            TweakModuleSignalIO page(nullptr, wxID_ANY, "Input & Output shaping");
            // A null live stage is allowed: the page then repairs and edits the record alone.
            page.setStruct(&io, nullptr);
            runModal(page, {once([&] { page.Close(); })});
        }
        EXPECT_TRUE(std::isfinite(io.nominalInputLevel) && std::isfinite(io.outputShaping[2].q));
        // The output gain must come through untouched, and NaN needs a test of its own because it
        // never equals v.
        EXPECT_TRUE(std::isnan(io.inputShaping[0].gainDb) || io.inputShaping[0].gainDb == v)
            << "the output gain is no field of this page";
    }
}

}  // namespace
