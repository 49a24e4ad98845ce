// The panels of the volume and ambience effect and of the two equalisers,
// made as the rack makes them in both engines from the shipped skin: knobs,
// type controls, band switches, resets and tweak buttons as the user works
// them; the tips the equalisers show; the band greying.
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelTables.h"

#include "CorvaneTrion/modules/effects/fx_01.h"
#include "CorvaneTrion/modules/effects/fx_gr8.h"
#include "CorvaneTrion/modules/effects/fx_volume.h"
#include "CorvaneTrionGui/panels/effects/fx_01_gui.h"
#include "CorvaneTrionGui/panels/effects/fx_gr8_gui.h"

#include <X11/Xlib.h>

using namespace qvxPanelBench;
using namespace qvxPanelTables;

namespace {

template <typename E>
class FxPanelsTest : public FamilyBench<E> {
protected:
    qvxControl* knob(const char* xrcId) { return this->template control<qvxControl>(xrcId); }
    qvxPushButton* button(const char* xrcId) { return this->template control<qvxPushButton>(xrcId); }
    // The tip text a control would show now.
    wxString tipOf(const char* xrcId) { return knob(xrcId)->tipText(); }
};
TYPED_TEST_SUITE(FxPanelsTest, Engines);

struct Knob {
    const char* xrcId;
    int32_t id;
};

// The pages the panels asked for, in order.
std::vector<std::pair<Xi_miscCoreAccess*, int32_t>>& pagesAsked()
{
    static std::vector<std::pair<Xi_miscCoreAccess*, int32_t>> asked;
    return asked;
}
void recordPage(Xi_miscCoreAccess* module, int32_t page)
{
    pagesAsked().emplace_back(module, page);
}

}  // namespace

TYPED_TEST(FxPanelsTest, EveryEffectPanelIsMadeFromTheShippedSkinWithAllItsControls)
{
    this->makesEveryPanel({"fx_volume", "fx_01", "fx_gr8"});
}

TYPED_TEST(FxPanelsTest, VolumeKnobsSetTheirParametersSecondDepthBeforeItsColouring)
{
    using namespace fx_volumeIds;
    this->openAlone("fx_volume");
    const Knob table[] = {{"IDS_DEPTH1", kDepth1},
                          {"IDS_COLORING_AMOUNT1", kColoringAmount1},
                          {"IDS_DEPTH2", kDepth2},
                          {"IDS_COLORING_AMOUNT2", kColoringAmount2},
                          {"IDS_ENHANCER_FREQ", kEnhancerFrequency},
                          {"IDS_ENHANCER_DELAY", kEnhancerDelay},
                          {"IDS_MIX", kMix},
                          {"IDS_REVERB_LENGTH", kReverbLength},
                          {"IDS_REVERB_AMOUNT", kReverbAmount}};
    for (const Knob& k : table)
        this->dragsKnob(k.xrcId, k.id);
    // Ctrl held sends whole numbers.
    held() = true;
    this->moveTo("IDS_MIX", 41.7f);
    held() = false;
    EXPECT_FLOAT_EQ(this->getFloat(kMix), 41.0f);
    // Bypassing greys every knob; switching on frees them.
    this->setBool(QVX_PARAM_MODULE_ENABLE, false);
    this->panel->OnEnableDisable();
    for (const Knob& k : table)
        EXPECT_FALSE(this->knob(k.xrcId)->IsEnabled()) << k.xrcId;
    this->setBool(QVX_PARAM_MODULE_ENABLE, true);
    this->panel->OnEnableDisable();
    for (const Knob& k : table)
        EXPECT_TRUE(this->knob(k.xrcId)->IsEnabled()) << k.xrcId;
    this->followsTheModule("IDS_REVERB_AMOUNT", kReverbAmount);
}

