// The convolver's and the speaker cabinet's panels, made as the rack makes
// them in both engines from the shipped skin: the impulse list read from a
// fixture folder, a pick and a Load through the file dialog, the stress
// knobs' fade restart, the cabinet buttons' pictures and tip, and the pages
// the buttons ask for.
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelTables.h"
#include "gui/modulepanel/qvxGuiHandles.h"

#include "CorvaneTrion/modules/cabinets/convolver.h"
#include "CorvaneTrion/modules/cabinets/speaker_01.h"
#include "CorvaneTrionGui/panels/cabinets/convolver_gui.h"
#include "CorvaneTrionGui/panels/cabinets/speaker_01_gui.h"
#include "widgets/controls/qvxDropDown.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/testing.h>

#include <filesystem>

using namespace qvxPanelBench;
using namespace qvxPanelTables;

#ifndef QVX_IMPULSE_FIXTURE
#error "QVX_IMPULSE_FIXTURE names the fixture impulses folder"
#endif

namespace {

// The knobs both cabinets have, each kind's ids for them.
struct Knobs {
    int32_t bass, treble, typeA, typeB;
};
Knobs knobsOf(const std::string& kind)
{
    if (kind == "convolver")
        return {convolverIds::kBassAdjust, convolverIds::kTrebleAdjust, convolverIds::kStressTypeA,
                convolverIds::kStressTypeB};
    return {speaker_01Ids::kBassAdjust, speaker_01Ids::kTrebleAdjust, speaker_01Ids::kStressTypeA,
            speaker_01Ids::kStressTypeB};
}

template <typename E>
class CabinetPanelsTest : public FamilyBench<E> {
protected:
    // The fixture's impulses as the data folder's.
    void copyImpulses()
    {
        std::filesystem::copy(QVX_IMPULSE_FIXTURE, this->data->dir.file("impulses"),
                              std::filesystem::copy_options::recursive);
    }
    qvxDropDown* list() { return this->template control<qvxDropDown>("IDS_DROPDOWN_FILES"); }
    std::string impulseName()
    {
        std::string name;
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->getParameterText(convolverIds::kImpulse, &name);
        return name;
    }
    auto* native() { return static_cast<qvxcGenericNative<typename E::Sample, E::kQ>*>(this->engine.get()); }
    // The engine's fade restarts from silence (its no-delay flag set) after a
    // stress knob, not after bass or treble; every skip is resumed.
    void stressRestartsTheFade(const char* kind)
    {
        const Knobs ids = knobsOf(kind);
        this->openAlone(kind);
        ASSERT_FALSE(native()->isNoDelay());
        this->dragsKnob("IDS_BASS", ids.bass);
        this->dragsKnob("IDS_TREBLE", ids.treble);
        EXPECT_FALSE(native()->isNoDelay()) << "bass or treble restarted the fade";
        this->dragsKnob("IDS_TYPE_A", ids.typeA);
        EXPECT_TRUE(native()->isNoDelay());
        EXPECT_EQ(native()->getSkipCounter(), 0);
        this->dragsKnob("IDS_TYPE_B", ids.typeB);
        EXPECT_EQ(native()->getSkipCounter(), 0);
    }
};
TYPED_TEST_SUITE(CabinetPanelsTest, Engines);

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

TYPED_TEST(CabinetPanelsTest, EveryCabinetPanelIsMadeFromTheShippedSkinWithAllItsControls)
{
    this->makesEveryPanel({"convolver", "speaker_01"});
}

TYPED_TEST(CabinetPanelsTest, ImpulseListTakesEwavFilesFirstAndEveryCaseOfTheExtension)
{
    const auto items = convolver_gui::listImpulses(QVX_IMPULSE_FIXTURE);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].shown, "Default 4x12");
    EXPECT_EQ(items[0].relative, "Default 4x12.ewav");
    // The sub-folder's files come before the folder's own in the ".wav" walk.
    EXPECT_EQ(items[1].shown, "Sub | x.wav");
    EXPECT_EQ(items[1].relative, "Sub/x.wav");
    std::set<wxString> rest = {items[2].shown, items[3].shown};
    EXPECT_EQ(rest, (std::set<wxString>{"LOUD.WAV", "Room.backup.wav"}));
    for (size_t k : {size_t(2), size_t(3)}) {
        if (items[k].shown == "Room.backup.wav") {
            EXPECT_EQ(items[k].relative, "Room.ewav.backup.wav");
        }
    }
    // No folder, no items, no complaint.
    EXPECT_TRUE(convolver_gui::listImpulses("/nonexistent/impulses").empty());
    // A '%' in the data folder is doubled in the tip, which is a format.
    EXPECT_EQ(convolver_gui::loadTip("/data/100%"),
              "Load external *.wav IR file. (Only the file name will be stored in preset.)\n"
              "Please consider copying the file(s) or directory directly into\n\n/data/100%%/impulses\n\n"
              "instead of using \"Load\".");
}

