// The options dialog on a real product engine: the defaults without an
// options file, what each control stores, the module height taken from the
// slider as a whole number, automation the host does not allow, the
// one-time log message, a data folder that cannot be written (old file kept,
// the user told), the close box writing nothing, and every option read back
// by a new engine. The chain header's options button opens it. The rack's
// dialogs made by class name.
#include "CorvaneTrionGui/main/cvxoptions.h"
#include "CorvaneTrionGui/main/qvxRunsStandalone.h"

#include "CorvaneTrion/engine/CreateDestroy.h"
#include "CorvaneTrionGui/main/chainHeaderPanel.h"
#include "engine/core/qvxAutomation.h"
#include "gui/fileselector/qvxFileSelector.h"
#include "gui/rack/autoParamMidiMap.h"
#include "widgets/controls/qvxSlider.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/gui/rack/screenShot.h"

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>
#include <wx/xrc/xmlres.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Registered while statics are initialised, so the GUI session is in place before the tests run.
// googletest owns the object; the pointer is kept only so that the call can stand at namespace
// scope.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

using Engine = cvxTest::ProductEngine<float, 0>;

// A file that cannot be opened gives an empty string, the same answer as an empty file.
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Has to be called before the dialog opens, because ShowModal blocks: the posted look then runs
// inside the modal loop. If no modal D is found it sleeps 5 ms and posts itself again, so 4000
// tries give up after about 20 seconds, without calling fn or reporting it. fn is copied into the
// post; whatever it captures by reference must outlive the modal run.
template <typename D>
void whenModal(std::function<void(D*)> fn, int tries = 4000)
{
    wxTheApp->CallAfter([fn, tries] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<D*>(w); d && d->IsModal()) {
                // fn may close the dialog and so change the window list; the loop must not go on
                // after it.
                fn(d);
                return;
            }
        if (tries > 0) {
            wxMilliSleep(5);
            whenModal<D>(fn, tries - 1);
        }
    });
}

// A control changed by the user: its new state, then its event.
void tick(Cvxoptions* d, wxCheckBox* box, bool on)
{
    // SetValue sends no event in wxWidgets, so without the one built below the dialog's handler
    // would not run.
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetInt(on ? 1 : 0);
    event.SetEventObject(box);
    // Given to the dialog itself, which finds its handler by the box's id; a handler bound to the
    // box alone would be passed by.
    d->ProcessWindowEvent(event);
}

// Selecting one radio button clears the others of its group, and only the selected one sends an
// event.
void choose(Cvxoptions* d, wxRadioButton* radio)
{
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    d->ProcessWindowEvent(event);
}

// Takes the button's own path, which also ends a modal run. Tests without a modal run call
// assimilateOptions() directly.
void done(Cvxoptions* d)
{
    wxCommandEvent event(wxEVT_BUTTON, Cvxoptions::kDoneId);
    d->ProcessWindowEvent(event);
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvxTest::Messages::record();
        data = std::make_unique<cvxTest::DataFolder>();
        engine = std::make_unique<Engine>();
        frame = new wxFrame(nullptr, wxID_ANY, "options");
    }
    void TearDown() override
    {
        // Destroy() only schedules the frame for deletion; the idle pass carries it out. Both come
        // before engine.reset(), so that windows holding the engine's pointer are gone first.
        frame->Destroy();
        wxTheApp->ProcessIdle();
        engine.reset();
        // These settings outlive the fixture. Restoring them here also covers a test that an
        // ASSERT ended early.
        qvxSetAutomationAllowed(true);
        qvxMessageSetPresenter(nullptr);
    }
    // The controls show what is stored when the dialog is made, so setOptions() has to come first.
    // The caller owns the dialog and must let it go before TearDown destroys its parent frame.
    std::unique_ptr<Cvxoptions> dialog()
    {
        auto d = std::make_unique<Cvxoptions>(frame, Cvxoptions::kDialogId, "Options...");
        d->setPlugin(engine.get());
        return d;
    }
    std::string optionsFile() const { return data->dir.file("options.ini"); }
    // Reads through the engine's own option reader and opens the file anew for each call, so it
    // sees the latest save. "<missing>" tells an absent key from an empty value.
    std::string option(const char* key)
    {
        qvxTextFile* file = engine->openOptions(false);
        const std::string value = engine->readOptionString(file, key, "<missing>");
        engine->closeOptions(file);
        return value;
    }

    // Declared before the engine, so the folder is also destroyed after it.
    std::unique_ptr<cvxTest::DataFolder> data;
    std::unique_ptr<Engine> engine;
    wxFrame* frame = nullptr;
};

}  // namespace