TYPED_TEST(FxPanelsTest, EqualiserBandsSetTheirParametersAndGreyWithTheirSwitch)
{
    using namespace fx_01Ids;
    this->openAlone("fx_01");
    const Knob knobs[] = {{"IDS_EQ1_FREQ", kBand1.freq}, {"IDS_EQ1_DB", kBand1.db}, {"IDS_EQ1_Q", kBand1.q},
                          {"IDS_EQ2_FREQ", kBand2.freq}, {"IDS_EQ2_DB", kBand2.db}, {"IDS_EQ2_Q", kBand2.q},
                          {"IDS_EQ3_FREQ", kBand3.freq}, {"IDS_EQ3_DB", kBand3.db}, {"IDS_EQ3_Q", kBand3.q}};
    for (const Band& band : kBands)
        this->setBool(band.enable, true);
    this->reflect();
    for (const Knob& k : knobs)
        this->dragsKnob(k.xrcId, k.id);
    this->clicksButton("IDS_EQ1_ORDER", kBand1.order, false, true);
    this->clicksButton("IDS_EQ3_ORDER", kBand3.order, false, true);

    // Band 2 off: its five controls grey, its switch stays usable.
    this->clearNotified();
    this->click(this->button("IDS_EQ2_ENABLE"));
    EXPECT_FALSE(this->getBool(kBand2.enable));
    EXPECT_EQ(this->notified(), 1u);
    for (const char* id : {"IDS_EQ2_FREQ", "IDS_EQ2_DB", "IDS_EQ2_Q", "IDS_EQ2_TYPE", "IDS_EQ2_ORDER"})
        EXPECT_FALSE(this->knob(id)->IsEnabled()) << id;
    EXPECT_TRUE(this->button("IDS_EQ2_ENABLE")->IsEnabled());
    EXPECT_TRUE(this->knob("IDS_EQ1_FREQ")->IsEnabled());
    EXPECT_TRUE(this->knob("IDS_EQ3_TYPE")->IsEnabled());

    // Bypassed: all eighteen grey, the header's buttons do not.
    this->setBool(QVX_PARAM_MODULE_ENABLE, false);
    this->panel->OnEnableDisable();
    for (const char* id : {"IDS_EQ1_ENABLE", "IDS_EQ3_ENABLE", "IDS_EQ1_FREQ", "IDS_EQ3_ORDER"})
        EXPECT_FALSE(this->knob(id)->IsEnabled()) << id;
    ASSERT_NE(this->panel->m_pLoadPresetButton, nullptr);
    EXPECT_TRUE(this->panel->m_pLoadPresetButton->IsEnabled());
}

TYPED_TEST(FxPanelsTest, TypeControlSendsAWholeCodeAndNamesIt)
{
    this->openAlone("fx_01");
    this->setBool(fx_01Ids::kBand3.enable, true);
    this->reflect();
    auto* type = this->knob("IDS_EQ3_TYPE");
    ASSERT_TRUE(type->INTEGER_LOCKED);
    struct Case {
        float position;
        int32_t code;
        const char* name;
    };
    // Whole whatever the lock says.
    for (bool locked : {true, false}) {
        type->INTEGER_LOCKED = locked;
        for (const Case& c : {Case{5.6f, 5, "High pass"}, Case{1.0f, 1, "Equalizer"}, Case{7.9f, 7, "Band pass"}}) {
            SCOPED_TRACE(c.position);
            this->clearNotified();
            this->moveTo("IDS_EQ3_TYPE", c.position);
            int32_t code = 0;
            {
                std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
                this->module->getParameterInt(fx_01Ids::kBand3.type, &code);
            }
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(this->notified(), 1u);
            EXPECT_EQ(this->tipOf("IDS_EQ3_TYPE"), c.name);
            EXPECT_EQ(qvxControl::tipOwner(), type) << "the tip is shown at once";
        }
    }
    type->INTEGER_LOCKED = true;
    EXPECT_STREQ(fx_01_gui::typeName(8), "Error");
    EXPECT_STREQ(fx_01_gui::typeName(0), "Error");

    // A stored code the handler would call an error: the reflect's own name,
    // kept for the tip and not shown.
    qvxControl::destroyTipWindow();
    struct Stored {
        int32_t code;
        const char* name;
    };
    for (const Stored& s : {Stored{8, "Low shelf"}, Stored{10, "Low shelf"}, Stored{9, "High shelf"},
                            Stored{11, "High shelf"}, Stored{4, "Low pass"}, Stored{12, "Error"}}) {
        {
            std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
            this->module->setParameterInt(fx_01Ids::kBand3.type, s.code);
        }
        this->reflect();
        EXPECT_EQ(this->tipOf("IDS_EQ3_TYPE"), s.name) << s.code;
        EXPECT_EQ(qvxControl::tipOwner(), nullptr);
    }
}

