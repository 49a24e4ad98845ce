// The rack slot: module parameter files checked byte by byte, parameter
// forwarding with and without a module, the set-up of a face with its header
// buttons, the empty-unit fallbacks, enable and mono/stereo commands and the
// MIDI learn and clear positions.
#include "gui/modulepanel/qvxModulePanel.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "gui/modulepanel/qvxModuleParamsFile.h"
#include "gui/modulepanel/wxPanelXmlHandler2.h"

#include "base/core/qvxFile.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxFilmStripKnob.h"
#include "widgets/controls/qvxPerspectiveButton.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/support/qvxTestModules.h"
#include "tests/support/qvxWaitUntil.h"

#include <wx/frame.h>
#include <wx/xrc/xmlres.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <new>
#include <thread>
#include <sys/stat.h>

using namespace qvxEngineTest;
using namespace qvxTestModules;

namespace {

// The initializer runs during static initialisation, so the environment is registered before the
// tests start. Googletest takes ownership of the object, so nothing here deletes it.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// An engine that records what the panel asks of its MIDI map.
class MapEngine : public TestEngine<float, 0> {
public:
    // Stores the arguments and leaves the base map alone, so a test can compare exactly what the
    // panel sent.
    void addMidiMapEntry(int32_t module, int32_t parameter, int32_t kind, int32_t data1) override
    {
        cleared.push_back({module, parameter, kind, data1});
    }
    // Returning true tells the panel that the map opened, while no window appears that a test run
    // would have to close.
    bool openMidiMap(qvxWindowHandle, int32_t module, int32_t parameter) override
    {
        learned.push_back({module, parameter});
        return true;
    }
    // One key is answered from the flag, and other keys fall through to the caller's default. A
    // test sets the flag before it sets up the panel that should see it.
    bool getOptionBool(const std::string& key, bool defaultValue) override
    {
        return key == "debugbuttons" ? debugButtons : defaultValue;
    }
    // Takes the place of the message to the host. An entry here means that a set call was asked to
    // notify.
    bool sendAutomationFloat(int32_t id, float value) override
    {
        notified.push_back({id, value});
        return true;
    }
    std::vector<std::array<int32_t, 4>> cleared;
    std::vector<std::pair<int32_t, int32_t>> learned;
    std::vector<std::pair<int32_t, float>> notified;
    bool debugButtons = false;
};

// A module face from a skin image of the test's own, optionally with a
// placeholder for the header-button group.
class FacePanel : public qvxModulePanel {
public:
    // wxDefaultPosition doubles as "no placeholder", so a face that wants one must give a
    // different point.
    FacePanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, wxString background,
              wxPoint placeholder = wxDefaultPosition)
        : qvxModulePanel(parent, module, engine, wxPoint(0, 128)), m_background(background), m_placeholder(placeholder)
    {
    }
    wxString getBackgroundName() override { return m_background; }
    // The window has to exist before it can be the parent of children, so Create comes first. As
    // "other" is assigned nowhere else, a null "other" tells a test that this method did not run.
    bool OnCreatePanelAndControls() override
    {
        Create(m_pParent, wxID_ANY, wxPoint(0, 128));
        other = new wxWindow(this, wxID_ANY, wxPoint(10, 10), wxSize(20, 20));
        if (m_placeholder != wxDefaultPosition)
            new wxWindow(this, XRCID("IDS_BUTTON_GROUP_PLACEHOLDER"), m_placeholder, wxSize(4, 4));
        return true;
    }
    // Counts the refreshes, which lets tests tell a repeated or postponed refresh from none.
    void OnReflectPresetOnGUI() override { ++reflects; }
    wxWindow* other = nullptr;
    int reflects = 0;

private:
    wxString m_background;
    wxPoint m_placeholder;
};