TEST_F(OptionsTest, WithoutAFileTheDefaultsShowAndDoneWritesThem)
{
    // Making the engine alone must not create the file, or the values below would not be defaults.
    ASSERT_FALSE(qvxTest::fileExists(optionsFile()));
    auto d = dialog();
    EXPECT_TRUE(d->m_pAutoStretchCheck->IsChecked());
    EXPECT_FALSE(d->m_pModuleHeightSlider->IsEnabled());
    // The disabled slider still stands at 8, but the save below writes 0: with auto stretch on,
    // its value is not used.
    EXPECT_EQ(d->m_pModuleHeightSlider->getValue(), 8.0f);
    EXPECT_TRUE(d->m_pEnableAutomationCheck->IsChecked());
    EXPECT_TRUE(d->m_pLoadDefaultCabCheck->IsChecked());
    EXPECT_TRUE(d->m_pRealTimeRadio->GetValue());
    EXPECT_FALSE(d->m_pMixDownRadio->GetValue());
    EXPECT_FALSE(d->m_pLogOnceCheck->IsChecked());

    // A picture of the dialog as the player sees it, kept as an artefact.
    d->Show();
    qvxGuiTest::pump(300);
    const wxSize size = d->GetClientSize();
    qvxRackTest::screenShot(d.get(), size.x, size.y).toImage().SaveFile("options.seen.png", wxBITMAP_TYPE_PNG);
    d->Hide();

    d->assimilateOptions();
    // Height 0 means auto stretch. The automation option is stored as 1 or 0, the switches below
    // as true or false.
    EXPECT_EQ(option("unit_height"), "0");
    EXPECT_EQ(option("enable automation"), "1");
    EXPECT_EQ(option("auto select cabs"), "true");
    EXPECT_EQ(option("qualitymode"), "false");
    EXPECT_EQ(option("log once"), "false");
    EXPECT_TRUE(qvxTest::Messages::texts().empty());
}

TEST_F(OptionsTest, ModuleHeightComesFromTheSliderAsAWholeNumber)
{
    data->setOptions("unit_height = 12\n");
    auto d = dialog();
    EXPECT_FALSE(d->m_pAutoStretchCheck->IsChecked());
    EXPECT_TRUE(d->m_pModuleHeightSlider->IsEnabled());
    EXPECT_EQ(d->m_pModuleHeightSlider->getValue(), 12.0f);
    // Ticking auto stretch sets the height to 0 but leaves the slider at 12, which is where
    // unticking gets the 12 back.
    tick(d.get(), d->m_pAutoStretchCheck, true);
    EXPECT_EQ(d->m_unitHeight, 0);
    EXPECT_FALSE(d->m_pModuleHeightSlider->IsEnabled());
    tick(d.get(), d->m_pAutoStretchCheck, false);
    EXPECT_EQ(d->m_unitHeight, 12);
    EXPECT_TRUE(d->m_pModuleHeightSlider->IsEnabled());

    // The user drags to 9.7 and presses "Done" in the modal run.
    whenModal<Cvxoptions>([](Cvxoptions* s) {
        s->m_pModuleHeightSlider->setValue(9.7f);
        done(s);
    });
    EXPECT_EQ(d->ShowModal(), 0);
    // The fraction is cut off, not rounded: 9.7 gives 9, not 10.
    EXPECT_EQ(option("unit_height"), "9");
    EXPECT_EQ(engine->loadEngineOptions(), 9);
}

TEST_F(OptionsTest, StoredAutomationReadsOnlyOneAsOnAndSurvivesAHostWithoutAutomation)
{
    // Only 1 counts as on: the 2 shows as unchecked, and saving then writes it back as 0.
    data->setOptions("enable automation = 2\n");
    auto d = dialog();
    EXPECT_FALSE(d->m_pEnableAutomationCheck->IsChecked());
    d->assimilateOptions();
    EXPECT_EQ(option("enable automation"), "0");

    data->setOptions("enable automation = 1\n");
    // Set before the dialog is made, since the box's state and tooltip are checked straight after
    // that.
    qvxSetAutomationAllowed(false);
    auto e = dialog();
    EXPECT_FALSE(e->m_pEnableAutomationCheck->IsEnabled());
    EXPECT_FALSE(e->m_pEnableAutomationCheck->IsChecked());
    ASSERT_NE(e->m_pEnableAutomationCheck->GetToolTip(), nullptr);
    EXPECT_EQ(e->m_pEnableAutomationCheck->GetToolTip()->GetTip(), "Automation is disabled.");
    e->assimilateOptions();
    // The box was unchecked by the host's limit, not by the user, so saving must leave the stored
    // 1 alone.
    EXPECT_EQ(option("enable automation"), "1");
}