TYPED_TEST(CabinetPanelsTest, APickSendsTheRelativeNameAndALoadTheFullPath)
{
    this->copyImpulses();
    this->openAlone("convolver");
    qvxDropDown* files = this->list();
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->m_items.size(), 4u);
    EXPECT_EQ(files->m_items[0].m_text, "Default 4x12");

    // A pick: the flag on, then the name under the impulses folder.
    ASSERT_TRUE(files->selectByFile("Sub/x.wav"));
    wxCommandEvent picked(wxEVT_COMMAND_COMBOBOX_SELECTED, files->GetId());
    picked.SetEventObject(files);
    this->panel->GetEventHandler()->ProcessEvent(picked);
    EXPECT_TRUE(this->getBool(convolverIds::kRelative));
    EXPECT_EQ(this->impulseName(), "Sub/x.wav");

    // A reflect of a name differing in case and separator selects the item.
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->setParameterBool(convolverIds::kRelative, true);
        this->module->setParameterText(convolverIds::kImpulse, "sub\\X.WAV");
    }
    this->reflect();
    EXPECT_EQ(files->getSelectionExtra(), "Sub/x.wav");

    // Load: the first opens in the impulses folder, sends the flag off and
    // the full path, shows the path as text; the next opens where it was.
    convolver_gui::lastImpulseFolder.clear();
    const wxString elsewhere = wxString::FromUTF8(this->data->dir.file("elsewhere"));
    std::filesystem::create_directories(std::string(elsewhere.utf8_str()));
    const wxString chosen = elsewhere + "/LOUD.WAV";
    std::filesystem::copy_file(std::string(QVX_IMPULSE_FIXTURE) + "/LOUD.WAV", std::string(chosen.utf8_str()));
    wxString openedIn;
    wxCommandEvent load(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDS_LOAD"));
    wxTEST_DIALOG(this->panel->GetEventHandler()->ProcessEvent(load), LoadAnswer(chosen, openedIn));
    EXPECT_EQ(wxFileName(openedIn).GetFullPath(),
              wxFileName(wxString::FromUTF8(this->data->dir.file("impulses")), "").GetPath());
    EXPECT_FALSE(this->getBool(convolverIds::kRelative));
    EXPECT_EQ(this->impulseName(), std::string(chosen.utf8_str()));
    EXPECT_EQ(files->m_freeText, chosen);
    EXPECT_EQ(files->getSelectionExtra(), "");
    wxTEST_DIALOG(this->panel->GetEventHandler()->ProcessEvent(load), LoadAnswer(chosen, openedIn));
    EXPECT_EQ(openedIn, elsewhere);

    // A path longer than the module's name field is refused, not cut.
    const wxString deep = elsewhere + "/" + wxString('d', 250) + ".wav";
    std::filesystem::copy_file(std::string(QVX_IMPULSE_FIXTURE) + "/LOUD.WAV", std::string(deep.utf8_str()));
    qvxTest::Messages::record();
    wxTEST_DIALOG(this->panel->GetEventHandler()->ProcessEvent(load), LoadAnswer(deep, openedIn));
    EXPECT_EQ(this->impulseName(), std::string(chosen.utf8_str()));
    ASSERT_EQ(qvxTest::Messages::texts().size(), 1u);
    EXPECT_NE(qvxTest::Messages::texts()[0].find("at most 255"), std::string::npos);
}

