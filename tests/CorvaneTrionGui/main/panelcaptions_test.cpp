// The MIDI map's words for every kind with a panel: what each control sends
// is read from the panel, its words from the face, and both are checked
// against the skin's own files and against what the faces print.
#include "CorvaneTrion/params/ids/amp_07Ids.h"
#include "CorvaneTrion/params/ids/amp_08Ids.h"
#include "CorvaneTrion/params/ids/amp_tolvikJorxIds.h"
#include "CorvaneTrion/params/ids/compressor2Ids.h"
#include "CorvaneTrion/params/ids/convolverIds.h"
#include "CorvaneTrion/params/ids/delayIds.h"
#include "CorvaneTrion/params/ids/eq8Ids.h"
#include "CorvaneTrion/params/ids/fx_tremoloIds.h"
#include "CorvaneTrion/params/ids/ped_screamerIds.h"
#include "CorvaneTrion/params/ids/qvxcGenericAmpIds.h"
#include "CorvaneTrion/params/ids/speaker_01Ids.h"
#include "CorvaneTrion/params/ids/utl_tunerIds.h"
#include "CorvaneTrion/params/ids/wahIds.h"
#include "CorvaneTrionGui/main/cvxPanelCaptions.h"
#include "CorvaneTrionGui/main/cvxPanelLayout.h"
#include "CorvaneTrionGui/registry/CvxPanelRegistry.h"
#include "gui/rack/qvxMapCaptions.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"

#include <gtest/gtest.h>

#include <wx/xml/xml.h>

#include <filesystem>
#include <map>
#include <set>

#ifndef QVX_TEST_INSTALL_DIR
#error "QVX_TEST_INSTALL_DIR names the build's installation folder"
#endif

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// The build's skins: its painted faces and the XRC files it installs.
std::string skins()
{
    return std::string(QVX_TEST_INSTALL_DIR) + "/skins";
}

class PanelCaptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<cvxTest::DataFolder>();
        std::filesystem::create_directory_symlink(skins(), data->dir.file("skins"));
    }
    void TearDown() override { CvxForgetPanelSkins(); }
    std::unique_ptr<cvxTest::DataFolder> data;
};

// The XRC ids of the controls a skin offers MIDI learn on, by panel
// resource, upper-cased ("IDS_PED_SCREAMER_GUI").
std::map<wxString, std::set<wxString>> midiAwareControls()
{
    std::map<wxString, std::set<wxString>> panels;
    for (const auto& entry : std::filesystem::directory_iterator(skins())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("panels_", 0) != 0 || entry.path().extension() != ".xrc")
            continue;
        wxXmlDocument skin;
        EXPECT_TRUE(skin.Load(entry.path().string())) << name;
        if (!skin.IsOk())
            continue;
        for (wxXmlNode* panel = skin.GetRoot()->GetChildren(); panel; panel = panel->GetNext())
            for (wxXmlNode* control = panel->GetChildren(); control; control = control->GetNext())
                for (wxXmlNode* param = control->GetChildren(); param; param = param->GetNext())
                    if (param->GetName() == "midiAware" && param->GetNodeContent() == "1")
                        panels[panel->GetAttribute("name").Upper()].insert(control->GetAttribute("name"));
    }
    return panels;
}

// Controls the skin offers MIDI learn on that send no value of their own,
// or that the panel takes off its face.
const struct {
    const char* kind;
    const char* control;
} kSendNothing[] = {
    // LEARN watches the input for five seconds in the panel and only then
    // sets the output level, through the level knob's id.
    {"utl_levels", "IDS_LEARN"},
    {"utl_stereo_levels", "IDS_LEARN"},
    // The two-tap delay wears the delay's face and takes these two off it,
    // so they are no rows of its map.
    {"delay2", "IDS_TAP2"},
    {"delay2", "IDS_TAP3"},
};

bool sendsNothing(const std::string& kind, const wxString& control)
{
    for (const auto& s : kSendNothing)
        if (kind == s.kind && control == s.control)
            return true;
    return false;
}

TEST_F(PanelCaptionsTest, EveryControlOfEveryPanelHasTheWordsItsFacePrints)
{
    const std::map<wxString, std::set<wxString>> skinned = midiAwareControls();
    size_t checkedAgainstSkin = 0;
    for (const std::string& kind : CvxPanelKinds()) {
        const CvxPanelLayout layout = cvxReadPanelLayout(kind);
        ASSERT_TRUE(layout.built) << kind;
        EXPECT_FALSE(layout.controls.empty()) << kind;
        const std::map<int32_t, wxString> captions = cvxCaptionsOf(layout);
        std::set<wxString> read;
        for (const CvxPanelControl& c : layout.controls) {
            read.insert(c.name);
            EXPECT_TRUE(captions.count(c.parameter)) << kind << " " << c.name << " sends " << c.parameter
                                                     << " with no words";
        }
        // Every control the skin offers MIDI learn on is read with the id it sends.
        wxString resource = "IDS_" + wxString(kind).Upper() + "_GUI";
        if (kind == "delay2")
            resource = "IDS_DELAY_GUI";   // the two-tap delay wears the delay's panel
        const auto found = skinned.find(resource);
        if (found == skinned.end())
            continue;
        ++checkedAgainstSkin;
        for (const wxString& control : found->second)
            EXPECT_NE(read.count(control) != 0, sendsNothing(kind, control)) << kind << " " << control;
    }
    EXPECT_GT(checkedAgainstSkin, 60u);
}