TEST_F(OptionsTest, EveryOptionIsReadBackByANewEngine)
{
    data->setOptions("unit_height = 5\n");
    auto d = dialog();
    tick(d.get(), d->m_pAutoStretchCheck, false);
    tick(d.get(), d->m_pEnableAutomationCheck, false);
    tick(d.get(), d->m_pLoadDefaultCabCheck, false);
    choose(d.get(), d->m_pMixDownRadio);
    EXPECT_TRUE(d->m_qualityMode);
    d->m_pModuleHeightSlider->setValue(7.0f);
    d->assimilateOptions();
    // The running engine is not changed by the dialog itself.
    EXPECT_FALSE(engine->isOversampling());

    qvxEngineTest::TestWrapper wrapper;
    // The new engine is made from the options file just saved, and the quality mode in it decides
    // whether the wrapper gets a float or a double engine.
    createOurNativePlug(&wrapper);
    Xi_miscNativeAccess* made = wrapper.getDoubleEngine(0);
    ASSERT_NE(made, nullptr) << "mix-down mode makes the 64-bit engine";
    EXPECT_EQ(wrapper.getFloatEngine(0), nullptr);
    EXPECT_TRUE(made->isOversampling());
    EXPECT_EQ(made->loadEngineOptions(), 7);
    // Here and in the two reads below, the fallback is the opposite of the expected value, so a
    // key missing from the file fails the test.
    EXPECT_FALSE(made->getOptionBool("auto select cabs", true));
    qvxTextFile* file = made->openOptions(false);
    EXPECT_EQ(made->readOptionInt(file, "enable automation", 1), 0);
    EXPECT_FALSE(made->readOptionBool(file, "log once", true));
    made->closeOptions(file);
    destroyOurNativePlug(&wrapper);
}

// The dialog's note on when the changes count names what the player
// restarts: the standalone program, or the host around the plug-in.
TEST_F(OptionsTest, TheRestartNoteNamesWhatIsRestarted)
{
    // Walks the whole window tree and answers the last label that matches, or an empty string. It
    // is a std::function because a lambda cannot call itself by name.
    const auto restartNote = [](wxWindow* window) {
        wxString found;
        std::function<void(wxWindow*)> look = [&](wxWindow* w) {
            if (auto* text = dynamic_cast<wxStaticText*>(w); text && text->GetLabel().Contains("next time"))
                found = text->GetLabel();
            for (wxWindow* child : w->GetChildren())
                look(child);
        };
        look(window);
        return found;
    };
    // The temporary dialog lives to the end of the full expression, long enough for the label to
    // be copied out.
    EXPECT_EQ(restartNote(dialog().get()), "The changes will take place the\nnext time you restart the host.");
    qvxSetRunsStandalone(true);
    const wxString live = restartNote(dialog().get());
    // TearDown does not reset this flag, so it is put back here, before the check.
    qvxSetRunsStandalone(false);
    EXPECT_EQ(live, "The changes will take place the\nnext time you start CorvaneLive.");
}

TEST_F(OptionsTest, LogOnceTellsWhereTheLogWillBe)
{
    auto d = dialog();
    tick(d.get(), d->m_pLogOnceCheck, true);
    d->assimilateOptions();
    EXPECT_EQ(option("log once"), "true");
    // An ASSERT, because the next check indexes the first message.
    ASSERT_EQ(qvxTest::Messages::texts().size(), 1u);
    EXPECT_EQ(qvxTest::Messages::texts()[0],
              "The next time you start Corvane, either by restarting your host, inserting Corvane in a track, or "
              "starting the standalone version, the following log file will be created:\n\n" +
                  data->dir.path() + "/Session.htm\n\nIt stays there until logging starts again; send it to "
                  "whoever asked you for it.");
}