class ModulePanelTest : public ::testing::Test {
protected:
    // The order matters: the folders must exist before the face image is saved, the module cores
    // must be registered before "test_all" is looked up, and the module is appended to the engine
    // before it is prepared.
    void SetUp() override
    {
        data = dataFolder();
        MessageLog::record();
        // The result is not checked: a folder left by an earlier test makes mkdir fail, and that
        // folder serves as well.
        mkdir((data + "/skins").c_str(), 0777);
        mkdir((data + "/moduleparams").c_str(), 0777);
        engine = std::make_unique<MapEngine>();
        registerTestModules(engine->getModuleCores());
        // The index found is used directly, so this relies on the registration just above.
        const MODULE_CORE_INFO& info = engine->getModuleCores()[size_t(engine->findModuleCore("test_all"))];
        module = info.allocFloat(engine.get());
        module->resetProcessChannels();
        engine->append(module);
        module->prepare();
        frame = new wxFrame(nullptr, wxID_ANY, "rack", wxDefaultPosition, wxSize(800, 400));
        // The size of this image is what the face test later expects as the size of the panel, 750
        // by 120.
        qvxBitmap face(750, 120);
        face.toImage().SaveFile(wxString::FromUTF8(data + "/skins/test_face.png"), wxBITMAP_TYPE_PNG);
    }
    // Destroy only schedules a top-level window for deletion, and the idle pass carries it out,
    // children included. The panels are therefore gone before the engine they point to, which
    // lives until the fixture is destroyed. The film strip image goes too, since its presence
    // turns the enable button into a qvxPerspectiveButton, which the face test expects not to
    // find.
    void TearDown() override
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
        ::unlink((data + "/skins/filmstrip_100.png").c_str());
    }
    // A file that cannot be opened gives an empty vector, so a missing file shows up as a size
    // mismatch and not as an error of its own.
    std::vector<uint8_t> bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the caller goes on to load it.
    void write(const std::string& path, const std::vector<uint8_t>& b)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    // The array from getPresetBlob belongs to the caller, hence the unique_ptr. The tests use the
    // copy as a fingerprint of the module: it covers the enabled and channel switches as well as
    // the parameters, so equal blobs mean that none of these changed.
    std::vector<uint8_t> blob()
    {
        std::unique_ptr<uint8_t[]> b(module->getPresetBlob(QVX_BLOB_SHORT));
        return std::vector<uint8_t>(b.get(), b.get() + module->getPresetBlobSize(QVX_BLOB_SHORT));
    }

    std::string data;
    std::unique_ptr<MapEngine> engine;
    Xi_miscCoreAccess* module = nullptr;
    wxFrame* frame = nullptr;
};

}  // namespace

TEST_F(ModulePanelTest, ParameterFileIsTheBlobAndOnlyItsExactLengthLoads)
{
    // With 24 bytes of state, the 32 bytes expected of the file leave 8, the room of the two
    // 32-bit header fields read below.
    ASSERT_EQ(module->getStateSize(), 24);
    // The extension is wrong on purpose: the file must turn up under the module's name, as
    // saved.test_all.
    const std::string path = data + "/moduleparams/saved.wrongext";
    ASSERT_TRUE(qvxSaveModuleParams(module, path));
    const std::string saved = data + "/moduleparams/saved.test_all";
    std::vector<uint8_t> file = bytes(saved);
    ASSERT_EQ(file.size(), 32u);
    EXPECT_EQ(qvxGetLEInt32(file.data() + QVX_BLOB_ENABLED_OFFSET), 2006);
    EXPECT_EQ(qvxGetLEInt32(file.data() + QVX_BLOB_CHANNELS_OFFSET), 0);   // stereo
    EXPECT_EQ(file, blob());

    // Another state, then the file back: byte for byte what was saved.
    module->setParameterFloat(PARAM_GAIN, 0.25f);
    module->setProcessChannels(1);
    module->setEnabled(false);
    // Guards the test itself: if the three changes left the blob the same, a load that did nothing
    // would pass the comparison below.
    ASSERT_NE(blob(), file);
    ASSERT_TRUE(qvxLoadModuleParams(engine.get(), module, saved));
    EXPECT_EQ(blob(), file);

    // One byte short or long: refused with the message, module unchanged.
    for (size_t length : {31u, 33u}) {
        // The log is emptied in each round because exactly one message per refused file is
        // expected.
        MessageLog::texts().clear();
        module->setParameterFloat(PARAM_GAIN, 0.5f);
        // Taken after the gain change, so the refused load has to leave that new value standing
        // and not merely some earlier state.
        const std::vector<uint8_t> before = blob();
        std::vector<uint8_t> bad = file;
        // A resize to 31 drops the last byte, and one to 33 adds a zero, so the remaining content
        // is still that of a good file and the length alone is wrong.
        bad.resize(length, 0);
        write(data + "/moduleparams/bad.test_all", bad);
        EXPECT_FALSE(qvxLoadModuleParams(engine.get(), module, data + "/moduleparams/bad.test_all")) << length;
        EXPECT_EQ(blob(), before) << length;
        ASSERT_EQ(MessageLog::texts().size(), 1u) << length;
        EXPECT_NE(MessageLog::texts()[0].find("Parameter file format may have changed."), std::string::npos);
    }
    // A file of the right length whose record the module refuses: the
    // message says so and nothing changes, not even the header's switches.
    auto* refusing = dynamic_cast<testModuleBase<float, 0>*>(module);
    ASSERT_NE(refusing, nullptr);
    refusing->refuseRecords = true;
    // Disabled and mono are the opposite of what the file holds. A loader that applied the header
    // before the record was refused would thus show up as a changed blob.
    module->setEnabled(false);
    module->setProcessChannels(1);
    MessageLog::texts().clear();
    const std::vector<uint8_t> before = blob();
    ASSERT_NE(before, file);
    EXPECT_FALSE(qvxLoadModuleParams(engine.get(), module, saved));
    EXPECT_EQ(blob(), before);
    // The refusal must also leave the module ready to process, which the blob would not reveal.
    EXPECT_TRUE(module->isPrepared());
    ASSERT_EQ(MessageLog::texts().size(), 1u);
    EXPECT_NE(MessageLog::texts()[0].find("refused"), std::string::npos);
    EXPECT_NE(MessageLog::texts()[0].find(saved), std::string::npos);
    refusing->refuseRecords = false;

    // A missing file changes nothing and says nothing.
    MessageLog::texts().clear();
    EXPECT_FALSE(qvxLoadModuleParams(engine.get(), module, data + "/moduleparams/none.test_all"));
    EXPECT_TRUE(MessageLog::texts().empty());
}