TEST_F(PanelCaptionsTest, KnownRowsReadAsTheFacesPrintThem)
{
    const struct {
        const char* kind;
        int32_t id;
        const char* shown;
    } cases[] = {
        {"ped_screamer", ped_screamerIds::kDrive, "DRIVE"},
        {"ped_screamer", ped_screamerIds::kTone, "TONE"},
        {"ped_screamer", ped_screamerIds::kVolume, "VOLUME"},
        {"ped_screamer", ped_screamerIds::kBass, "BASS"},
        {"ped_screamer", ped_screamerIds::kBassDb, ""},            // the knob's value in other units: its stock name
        {"ped_screamer", ped_screamerIds::kMidDb, ""},
        {"amp_07", amp_07Ids::kGain1, "GAIN"},
        {"amp_07", CvxStockIds::kBass, "BASS"},                    // the row the panel's id stands for ...
        {"amp_07", qvxcGenericAmpIds::kAmpBass, ""},               // ... and not the alias the panel sends
        {"amp_06", qvxcGenericAmpIds::kOutputAdjust, ""},
        {"amp_07", amp_07Ids::kRedVintage, "RED CHANNEL VINTAGE"},  // led by its group
        {"compressor2", compressor2Ids::kThreshold, "THRESHOLD"},
        {"compressor2", compressor2Ids::kRelease, "RELEASE"},
        {"delay", delayIds::kFeedback, "FEEDBACK"},
        {"delay", delayIds::kTap2, "TAP 2"},                       // a caption the skin places, not the face
        {"speaker_01", speaker_01Ids::kStressTypeA, "STRESS A"},
        {"convolver", convolverIds::kTrebleAdjust, "TREBLE"},
        {"eq8", eq8Ids::kBand3.enable, "BAND 3 ON"},
        {"wah", wahIds::kMode, "MODE"},                            // four buttons over one id, under their group
        {"fx_tremolo", fx_tremoloIds::kTubeSwitch, "TUBE / DIGITAL"},   // two, with no group
        {"utl_tuner", utl_tunerIds::kMute, "MUTE"},                // the word on the button itself
        {"amp_08", amp_08Ids::kDeepSwitch, "DEEP"},                // a lever's own label, under the BASS knob's caption
        {"amp_tolvikJorx", amp_tolvikJorxIds::kFat, "FAT"},
        {"amp_08", amp_08Ids::kDrive, "DRIVE"},
        {"ped_screamer", 9999, ""},                                // an id the panel does not send
        {"no_such_kind", ped_screamerIds::kDrive, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cvxPanelCaption(c.kind, c.id), wxString::FromUTF8(c.shown)) << c.kind << " " << c.id;
    // Without words the map shows the stock name.
    cvxInstallPanelCaptions();
    EXPECT_EQ(qvxParameterCaption("ped_screamer", 9999, "Stock name"), "Stock name");
    EXPECT_EQ(qvxParameterCaption("amp_08", amp_08Ids::kDrive, "Power amp drive"), "DRIVE");
    qvxSetCaptionFinder(nullptr);
}

// The rule on a small face: nearest words first, each words for one control.
TEST(PanelCaptionRule, NearestWordsFirstEachForOneControlAndGroupsUnderThem)
{
    CvxPanelLayout layout;
    layout.built = true;
    layout.controls = {
        {"KNOB", 1, wxRect(0, 0, 48, 48), -1, {}},
        {"SWITCH", 2, wxRect(8, 66, 32, 44), -1, {}},   // its nearest words are the knob's
        {"A", 3, wxRect(100, 0, 32, 24), -1, {}},
        {"B", 3, wxRect(150, 0, 32, 24), -1, {}},       // two buttons over id 3
        {"C", 4, wxRect(250, 0, 32, 24), -1, {}},
        {"D", 4, wxRect(300, 0, 32, 24), -1, {}},
        {"E", 5, wxRect(400, 0, 32, 24), -1, {}},
        {"LEVER", 6, wxRect(500, 0, 32, 44), -1, "FAT"},   // its own label, though words stand under it
    };
    layout.texts = {
        {"GAIN", wxRect(-8, 50, 64, 14)},
        {"LEFT", wxRect(96, 27, 40, 14)},  {"RIGHT", wxRect(146, 27, 40, 14)},  {"SIDE", wxRect(100, 43, 80, 14)},
        {"UP", wxRect(246, 27, 40, 14)},   {"DOWN", wxRect(296, 27, 40, 14)},
        {"NORMAL", wxRect(384, 27, 64, 14)}, {"CHANNEL", wxRect(370, 43, 90, 14)},
        {"FAR", wxRect(400, 90, 32, 14)},
        {"THIN", wxRect(496, 46, 40, 14)},
    };
    const std::map<int32_t, wxString> expected = {
        {1, "GAIN"}, {3, "SIDE"}, {4, "UP / DOWN"}, {5, "CHANNEL NORMAL"}, {6, "FAT"}};
    EXPECT_EQ(cvxCaptionsOf(layout), expected);
}

}  // namespace