TEST_F(OptionsTest, AFolderThatCannotBeWrittenKeepsTheOldFileAndSaysSo)
{
    data->setOptions("unit_height = 6\nqualitymode = false\n");
    const std::string before = bytesOf(optionsFile());
    auto d = dialog();
    tick(d.get(), d->m_pLogOnceCheck, true);
    choose(d.get(), d->m_pMixDownRadio);
    // Root writes anywhere: the user who presses "Done" here is "nobody",
    // who may read the folder but not write it.
    chmod(data->dir.path().c_str(), 0755);
    chmod(optionsFile().c_str(), 0644);
    // The checks inside are folded into one number, 0 for good and 1 for bad, and judged outside.
    // kCannotDropRights is told apart first, so that a missing user does not look like a failed
    // save.
    const int result = qvxTest::runUnprivileged([&] {
        // Emptied first, so that a size of 1 counts this save alone.
        qvxTest::Messages::texts().clear();
        d->assimilateOptions();
        const auto& texts = qvxTest::Messages::texts();
        return texts.size() == 1 && texts[0].find("Could not properly save the options.ini file!") == 0 &&
                       texts[0].find("administrator") == std::string::npos &&
                       texts[0].find(data->dir.path()) != std::string::npos
                   ? 0
                   : 1;
    });
    ASSERT_NE(result, qvxTest::kCannotDropRights) << "no unprivileged user to run as";
    EXPECT_EQ(result, 0) << "the failed write is reported once, with the folder to check";
    EXPECT_EQ(bytesOf(optionsFile()), before);
}

TEST_F(OptionsTest, TheCloseBoxWritesNothing)
{
    auto d = dialog();
    whenModal<Cvxoptions>([](Cvxoptions* s) {
        // A changed option gives the dialog something it could wrongly save.
        tick(s, s->m_pLoadDefaultCabCheck, false);
        s->Close();
        // Close() may have ended the modal run already, and EndModal is only valid while it lasts.
        if (s->IsModal())
            s->EndModal(wxID_CANCEL);
    });
    d->ShowModal();
    EXPECT_FALSE(qvxTest::fileExists(optionsFile()));
}

TEST_F(OptionsTest, TheChainHeadersButtonOpensItAndTheEngineReloadsAfterwards)
{
    data->setOptions("unit_height = 3\n");
    // A child of the frame, deleted along with it in TearDown.
    auto* header = new chainHeaderPanel(frame, nullptr, engine.get(), wxPoint(0, 0));
    // Its window without the skin: the button's handler needs no more.
    header->Create(frame, wxID_ANY);
    std::string caption;
    whenModal<Cvxoptions>([&](Cvxoptions* s) {
        caption = s->GetTitle().utf8_string();
        EXPECT_EQ(s->GetParent(), header);
        s->m_pModuleHeightSlider->setValue(11.0f);
        done(s);
    });
    wxCommandEvent click(wxEVT_BUTTON, wxXmlResource::GetXRCID("IDS_OPTIONS"));
    // Returns only after the dialog has closed, so whenModal had to be set up before it, and the
    // locals it captures are still alive.
    header->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(caption, "Options...");
    // The file held 3 at the start. The dialog only writes the file, so the 11 shows that the
    // button's handler made the engine load its options again.
    EXPECT_EQ(engine->moduleHeightOption(), 11);
}

// The rack's dialogs are made by class name too; made so, they have no
// window yet, and being given their work then harms nothing.
TEST_F(OptionsTest, TheRacksDialogsAreMadeByClassNameWithoutAWindow)
{
    for (const char* name : {"Cvxoptions", "autoParamMidiMap", "qvxFileSelector"}) {
        // Looks the name up in the wxWidgets class table and gives null for an unknown one.
        // Without a parent window to delete it, the object belongs to this pointer.
        std::unique_ptr<wxObject> made(wxCreateDynamicObject(name));
        ASSERT_NE(made, nullptr) << name;
        auto* dialog = dynamic_cast<wxDialog*>(made.get());
        ASSERT_NE(dialog, nullptr) << name;
        EXPECT_EQ(dialog->GetHandle(), nullptr) << name;
        if (auto* options = dynamic_cast<Cvxoptions*>(dialog)) {
            options->setPlugin(engine.get());
            // Without a window there are no controls either, so setPlugin() has to cope with null
            // control pointers.
            EXPECT_EQ(options->m_pAutoStretchCheck, nullptr);
        } else if (auto* map = dynamic_cast<autoParamMidiMap*>(dialog)) {
            map->populate(engine.get(), -1, -1);
            EXPECT_EQ(map->receiveMidiEvent(176, 7, 1), 0) << "not waiting";
        } else if (auto* selector = dynamic_cast<qvxFileSelector*>(dialog)) {
            selector->showOpen(data->dir.path(), "", {"bank"}, "Importing bank");
            // With no window to show, showOpen() must return at once and leave the path empty.
            EXPECT_EQ(selector->getPath(), "");
        }
    }
    EXPECT_FALSE(qvxTest::fileExists(optionsFile()));
}