TEST_F(ModulePanelTest, SavingThatCannotWriteSaysSoAndKeepsWhatWasThere)
{
    // A folder standing where the file should go cannot be replaced.
    const std::string blocked = data + "/moduleparams/blocked.test_all";
    mkdir(blocked.c_str(), 0777);
    // The file inside makes the folder non-empty, so it can be neither replaced by a rename nor
    // removed as an empty folder. The path already ends in the module's name, so the message
    // quotes it unchanged.
    write(blocked + "/inside", {1, 2, 3});
    EXPECT_FALSE(qvxSaveModuleParams(module, blocked));
    EXPECT_EQ(bytes(blocked + "/inside"), (std::vector<uint8_t>{1, 2, 3}));
    // Missing parent folders are not created: this save fails too and adds the second message.
    EXPECT_FALSE(qvxSaveModuleParams(module, data + "/no/such/folder/x"));
    ASSERT_EQ(MessageLog::texts().size(), 2u);
    EXPECT_EQ(MessageLog::texts()[0], "Could not write file:\n" + blocked);
}

TEST_F(ModulePanelTest, ExtensionIsAlwaysTheModuleName)
{
    // Only the last dot of the file name itself starts an extension: the dot in the folder "a.d"
    // does not count, and the leading one of ".hidden" belongs to the name. A path that already
    // ends in the module's name does not get it twice.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b.txt", "/a/b.fx_volume"},
        {"/a/b", "/a/b.fx_volume"},
        {"/a.d/b", "/a.d/b.fx_volume"},
        {"/a/.hidden", "/a/.hidden.fx_volume"},
        {"/a/b.c.fx_volume", "/a/b.c.fx_volume"},
    };
    for (const auto& [chosen, expected] : cases)
        EXPECT_EQ(qvxModuleParamsPath(chosen, "fx_volume"), expected) << chosen;
}

TEST_F(ModulePanelTest, SetCallsRecordTheIdForwardAndNotifyOnlyWhenAsked)
{
    // This panel is never set up, so forwarding must work without a face or controls. Being a
    // local object, it is destroyed before TearDown destroys its parent frame.
    qvxModulePanel withModule(frame, module, engine.get(), wxPoint(0, 0));
    withModule.setParameterFloat(PARAM_GAIN, 0.5f, false);
    EXPECT_EQ(withModule.m_lastParameter, PARAM_GAIN);
    float gain = 0;
    EXPECT_TRUE(withModule.getParameterFloat(PARAM_GAIN, gain));
    EXPECT_FLOAT_EQ(gain, 0.5f);
    EXPECT_TRUE(engine->notified.empty());
    withModule.setParameterFloat(PARAM_GAIN, 0.75f, true);
    ASSERT_EQ(engine->notified.size(), 1u);
    EXPECT_EQ(engine->notified[0], std::make_pair(PARAM_GAIN, 0.75f));

    // An id nobody knows is still recorded; the get leaves the value alone.
    withModule.setParameterInt(9999, 3, false);
    // The id is recorded whether or not the module accepts the value.
    EXPECT_EQ(withModule.m_lastParameter, 9999);
    int32_t untouched = 42;
    EXPECT_FALSE(withModule.getParameterInt(9999, untouched));
    EXPECT_EQ(untouched, 42);

    // Without a module the engine's own parameters are reached; data goes nowhere.
    qvxModulePanel header(frame, nullptr, engine.get(), wxPoint(0, 0));
    header.setParameterFloat(QVX_PARAM_INPUT_LEVEL, -6.0f, false);
    float level = 0;
    // Read from the engine directly, so the check does not depend on the panel's own getter.
    EXPECT_TRUE(engine->getParameterFloat(QVX_PARAM_INPUT_LEVEL, &level));
    EXPECT_FLOAT_EQ(level, -6.0f);
    header.setParameterData(7, "text");
    EXPECT_EQ(header.m_lastParameter, 7);
    std::string text = "kept";
    EXPECT_FALSE(header.getParameterData(7, text));
    EXPECT_EQ(text, "kept");
}