TYPED_TEST(CabinetPanelsTest, ConvolverStressKnobsRestartTheFadeAndBassDoesNot)
{
    this->stressRestartsTheFade("convolver");
}

TYPED_TEST(CabinetPanelsTest, SpeakerStressKnobsRestartTheFadeAndBassDoesNot)
{
    this->stressRestartsTheFade("speaker_01");
}

TYPED_TEST(CabinetPanelsTest, ConvolverSwitchesSendWithoutTellingTheHost)
{
    this->openAlone("convolver");
    this->clicksButton("IDS_HIRES", convolverIds::kHiRes, false, false);
    this->clicksButton("IDS_FORCE_DOWNSAMPLING", convolverIds::kForceDownsampling, false, false);
    this->setBool(convolverIds::kHiRes, true);
    this->clearNotified();
    this->reflect();
    EXPECT_TRUE(this->template control<qvxPushButton>("IDS_HIRES")->isPressed());
    EXPECT_EQ(this->notified(), 0u);
}

TYPED_TEST(CabinetPanelsTest, CabinetButtonsShowTheSpeakersTheMicrophoneAndTheSize)
{
    this->openAlone("speaker_01");
    using Speaker = speaker_01<typename TypeParam::Sample, TypeParam::kQ>;
    auto* speaker = dynamic_cast<Speaker*>(this->module);
    ASSERT_NE(speaker, nullptr);
    auto set = [&](auto change) {
        {
            std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
            speaker01Preset record = speaker->state();
            change(record);
            speaker->OnSetPreset(reinterpret_cast<const uint8_t*>(&record), int32_t(sizeof record));
        }
        this->reflect();
    };
    auto* speakers = this->template control<qvxPushButton>("IDS_SPEAKERS");
    auto* microphone = this->template control<qvxPushButton>("IDS_MICROPHONE");
    auto* cabinet = this->template control<qvxPushButton>("IDS_CABINET");
    ASSERT_TRUE(speakers && microphone && cabinet);

    set([](speaker01Preset& r) {
        r.cabinet.width = 0.40f;
        r.cabinet.height = 0.55f;
        r.cabinet.depth = 0.22f;
    });
    EXPECT_EQ(cabinet->tipText(),
              "Push to set size of cabinet. Current size:\n\nWidth: 15.6\"\nHeight: 21.5\"\nDepth: 8.6\"");

    for (auto [count, type] : {std::pair{2, 32}, {4, 33}, {1, 31}, {3, 31}}) {
        set([count = count](speaker01Preset& r) { r.cabinet.speakers = count; });
        EXPECT_EQ(speakers->Type, type) << count;
    }
    struct Mic {
        int32_t on, model, type;
    };
    for (const Mic& m : {Mic{0, 7, 40}, Mic{1, 0, 41}, Mic{1, 10, 51}, Mic{1, 19, 60}, Mic{1, 1000000, 40},
                         Mic{1, -3, 40}}) {
        set([&m](speaker01Preset& r) {
            r.microphone.on = m.on;
            r.microphone.model = m.model;
        });
        EXPECT_EQ(microphone->Type, m.type) << m.model;
    }
    EXPECT_EQ(speaker_01_gui::microphoneType(true, 1000000), 40);
    EXPECT_EQ(speaker_01_gui::speakersType(0), 31);
}

