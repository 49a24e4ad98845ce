// Every complete amplifier's panel made as the rack makes it, through its
// module's createGUIPanel and the panel registry, in both engines from the
// shipped skin: a face of its background's size, every control the panel
// looks up found, no log line about a missing control; a missing or broken
// panel skin, values that are no numbers, and the rack's choice between a
// registered panel and a name plate.
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelBench.h"
#include "gui/modulepanel/qvxGuiHandles.h"

#include "CorvaneTrion/modules/amps/amp_tolvikFernhold.h"
#include "CorvaneTrion/modules/amps/amp_tolvikHexan.h"
#include "base/core/qvxAppPaths.h"
#include "tests/support/qvxScreenPixels.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

using namespace qvxPanelBench;

namespace {

// Every id an amplifier's panel sends, named after a kind that answers it.
const int32_t kPanelIds[] = {
    amp_tolvikHexanIds::kLowInput,        amp_tolvikFernholdIds::kBright,     amp_tolvikFernholdIds::kVolumeBoost,
    amp_tolvikFernholdIds::kGainBoost,    amp_tolvikHexanIds::kLeadPost,      amp_tolvikHexanIds::kLeadGain,
    amp_tolvikHexanIds::kRhythmGain,      amp_tolvikFernholdIds::kReverb,     amp_tolvikHexanIds::kRhythmChannel,
    amp_tolvikHexanIds::kBright,          amp_tolvikHexanIds::kCrunch,        amp_tolvikHexanIds::kAmpBass,
    amp_tolvikHexanIds::kAmpMid,          amp_tolvikHexanIds::kAmpTreble,     amp_tolvikHexanIds::kAmpPresence,
    amp_tolvikHexanIds::kOutputAdjust,    amp_tolvikHexanIds::kRhythmPost,    amp_tolvikHexanIds::kAmpResonance,
};

const char* const kAmpKinds[] = {"amp_tolvikHexan", "amp_tolvikHexanplus", "amp_tolvikRostan", "amp_tolvikJorx",
                                 "amp_tolvikTierce", "amp_tolvikFernhold", "amp_01", "amp_03", "amp_04", "amp_05",
                                 "amp_06", "amp_07", "amp_08", "amp_09", "amp_10"};

template <typename E>
class AmpPanelsTest : public Bench<E> {};
TYPED_TEST_SUITE(AmpPanelsTest, Engines);

}  // namespace

TYPED_TEST(AmpPanelsTest, EveryRegisteredAmplifierPanelIsMadeFromTheShippedSkinWithAllItsControls)
{
    this->startLog();
    const std::vector<std::string> kinds = CvxPanelKinds();
    for (const char* kind : kAmpKinds) {
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
            continue;
        SCOPED_TRACE(kind);
        // Each slot at the top of the frame, the one before hidden.
        if (this->panel)
            this->panel->Hide();
        if (this->sink)
            this->sink->nextY = 0;
        qvxModulePanel* panel = this->open(kind);
        ASSERT_NE(panel, nullptr);
        auto* frame = dynamic_cast<qvxPanelFrame*>(panel);
        ASSERT_NE(frame, nullptr) << "the registry made another class";
        EXPECT_TRUE(frame->hasFace());
        const wxImage face(wxString::FromUTF8(qvxDataFolder() + "/skins/" + kind + "_background.jpg"));
        ASSERT_TRUE(face.IsOk());
        EXPECT_EQ(panel->GetSize(), wxSize(face.GetWidth(), face.GetHeight()));
        EXPECT_EQ(face.GetWidth(), 750);
        EXPECT_TRUE(face.GetHeight() == 128 || face.GetHeight() == 192) << face.GetHeight();
        // The Tolvik series' header buttons stand below its name strip.
        if (std::string(kind).rfind("amp_tolvik", 0) == 0) {
            ASSERT_NE(panel->m_pEnableButton, nullptr);
            EXPECT_EQ(panel->m_pEnableButton->GetPosition(), wxPoint(674, 58));
        }
        // The panel as the X server shows it, kept for the contact sheet.
        if (TypeParam::kQ == 0) {
            panel->Refresh();
            qvxGuiPump::dispatchFor(150);
            const wxImage shot = qvxScreen::grab(wxRect(panel->GetScreenPosition(), panel->GetSize()));
            ASSERT_TRUE(shot.IsOk());
            std::filesystem::create_directories(QVX_PANEL_SHOTS_DIR);
            EXPECT_TRUE(shot.SaveFile(wxString(QVX_PANEL_SHOTS_DIR) + "/" + kind + ".png", wxBITMAP_TYPE_PNG));
        }
    }
    const std::string log = this->logPage();
    EXPECT_EQ(qvxTest::occurrences(log, "no control"), 0u);
    EXPECT_EQ(qvxTest::occurrences(log, "the skin has no panel"), 0u);
}