TEST_F(ModulePanelTest, FaceGetsItsSizeTheHeaderGroupAndIsSetUpOnce)
{
    // The panel becomes a child of the frame and is deleted with it, so the test does not delete
    // it.
    auto* panel = new FacePanel(frame, module, engine.get(), "test_face.png");
    EXPECT_TRUE(panel->setUpPanel());
    EXPECT_EQ(panel->GetRect(), wxRect(0, 128, 750, 120));
    // The base asks for 0x3f (no normalize) and the test engine offers no
    // tweak dialog: four buttons of the group of two columns and three rows
    // 18 px apart from (674, 5).
    EXPECT_EQ(panel->m_pTweakButton, nullptr);
    EXPECT_EQ(panel->m_pNormalizeButton, nullptr);
    // The last button, for example, sits one column and two rows from the origin: 674 + 18 = 692
    // and 5 + 2 * 18 = 41. Two of the six cells stay empty.
    const std::pair<qvxPushButton*, wxPoint> placed[] = {
        {panel->m_pEnableButton, {674, 5}},      {panel->m_pMonoStereoButton, {674, 41}},
        {panel->m_pLoadPresetButton, {692, 23}},
        {panel->m_pSavePresetButton, {692, 41}},
    };
    for (const auto& [button, at] : placed) {
        ASSERT_NE(button, nullptr) << at.x << "," << at.y;
        EXPECT_EQ(button->GetPosition(), at) << button->GetName();
        // A null cast means a plain button, as there is no film strip image among the skins in
        // this test.
        EXPECT_EQ(dynamic_cast<qvxPerspectiveButton*>(button), nullptr);
    }
    EXPECT_TRUE(panel->m_pEnableButton->isPressed());
    EXPECT_TRUE(panel->m_pMonoStereoButton->isPressed());   // stereo
    EXPECT_TRUE(panel->m_pEnableButton->midiAware);
    EXPECT_FALSE(panel->m_pLoadPresetButton->m_sticky);
    const int reflects = panel->reflects;
    // The second call succeeds without doing the work again: no further refresh and no second set
    // of buttons. The five children are the four buttons and "other".
    EXPECT_TRUE(panel->setUpPanel());
    EXPECT_EQ(panel->reflects, reflects);
    EXPECT_EQ(panel->GetChildren().size(), 5u);
}

TEST_F(ModulePanelTest, PlaceholderMovesTheGroupAndFilmStripSkinGivesPerspectiveButtons)
{
    // The image must be there before setUpPanel, which picks the kind of button. The 100 in its
    // name comes back as the shape id below.
    qvxBitmap strip(40, 40);
    strip.toImage().SaveFile(wxString::FromUTF8(data + "/skins/filmstrip_100.png"), wxBITMAP_TYPE_PNG);
    auto* panel = new FacePanel(frame, module, engine.get(), "test_face.png", wxPoint(300, 60));
    panel->setUpPanel();
    // The placeholder only marks a position, and set-up removes it.
    EXPECT_EQ(panel->FindWindow(XRCID("IDS_BUTTON_GROUP_PLACEHOLDER")), nullptr);
    ASSERT_NE(panel->m_pSavePresetButton, nullptr);
    // The same offsets now count from the placeholder: 300 + 18 = 318 and 60 + 36 = 96.
    EXPECT_EQ(panel->m_pSavePresetButton->GetPosition(), wxPoint(318, 96));
    auto* perspective = dynamic_cast<qvxPerspectiveButton*>(panel->m_pEnableButton);
    ASSERT_NE(perspective, nullptr);
    EXPECT_EQ(perspective->m_shapeID, 100);
}