TYPED_TEST(FxPanelsTest, GraphicEqualiserBandTipsResetsAndPages)
{
    this->openAlone("fx_gr8");
    using Gr8 = fx_gr8<typename TypeParam::Sample, TypeParam::kQ>;
    auto* gr8 = dynamic_cast<Gr8*>(this->module);
    ASSERT_NE(gr8, nullptr);
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        gr8->m_state.band[2].frequency = 800.0f;
    }
    // Band 3 at 4.5 dB: its gain sent and told, the tip from the value sent
    // and the frequency read.
    using namespace fx_gr8Ids;
    this->clearNotified();
    this->knob("IDS_DB3")->m_mouseDown = true;   // dragged
    this->moveTo("IDS_DB3", 4.5f);
    this->knob("IDS_DB3")->m_mouseDown = false;
    EXPECT_FLOAT_EQ(this->getFloat(kBand3.db), 4.5f);
    EXPECT_EQ(this->notified(), 1u);
    EXPECT_EQ(this->tipOf("IDS_DB3"), "4.5 dB (800 Hz)");
    EXPECT_EQ(qvxControl::tipOwner(), this->knob("IDS_DB3"));
    EXPECT_EQ(fx_gr8_gui::bandText(-2.25f, 99.5f), "-2.2 dB (100 Hz)");

    // Ctrl: the floor, not the nearest; nothing above the top.
    held() = true;
    this->moveTo("IDS_DB4", -2.3f);
    EXPECT_FLOAT_EQ(this->getFloat(kBand4.db), -3.0f);
    this->moveTo("IDS_DB4", 24.9f);
    EXPECT_FLOAT_EQ(this->getFloat(kBand4.db), 24.0f);
    held() = false;

    // Reset of band 5: its gain 0, untold, every band read back; the tip is
    // the one of the button under the pointer, never a band's.
    this->setFloat(kBand5.db, 7.0f);
    this->setFloat(kBand8.db, -5.0f);
    this->clearNotified();
    this->click(this->button("IDS_RESET5"));
    EXPECT_FLOAT_EQ(this->getFloat(kBand5.db), 0.0f);
    EXPECT_EQ(this->notified(), 0u);
    EXPECT_FLOAT_EQ(this->knob("IDS_DB8")->fValue, -5.0f);
    EXPECT_EQ(this->tipOf("IDS_DB5"), "0.0 dB (1000 Hz)");
    EXPECT_EQ(qvxControl::tipOwner(), this->button("IDS_RESET5"));

    // A tweak button asks for its band's page, then reads the panel back.
    pagesAsked().clear();
    qvxSetTweakPageOpener(&recordPage);
    this->click(this->button("IDS_TWEAK2"));
    this->click(this->button("IDS_TWEAK8"));
    qvxSetTweakPageOpener(nullptr);
    ASSERT_EQ(pagesAsked().size(), 2u);
    EXPECT_EQ(pagesAsked()[0], std::make_pair(this->module, int32_t(QVX_PAGE_GENFILTER + 1)));
    EXPECT_EQ(pagesAsked()[1], std::make_pair(this->module, int32_t(QVX_PAGE_GENFILTER + 7)));
    // Without a page installed the button logs and changes nothing.
    this->click(this->button("IDS_TWEAK1"));
    EXPECT_FLOAT_EQ(this->getFloat(kBand1.db), this->knob("IDS_DB1")->fValue);
}

// Windows the X server shows above everything without a window manager's
// say: the value tip is one.
int shownPopups()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int shown = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
                ++shown;
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}

TYPED_TEST(FxPanelsTest, TheGraphicEqualiserShowsNoTipUntilThePointerIsOverABand)
{
    // The pointer far from the window while the panel is made and shows programs.
    wxUIActionSimulator().MouseMove(wxPoint(1270, 1010));
    qvxGuiPump::dispatchFor(20);
    qvxControl::destroyTipWindow();
    ASSERT_EQ(shownPopups(), 0);
    this->openAlone("fx_gr8");
    qvxGuiPump::dispatchFor(50);
    EXPECT_EQ(qvxControl::tipOwner(), nullptr);
    EXPECT_EQ(shownPopups(), 0) << "a tip shows with the pointer outside";
    using namespace fx_gr8Ids;
    this->setFloat(kBand2.db, 3.0f);
    this->reflect();
    wxCommandEvent reset(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDS_RESET4"));
    this->panel->GetEventHandler()->ProcessEvent(reset);   // the pointer stays away
    qvxGuiPump::dispatchFor(50);
    EXPECT_EQ(qvxControl::tipOwner(), nullptr);
    EXPECT_EQ(shownPopups(), 0) << "a tip shows after the panel showed a program";
    EXPECT_EQ(this->tipOf("IDS_DB2"), fx_gr8_gui::bandText(3.0f, this->getFloat(kBand2.freq))) << "told, not shown";

    // Over band 2 its own tip shows beside the pointer.
    auto* band = this->knob("IDS_DB2");
    wxUIActionSimulator().MouseMove(band->GetScreenPosition() + wxPoint(5, 5));
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return qvxControl::tipOwner() == band; }, 20000));
    EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return shownPopups() == 1; }, 20000));
    wxUIActionSimulator().MouseMove(wxPoint(1270, 1010));
    EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return qvxControl::tipOwner() == nullptr; }, 20000));
}