TYPED_TEST(CabinetPanelsTest, PageButtonsAskForTheirPagesThenPrepareTheModuleAgain)
{
    this->openAlone("speaker_01");
    pagesAsked().clear();
    qvxSetTweakPageOpener(&recordPage);
    for (const char* id : {"IDS_CABINET", "IDS_SPEAKERS", "IDS_MICROPHONE"})
        this->click(this->template control<qvxPushButton>(id));
    qvxSetTweakPageOpener(nullptr);
    ASSERT_EQ(pagesAsked().size(), 3u);
    EXPECT_EQ(pagesAsked()[0].second, int32_t(QVX_PAGE_CABINET_BOX));
    EXPECT_EQ(pagesAsked()[1].second, int32_t(QVX_PAGE_SPEAKERS));
    EXPECT_EQ(pagesAsked()[2].second, int32_t(QVX_PAGE_MICROPHONE));
    EXPECT_EQ(pagesAsked()[0].first, this->module);
    EXPECT_TRUE(this->module->isActive()) << "prepared again after the page";
    // Without a page the button still leaves the module prepared.
    this->click(this->template control<qvxPushButton>("IDS_SPEAKERS"));
    EXPECT_TRUE(this->module->isActive());
    // The cabinet's knobs are not among the parameters offered to hosts.
    this->followsTheModule("IDS_BASS", speaker_01Ids::kBassAdjust, same, false);
}

TYPED_TEST(CabinetPanelsTest, TwoSpeakersShowTheTwoConePictureInPlaceOnTheScreen)
{
    this->openAlone("speaker_01");
    using Speaker = speaker_01<typename TypeParam::Sample, TypeParam::kQ>;
    auto* speaker = dynamic_cast<Speaker*>(this->module);
    ASSERT_NE(speaker, nullptr);
    wxUIActionSimulator().MouseMove(this->panel->GetScreenPosition() + wxPoint(745, 5));
    const std::string skins = qvxDataFolder() + "/skins/";
    auto* button = this->template control<qvxPushButton>("IDS_SPEAKERS");
    ASSERT_NE(button, nullptr);
    for (int32_t count : {2, 4}) {
        SCOPED_TRACE(count);
        {
            std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
            speaker01Preset record = speaker->state();
            record.cabinet.speakers = count;
            speaker->OnSetPreset(reinterpret_cast<const uint8_t*>(&record), int32_t(sizeof record));
        }
        this->reflect();
        // The released button shows its "off" picture over the face.
        wxImage want = this->face("speaker_01");
        ASSERT_TRUE(want.IsOk());
        this->composeOver(want, skins + (count == 2 ? "pushbutton_off_32.png" : "pushbutton_off_33.png"),
                          button->GetPosition());
        double worst = 1e9;
        qvxGuiPump::pumpUntil(
            [&] {
                worst = this->difference(this->screen(), want, button->GetRect());
                return worst < 2.0;
            },
            20000);
        EXPECT_LT(worst, 2.0);
    }
}

TYPED_TEST(CabinetPanelsTest, ValuesThatAreNoNumbersAndAModuleDeletedWithItsPanelOpen)
{
    this->copyImpulses();
    for (const char* kind : {"convolver", "speaker_01"}) {
        SCOPED_TRACE(kind);
        const Knobs ids = knobsOf(kind);
        this->openAlone(kind);
        // the speaker cabinet's read-only ids too, which the convolver declines
        using namespace speaker_01Ids;
        this->oddValuesLeaveEveryControlFinite({ids.bass, ids.treble, ids.typeA, ids.typeB, kSpeakers, kMicrophone,
                                                kCabinetWidth, kCabinetHeight, kCabinetDepth});
        // A reflect asked from elsewhere and still queued when the module goes.
        this->sink->reflectPresetOnGUI(qvxPanelHandleOf(this->panel), false);
        this->engine->deleteModule(this->module);
        this->panel = nullptr;
        qvxGuiPump::dispatchFor(50);
        EXPECT_EQ(this->engine->getModuleCount(), 0);
    }
    // No impulses folder: an empty list (the module says what it cannot load).
    std::filesystem::remove_all(this->data->dir.file("impulses"));
    this->openAlone("convolver");
    ASSERT_NE(this->list(), nullptr);
    EXPECT_TRUE(this->list()->m_items.empty());
}