TEST_F(ModulePanelTest, MissingImagesAndSkinGiveAnEmptyUnitWithMessages)
{
    auto* empty = new qvxModulePanel(frame, nullptr, engine.get(), wxPoint(0, 64));
    EXPECT_FALSE(empty->setUpPanel());
    EXPECT_EQ(empty->GetSize(), wxSize(750, 64));
    ASSERT_EQ(MessageLog::texts().size(), 1u);
    EXPECT_EQ(MessageLog::texts()[0], "Could not load empty panel. Please check the installation.");
    // The return value reports a failure on the first call alone, so a caller that needs it must
    // keep it.
    EXPECT_TRUE(empty->setUpPanel());   // once, even after a failure

    // A module whose image is missing, or there but damaged: the box says
    // which of the two, and the slot keeps a plate of the module's size
    // with its header buttons (and none of the controls drawn on the image).
    qvxTest::writeFile(data + "/skins/damaged_face.jpg", std::string("\xff\xd8\xff\xe0 not the rest of a JPEG", 27));
    struct Case {
        const char* image;
        std::string lead;     // how the box begins
        const char* advice;   // what it says to do
    };
    // The first image does not exist. The second begins with the bytes of a JPEG and goes on as
    // plain text, so it can be opened but not decoded.
    const Case cases[] = {
        {"nothing_here.jpg", "Could not load file:\n\"" + data + "/skins/nothing_here.jpg\"", "whole data folder"},
        {"damaged_face.jpg", "Could not read the damaged skin image:\n\"" + data + "/skins/damaged_face.jpg\"",
         "it is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        MessageLog::texts().clear();
        auto* broken = new FacePanel(frame, module, engine.get(), c.image);
        EXPECT_FALSE(broken->setUpPanel());
        EXPECT_EQ(broken->GetSize(), wxSize(750, 64));
        // More than one message is allowed here, but the one about the image must come first.
        ASSERT_GE(MessageLog::texts().size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the message begins with the lead.
        EXPECT_EQ(MessageLog::texts()[0].rfind(c.lead, 0), 0u) << MessageLog::texts()[0];
        EXPECT_NE(MessageLog::texts()[0].find(c.advice), std::string::npos) << MessageLog::texts()[0];
        ASSERT_NE(broken->m_pBackground, nullptr);
        EXPECT_EQ(broken->m_pBackground->getWidth(), 750);
        EXPECT_EQ(broken->m_pBackground->getHeight(), 64);
        // Shows that OnCreatePanelAndControls was not run for the plate.
        EXPECT_EQ(broken->other, nullptr);
        ASSERT_NE(broken->m_pEnableButton, nullptr);
        EXPECT_EQ(broken->m_pEnableButton->GetPosition(), wxPoint(674, 5));
        EXPECT_TRUE(broken->m_pEnableButton->isPressed());
        // The plate carries the name: light pixels on its dark ground, left of the buttons.
        const wxImage plate = broken->m_pBackground->toImage();
        // Counts the pixels whose red is above 150 among the 600 * 64 = 38400 left of the buttons.
        // A dark plate without text would give 0.
        int light = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 600; ++x)
                light += plate.GetRed(x, y) > 150 ? 1 : 0;
        EXPECT_GT(light, 50);
        // A child window is deleted at once, so the next case starts without this panel.
        broken->Destroy();
    }
}

TEST_F(ModulePanelTest, EnableAndChannelCommandsFollowTheModuleAndSparesTheEnableButton)
{
    auto* panel = new FacePanel(frame, module, engine.get(), "test_face.png");
    panel->setUpPanel();
    ASSERT_TRUE(panel->other->IsEnabled());

    // An event made by hand does not move the button as a real click would, so its released state
    // is set first.
    panel->m_pEnableButton->setPressed(false, false);
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDS_ENABLE_MODULE"));
    // ProcessEvent runs the handler before it returns, so the results can be checked straight
    // away.
    panel->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(module->isActive());
    EXPECT_EQ(panel->m_lastParameter, QVX_PARAM_MODULE_ENABLE);
    EXPECT_FALSE(panel->other->IsEnabled());
    EXPECT_FALSE(panel->m_pLoadPresetButton->IsEnabled());
    // Were this button disabled with the others, the slot could not be switched on again.
    EXPECT_TRUE(panel->m_pEnableButton->IsEnabled());

    wxCommandEvent channels(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDS_BUTTON_MONO_STEREO"));
    // The same event is sent twice: the channels go from 2 to 1 and back to 2, and the button
    // follows each time.
    panel->GetEventHandler()->ProcessEvent(channels);
    EXPECT_EQ(module->getProcessChannels(), 1);
    EXPECT_FALSE(panel->m_pMonoStereoButton->isPressed());
    panel->GetEventHandler()->ProcessEvent(channels);
    EXPECT_EQ(module->getProcessChannels(), 2);
    EXPECT_TRUE(panel->m_pMonoStereoButton->isPressed());

    // Another thread's refresh arrives through the event loop.
    module->setProcessChannels(1);
    module->setEnabled(true);
    const int reflects = panel->reflects;
    // After the join the call has surely returned, so the unchanged count proves that the refresh
    // was queued and not run on that thread, where touching windows is not allowed. Pumping the
    // event loop then delivers exactly one.
    std::thread([panel] { panel->reflectPresetOnGUI(false); }).join();
    EXPECT_EQ(panel->reflects, reflects);
    qvxGuiTest::pump(50);
    EXPECT_EQ(panel->reflects, reflects + 1);
    // The module was changed directly, not through the panel, so the buttons can have these states
    // only from the refresh.
    EXPECT_FALSE(panel->m_pMonoStereoButton->isPressed());
    EXPECT_TRUE(panel->m_pEnableButton->isPressed());
}

// Once the rack has told a slot that its module left the chain, no command
// of the slot reaches the module (another thread may have deleted it).
TEST_F(ModulePanelTest, ASlotWhoseModuleLeftReachesItNoMore)
{
    auto* panel = new FacePanel(frame, module, engine.get(), "test_face.png");
    panel->setUpPanel();
    // 0.5 differs both from the stock gain and from the 0.9 set below, so a reset or a set call
    // that got through would be noticed.
    module->setParameterFloat(PARAM_GAIN, 0.5f);
    // The module itself stays alive in this test, which is what allows the checks at the end to
    // show that nothing reached it.
    panel->moduleGone();

    panel->m_pEnableButton->setPressed(false, false);
    wxCommandEvent enable(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDS_ENABLE_MODULE"));
    panel->GetEventHandler()->ProcessEvent(enable);
    wxCommandEvent channels(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDS_BUTTON_MONO_STEREO"));
    panel->GetEventHandler()->ProcessEvent(channels);
    wxCommandEvent reset(wxEVT_COMMAND_MENU_SELECTED, XRCID("IDS_RESET_PRESET"));
    panel->OnResetPreset(reset);
    panel->setParameterFloat(PARAM_GAIN, 0.9f, false);
    float gain = -1.0f;
    // With no module to ask, the getter reports failure, and the calls after it answer false in
    // the same way.
    EXPECT_FALSE(panel->getParameterFloat(PARAM_GAIN, gain));
    EXPECT_FALSE(panel->moduleIsActive());
    EXPECT_FALSE(panel->onDragHandle(2));

    EXPECT_TRUE(module->isActive());
    EXPECT_EQ(module->getProcessChannels(), 2);
    ASSERT_TRUE(module->getParameterFloat(PARAM_GAIN, &gain));
    EXPECT_FLOAT_EQ(gain, 0.5f);
}

namespace {

// A module whose stock settings take until the blocks have gone on past
// them: a reset that held the lock without skipping would never end.
class SlowReset : public testModule<float, 0> {
public:
    using testModule<float, 0>::testModule;
    // Announces itself, then waits on the resetting thread for the block thread to set letGo. If
    // the wait gives up, gotThere stays false and the test fails on that instead of hanging. The
    // real reset follows in either case.
    int32_t resetPreset() override
    {
        resetting.store(true);
        gotThere.store(qvxTest::waitUntil([this] { return letGo.load(); }));
        return testModule<float, 0>::resetPreset();
    }
    // Atomic because the resetting thread and the block thread both use them without a lock.
    std::atomic<bool> resetting{false}, letGo{false}, gotThere{false};
};

}  // namespace

TEST_F(ModulePanelTest, BlocksGoOnWhileTheSlotResetsItsModule)
{
    auto* slow = new SlowReset(engine.get());
    engine->append(slow);
    slow->prepare();
    // Away from the stock value of 1, so the final check proves that the reset took place.
    slow->setParameterFloat(PARAM_GAIN, 0.25f);
    auto* panel = new FacePanel(frame, slow, engine.get(), "test_face.png");
    panel->setUpPanel();

    std::atomic<bool> stop{false};
    // Plays the part of the audio thread: it processes blocks without pause, using the same
    // buffers for input and output.
    std::thread blocks([&] {
        std::vector<float> l(64, 0.1f), r(64, 0.1f);
        int after = 0;
        while (!stop.load()) {
            float* io[2] = {l.data(), r.data()};
            engine->processHostBlock(io, io, 64);
            // Blocks are counted only once the reset has begun, because && skips the increment
            // before that. The twentieth lets the reset finish. If blocks had to wait for the
            // reset, the count would never get there.
            if (slow->resetting.load() && ++after == 20)
                slow->letGo.store(true);
            std::this_thread::yield();
        }
    });
    wxCommandEvent reset(wxEVT_COMMAND_MENU_SELECTED, XRCID("IDS_RESET_PRESET"));
    // Runs the whole reset on this thread and returns when it is over, while the blocks continue
    // on the other.
    panel->OnResetPreset(reset);
    stop.store(true);
    // The thread uses this test's locals by reference, so it must have ended before they go out of
    // scope.
    blocks.join();
    EXPECT_TRUE(slow->gotThere.load()) << "the blocks waited for the reset";
    float gain = -1.0f;
    ASSERT_TRUE(slow->getParameterFloat(PARAM_GAIN, &gain));
    EXPECT_FLOAT_EQ(gain, 1.0f);   // the stock value
    EXPECT_TRUE(slow->isActive());
    // Whatever skipping the reset asked for has been taken back; a count left over would keep
    // blocks from being processed.
    EXPECT_EQ(engine->getSkipCounter(), 0);
}

TEST_F(ModulePanelTest, MidiLearnAndClearUseTheControlsParameterAndTheMapsPosition)
{
    // The controls' MIDI menu follows the engine's permission, off by default.
    auto* hostPanel = new FacePanel(frame, module, engine.get(), "test_face.png");
    hostPanel->setUpPanel();
    EXPECT_FALSE(hostPanel->m_pEnableButton->m_midiMenuAllowed);
    // The permission is read when a panel is set up, so a second panel is made after the change.
    engine->setMidiMappingEnabled(true);
    auto* panel = new FacePanel(frame, module, engine.get(), "test_face.png");
    panel->setUpPanel();
    EXPECT_TRUE(panel->m_pEnableButton->m_midiMenuAllowed);
    wxCommandEvent clear(wxEVT_COMMAND_MENU_SELECTED, XRCID("IDS_QVX_CONTROL_MIDI_CLEAR"));
    // The menu event does not say which control it belongs to, so the control is noted here before
    // the event is sent.
    qvxControl::setMenuControl(panel->m_pEnableButton);
    panel->GetEventHandler()->ProcessEvent(clear);
    ASSERT_EQ(engine->cleared.size(), 1u);
    // Position 0 is the module's place in the chain, as the first one appended. The two -1 stand
    // where a mapping would have its kind and data.
    EXPECT_EQ(engine->cleared[0], (std::array<int32_t, 4>{0, QVX_PARAM_MODULE_ENABLE, -1, -1}));

    // A control that sets nothing cannot be mapped.
    qvxControl::setMenuControl(panel->m_pLoadPresetButton);
    wxCommandEvent learn(wxEVT_COMMAND_MENU_SELECTED, XRCID("IDS_QVX_CONTROL_MIDI_LEARN"));
    panel->GetEventHandler()->ProcessEvent(learn);
    EXPECT_TRUE(engine->learned.empty());
    ASSERT_FALSE(MessageLog::texts().empty());
    EXPECT_EQ(MessageLog::texts().back(), "This control cannot be mapped to a midi event.");

    // A slot without module maps the engine's parameters at position -1.
    auto* header = new qvxModulePanel(frame, nullptr, engine.get(), wxPoint(0, 0));
    header->Create(frame, wxID_ANY);
    auto* knob = new qvxPushButton(header, 4711);
    // This handler is the only link between control 4711 and the input level. Learning can find
    // the parameter only by running the control's command and seeing which id the set call
    // records.
    header->Bind(
        wxEVT_COMMAND_BUTTON_CLICKED,
        [header](wxCommandEvent&) { header->setParameterFloat(QVX_PARAM_INPUT_LEVEL, 0, false); }, 4711);
    // The learn event is reused, so the control it applies to has to be changed first.
    qvxControl::setMenuControl(knob);
    header->GetEventHandler()->ProcessEvent(learn);
    ASSERT_EQ(engine->learned.size(), 1u);
    EXPECT_EQ(engine->learned[0], std::make_pair(-1, QVX_PARAM_INPUT_LEVEL));
}

TEST_F(ModulePanelTest, XrcPanelLandsAtTheSlotsPosition)
{
    // The standard handlers are registered first, and InsertHandler then puts the new one at the
    // front of the list, where it is asked before them. The resource object is global and owns the
    // handler, so both outlast this test.
    wxXmlResource::Get()->InitAllHandlers();
    // Ours replaces the toolkit's panel handler for every "wxPanel" node.
    wxXmlResource::Get()->InsertHandler(new wxPanelXmlHandler2);
    const std::string xrc = data + "/slot.xrc";
    // The temporary stream closes at the end of the statement, so the file is complete when it is
    // loaded.
    std::ofstream(xrc) << "<?xml version=\"1.0\"?><resource>"
                          "<object class=\"wxPanel\" name=\"IDS_SLOT_TEST\"><pos>33,44</pos><size>750,64</size>"
                          "<object class=\"wxPanel\" name=\"IDS_INNER\"><pos>5,6</pos><size>10,10</size></object>"
                          "</object></resource>";
    ASSERT_TRUE(wxXmlResource::Get()->Load(wxString::FromUTF8(xrc)));
    auto* panel = new qvxModulePanel(frame, module, engine.get(), wxPoint(0, 192));
    // Fills the existing panel object instead of making a new one. The file says 33,44, but a rack
    // slot has to keep the position it was constructed with.
    ASSERT_TRUE(wxXmlResource::Get()->LoadPanel(panel, frame, "IDS_SLOT_TEST"));
    EXPECT_EQ(panel->GetPosition(), wxPoint(0, 192));
    wxWindow* inner = panel->FindWindow(XRCID("IDS_INNER"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetPosition(), wxPoint(5, 6));   // plain panels keep their "pos"
}

TEST_F(ModulePanelTest, DebugControlsAppearOnlyWithTheOptionAndWriteTheModulesDebugState)
{
    auto* plain = new FacePanel(frame, module, engine.get(), "test_face.png");
    plain->setUpPanel();
    EXPECT_EQ(plain->m_pDebugToggle, nullptr);
    EXPECT_EQ(plain->m_pDebugKnob, nullptr);

    // Changed between two panels because the option is read during set-up; the first panel was set
    // up without it.
    engine->debugButtons = true;
    auto* panel = new FacePanel(frame, module, engine.get(), "test_face.png");
    panel->setUpPanel();
    ASSERT_NE(panel->m_pDebugToggle, nullptr);
    ASSERT_NE(panel->m_pDebugKnob, nullptr);
    EXPECT_EQ(panel->m_pDebugToggle->GetPosition(), wxPoint(10, 5));
    EXPECT_EQ(panel->m_pDebugKnob->GetPosition(), wxPoint(5, 30));
    EXPECT_FLOAT_EQ(panel->m_pDebugKnob->getValue(), 1.0f);
    // Setting the knob writes through to the module without an event: 250 is cut to 100, and that
    // is the value the module holds.
    panel->m_pDebugKnob->setValue(250.0f);   // clamped to the range
    EXPECT_FLOAT_EQ(*module->getDebugValue(), 100.0f);
    panel->m_pDebugToggle->setPressed(true, false);
    EXPECT_TRUE(*module->getDebugFlag());

    // The toggle's click sets parameter 260 on the module and is learnable.
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, XRCID("IDS_DEBUG_TOGGLE"));
    panel->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(panel->m_lastParameter, qvxModulePanel::kDebugParameter);
}

namespace {

// A module whose next prepares cannot get their memory, as a heap that ran
// out would leave them.
class LackingMemory : public testModule<float, 0> {
public:
    using testModule<float, 0>::testModule;
    // Counts down before it throws, so with lacking at 1 the first prepare fails and the next one
    // succeeds. That leaves room for a second prepare with the old settings. The throw comes
    // before the base call, so a failed attempt prepares nothing.
    void OnPrepare() override
    {
        if (lacking > 0) {
            --lacking;
            throw std::bad_alloc();
        }
        testModule<float, 0>::OnPrepare();
    }
    // The number of coming prepares that will fail; 0 means normal behaviour.
    int lacking = 0;
};

}  // namespace

// New settings from a file or the stock ones whose prepare cannot get its
// memory: refused with one message, the module prepared with its own.
TEST_F(ModulePanelTest, SettingsWhosePrepareLacksMemoryAreRefusedWithTheModuleKept)
{
    auto* lacking = new LackingMemory(engine.get());
    engine->append(lacking);
    lacking->prepare();
    lacking->setParameterFloat(PARAM_GAIN, 0.75f);
    // Built by the same rule that saving applies, so the path loaded later is the one the save has
    // written.
    const std::string saved = qvxModuleParamsPath(data + "/moduleparams/lacking", lacking->getModuleName());
    ASSERT_TRUE(qvxSaveModuleParams(lacking, saved));
    // Three values are kept apart: 0.25 now, 0.75 in the file and 1 as stock. The gain alone then
    // tells which settings the module ended up with.
    lacking->setParameterFloat(PARAM_GAIN, 0.25f);
    auto* panel = new FacePanel(frame, lacking, engine.get(), "test_face.png");
    panel->setUpPanel();

    // Shared by both ways of changing the settings. ASSERT macros need a function returning void,
    // and a failing one leaves only this lambda, not the whole test.
    const auto expectKept = [&](const char* what) {
        float gain = -1.0f;
        ASSERT_TRUE(lacking->getParameterFloat(PARAM_GAIN, &gain)) << what;
        EXPECT_FLOAT_EQ(gain, 0.25f) << what;
        EXPECT_TRUE(lacking->isPrepared()) << what;
        // A count of 0 proves that the failing prepare was really tried, and so that the settings
        // were not refused for some other reason.
        EXPECT_EQ(lacking->lacking, 0) << what;
        EXPECT_EQ(engine->getSkipCounter(), 0) << what;
        ASSERT_EQ(MessageLog::texts().size(), 1u) << what;
        EXPECT_NE(MessageLog::texts()[0].find("could not get the memory it needs"), std::string::npos)
            << MessageLog::texts()[0];
    };
    MessageLog::texts().clear();
    lacking->lacking = 1;
    EXPECT_FALSE(qvxLoadModuleParams(engine.get(), lacking, saved));
    expectKept("file");

    MessageLog::texts().clear();
    // Armed again, because the attempt before has used up the one failure.
    lacking->lacking = 1;
    wxCommandEvent reset(wxEVT_COMMAND_MENU_SELECTED, XRCID("IDS_RESET_PRESET"));
    panel->OnResetPreset(reset);
    expectKept("reset");

    // With its memory the file is taken as before.
    EXPECT_TRUE(qvxLoadModuleParams(engine.get(), lacking, saved));
    float gain = -1.0f;
    ASSERT_TRUE(lacking->getParameterFloat(PARAM_GAIN, &gain));
    EXPECT_FLOAT_EQ(gain, 0.75f);
}