TYPED_TEST(FxPanelsTest, ABandSwitchedOffShowsItsControlsDimmedOnTheScreen)
{
    this->openAlone("fx_01");
    // The pointer away from every control: no hover frame, no tip.
    wxUIActionSimulator().MouseMove(this->panel->GetScreenPosition() + wxPoint(745, 5));
    qvxControl::destroyTipWindow();
    for (const fx_01Ids::Band& band : fx_01Ids::kBands)
        this->setBool(band.enable, true);
    this->reflect();
    const wxImage face = this->face("fx_01");
    ASSERT_TRUE(face.IsOk());
    const wxRect knob = this->knob("IDS_EQ2_DB")->GetRect(), other = this->knob("IDS_EQ1_DB")->GetRect();
    const wxImage lit = this->screen();
    ASSERT_TRUE(lit.IsOk());
    this->setBool(fx_01Ids::kBand2.enable, false);
    this->reflect();
    wxImage dim;
    // Dimmed: the face shows through, so the knob's place is nearer the bare
    // face than the lit knob was; band 1 beside it is unchanged.
    ASSERT_TRUE(qvxGuiPump::pumpUntil(
        [&] {
            dim = this->screen();
            return this->difference(dim, face, knob) < 0.6 * this->difference(lit, face, knob);
        },
        20000))
        << this->difference(dim, face, knob) << " against " << this->difference(lit, face, knob);
    EXPECT_GT(this->difference(lit, face, knob), 3.0);
    EXPECT_LT(this->difference(dim, lit, other), 1.0);
    // The band's picture composed by its controls at the dimmed opacity.
    EXPECT_FLOAT_EQ(this->knob("IDS_EQ2_DB")->m_opacity, 0.33f);
}

TYPED_TEST(FxPanelsTest, ValuesThatAreNoNumbersLeaveEveryControlFinite)
{
    {
        using namespace fx_volumeIds;
        this->openAlone("fx_volume");
        this->oddValuesLeaveEveryControlFinite({kDepth1, kColoringAmount1, kDepth2, kColoringAmount2,
                                                kEnhancerFrequency, kEnhancerDelay, kMix, kReverbLength,
                                                kReverbAmount});
    }
    {
        using namespace fx_01Ids;
        this->openAlone("fx_01");
        this->oddValuesLeaveEveryControlFinite({kBand1.freq, kBand1.db, kBand1.q, kBand1.type, kBand2.freq, kBand2.db,
                                                kBand2.q, kBand2.type, kBand3.freq, kBand3.db, kBand3.q, kBand3.type});
    }
    {
        using namespace fx_gr8Ids;
        this->openAlone("fx_gr8");
        this->oddValuesLeaveEveryControlFinite(
            {kBand1.db, kBand2.db, kBand3.db, kBand4.db, kBand5.db, kBand6.db, kBand7.db, kBand8.db});
    }
}

TYPED_TEST(FxPanelsTest, ASkinWithoutTheControlsLogsEachOnceAndThePanelStillWorks)
{
    this->replaceSkinFile("panels_effects.xrc", "<?xml version=\"1.0\"?><resource>"
                                                "<object class=\"wxPanel\" name=\"IDS_FX_01_GUI\"><size>750,192</size>"
                                                "<object class=\"wxPanel\" name=\"IDS_EQ1_FREQ\"/>"
                                                "</object></resource>");
    this->startLog();
    qvxModulePanel* panel = this->openAlone("fx_01");
    ASSERT_NE(panel, nullptr);
    const std::string log = this->logPage();
    EXPECT_EQ(qvxTest::occurrences(log, "no control"), 18u);
    EXPECT_EQ(qvxTest::occurrences(log, "the skin has a wxPanel there"), 1u);
    // Events, reflects and the enable step find nothing to work on and stop there.
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDS_EQ1_ENABLE"));
    panel->GetEventHandler()->ProcessEvent(click);
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, XRCID("IDS_EQ1_TYPE"));
    panel->GetEventHandler()->ProcessEvent(scroll);
    this->reflect();
    panel->OnEnableDisable();
    // fx_gr8 has no panel in that file: its slot has no face and sends nothing.
    qvxModulePanel* bare = this->openAlone("fx_gr8");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(dynamic_cast<qvxPanelFrame*>(bare)->hasFace());
    this->reflect();
}