TYPED_TEST(AmpPanelsTest, AMissingOrBrokenPanelSkinIsLoggedAndTheKindGetsNoPanel)
{
    struct Case {
        const char* what;
        const char* text;   // null: no file
        const char* line;
    };
    for (const Case& c : {Case{"missing", nullptr, "No panel skin in"},
                          Case{"not XML", "<resource><object class=", "Could not read the panel skin"},
                          Case{"lone backslash", "<?xml version=\"1.0\"?><resource><object class=\"wxMenu\" name=\"M\">"
                                                 "<object class=\"wxMenuItem\" name=\"I\"><label>a\\</label></object>"
                                                 "</object></resource>",
                               "Could not read the panel skin"}}) {
        SCOPED_TRACE(c.what);
        this->startLog();
        // The other families' panel files go too: the amplifiers' file is then the only one.
        std::vector<std::string> others;
        for (const auto& entry : std::filesystem::directory_iterator(this->skinPath("")))
            if (entry.path().filename().string().rfind("panels_", 0) == 0 && entry.path().extension() == ".xrc" &&
                entry.path().filename() != "panels_amps.xrc")
                others.push_back(entry.path().filename().string());
        for (const std::string& other : others)
            this->removeSkinFile(other);
        if (c.text)
            this->replaceSkinFile("panels_amps.xrc", c.text);
        else
            this->removeSkinFile("panels_amps.xrc");
        EXPECT_EQ(this->open("amp_tolvikHexan"), nullptr);
        EXPECT_EQ(qvxTest::occurrences(this->logPage(), c.line), 1u);
        this->TearDown();
        this->SetUp();
    }
}

TYPED_TEST(AmpPanelsTest, ValuesThatAreNoNumbersOrHugeLeaveEveryControlFinite)
{
    const std::vector<std::string> kinds = CvxPanelKinds();
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        if (this->panel)
            this->panel->Hide();
        if (this->sink)
            this->sink->nextY = 0;
        qvxModulePanel* panel = this->open(kind.c_str());
        ASSERT_NE(panel, nullptr);
        for (float v : odd) {
            SCOPED_TRACE(v);
            for (int32_t id : kPanelIds)
                this->setFloat(id, v);
            this->reflect();
            for (wxWindow* child : panel->GetChildren())
                if (auto* c = dynamic_cast<qvxControl*>(child)) {
                    EXPECT_TRUE(std::isfinite(c->fValue)) << child->GetName();
                }
        }
    }
}

TYPED_TEST(AmpPanelsTest, TheRackMakesTheRegisteredPanelsAndNamePlatesForTheOtherKinds)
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
        // A kind that has no panel of its own yet, as more kinds get theirs.
        const std::vector<std::string> withPanels = CvxPanelKinds();
        std::string plain;
        for (const char* kind : {"wah", "chorus", "utl_tuner", "ped_screamer", "compressor2", "fx_noisegate"})
            if (plain.empty() && std::find(withPanels.begin(), withPanels.end(), kind) == withPanels.end())
                plain = kind;
        if (plain.empty())
            GTEST_SKIP() << "every candidate kind has a panel of its own";
        for (const char* kind : {"amp_tolvikRostan", plain.c_str(), "amp_tolvikHexan"})
            engine.insertModuleLast(engine.findModuleCore(kind));
        auto* rack = dynamic_cast<ZtmGUI*>(engine.createGUI(qvxWindowHandleOf(holder)));
        ASSERT_NE(rack, nullptr);
        ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return rack->modulePanels().size() == 3; }, 20000));
        EXPECT_NE(dynamic_cast<qvxPanelFrame*>(rack->modulePanels()[0]), nullptr);
        EXPECT_EQ(dynamic_cast<qvxPanelFrame*>(rack->modulePanels()[1]), nullptr) << plain << " has no panel yet";
        EXPECT_NE(dynamic_cast<qvxPanelFrame*>(rack->modulePanels()[2]), nullptr);
        EXPECT_EQ(rack->modulePanels()[0]->GetSize().GetHeight(), 128);
        EXPECT_EQ(rack->modulePanels()[2]->GetSize().GetHeight(), 192);
        // Panels go with their window, before their engine.
        delete frame;
    }
    qvxSetMainPanelMaker(nullptr);
    while (wxXmlResource::Get()->Unload(wxString::FromUTF8(this->skinPath("CorvaneTrion.xrc")))) {
    }
}
