// The VST host's windows: LSP's Limiter Stereo editor embedded in the
// editor window (its size known only once open), closed by its close box
// with one effEditClose; and the plug-in manager: search, the marks, Delete!,
// the override question, refresh and its flag.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>

#include "gui/modulepanel/qvxGuiHandles.h"
#include "engine/vsthost/qvxVSThost.h"
#include "gui/vsthost/VSTpluginsgui.h"
#include "gui/vsthost/qvxVSTEditorProxy.h"
#include "gui/vsthost/qvxVSThostGui.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/support/qvxGuiPump.h"
#include "tests/support/qvxTestDataFolder.h"

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// Counts the requests an effect gets, then hands them to its own dispatcher.
struct DispatchSpy {
    static qvxVst2Dispatcher& original()
    {
        static qvxVst2Dispatcher d = nullptr;
        return d;
    }
    static int& closes()
    {
        static int n = 0;
        return n;
    }
    static intptr_t spy(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
    {
        closes() += opcode == effEditClose;
        return original()(e, opcode, index, value, ptr, opt);
    }
    static void install(AEffect* e)
    {
        original() = e->dispatcher;
        closes() = 0;
        e->dispatcher = &spy;
    }
};

// Message boxes answered as the test says.
int32_t& answer()
{
    static int32_t a = QVX_MSG_NO;
    return a;
}
std::vector<std::string>& asked()
{
    static std::vector<std::string> t;
    return t;
}
int32_t present(int32_t, const char* text, const char*, bool, wxWindow*)
{
    asked().push_back(text ? text : "");
    return answer();
}

}  // namespace

TEST(VstEditorWindow, LimiterStereoEditorInTheWindow)
{
    qvxInstallVSThostGui();
    qvxVSThost host;
    ASSERT_TRUE(host.loadPlugin("/usr/lib/vst/lsp-plugins/limiter-stereo.so"));
    AEffect* e = host.effect();
    ASSERT_NE(e->flags & effFlagsHasEditor, 0);
    DispatchSpy::install(e);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rack", wxPoint(0, 0), wxSize(300, 200));
    frame->Show();
    host.openGUI(qvxWindowHandleOf(frame));
    auto* window = dynamic_cast<qvxVSTEditorProxy*>(host.m_pEditor);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->editorWindow(), 0ul);
    EXPECT_EQ(window->GetTitle(), "LSP Limiter Stereo [VST]");
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return window->GetClientSize() == wxSize(690, 541); }, 20000))
        << window->GetClientSize().x << " x " << window->GetClientSize().y;
    EXPECT_EQ(window->clientWindow()->GetSize(), wxSize(690, 541));
    qvxGuiPump::dispatchFor(300);   // idle calls meanwhile

    // The close box: one effEditClose, the host's pointer cleared.
    window->Close();
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return host.m_pEditor == nullptr; }, 20000));
    qvxGuiPump::dispatchFor(100);
    EXPECT_EQ(DispatchSpy::closes(), 1);
    // Opened again, closed by the host. LSP's editor draws from a thread of
    // its own, and an effEditClose that comes while that thread is still in
    // its first drawing crashes it (about one run in two on a loaded
    // machine): the host closes it once it has settled, as a player would.
    host.openGUI(qvxWindowHandleOf(frame));
    ASSERT_NE(host.m_pEditor, nullptr);
    window = dynamic_cast<qvxVSTEditorProxy*>(host.m_pEditor);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return window->GetClientSize() == wxSize(690, 541); }, 20000));
    qvxGuiPump::dispatchFor(300);
    host.unloadPlugin();
    EXPECT_EQ(host.m_pEditor, nullptr);
    EXPECT_EQ(DispatchSpy::closes(), 2);
    qvxGuiPump::dispatchFor(100);
    frame->Destroy();
    qvxGuiPump::dispatchFor(50);
    qvxSetVSThostGuiMaker(nullptr);
}

class PluginManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvxTest::dataFolder();
        std::remove(qvxVstPluginList::listFile().c_str());
        std::remove(qvxVstPluginList::pathsFile().c_str());
        asked().clear();
        answer() = QVX_MSG_NO;
        qvxMessageSetPresenter(&present);
        for (const char* name : {"Amp One.so", "big amp.so", "Chorus.so", "crash.so", "notvst.so", "off.so"})
            std::ofstream(folder.file(name)) << "x";
        std::ofstream(qvxVstPluginList::pathsFile()) << "[Paths]\n0 = " << folder.path() << "\n";
        frame = new wxFrame(nullptr, wxID_ANY, "rack");
        dialog = new VSTpluginsgui(frame, &refresh);
        dialog->m_list.m_query = [this](const std::string& path, int32_t* id, std::string* name) {
            tested.push_back(path);
            const std::string base = qvxVSThost::baseName(path);
            *name = base;
            if (base == "crash") {
                *id = -1;
                return false;
            }
            if (base == "CorvaneVst") {
                *id = qvxVSThost::kOwnPluginId;
                return true;
            }
            if (base == "notvst") {
                *id = -2;
                name->clear();
                return false;
            }
            *id = int32_t(100 + tested.size());
            return base != "off";
        };
    }
    void TearDown() override
    {
        dialog->Destroy();
        frame->Destroy();
        qvxGuiPump::dispatchFor(50);
        qvxMessageSetPresenter(nullptr);
        VSTpluginsgui::setFolderChooser(nullptr);
    }
    std::vector<std::string> labels() const
    {
        std::vector<std::string> l;
        for (unsigned k = 0; k < dialog->m_pPlugins->GetCount(); ++k)
            l.push_back(std::string(dialog->m_pPlugins->GetString(k).utf8_str()));
        return l;
    }
    void select(const std::string& label)
    {
        const int at = dialog->m_pPlugins->FindString(wxString::FromUTF8(label));
        ASSERT_NE(at, wxNOT_FOUND) << label;
        dialog->m_pPlugins->SetSelection(at);
        wxCommandEvent event(wxEVT_LISTBOX, VSTpluginsgui::ID_PLUGINS);
        event.SetInt(at);
        dialog->GetEventHandler()->ProcessEvent(event);
    }
    void press(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        dialog->GetEventHandler()->ProcessEvent(event);
    }
    qvxTest::TempDir folder;
    bool refresh = false;
    std::vector<std::string> tested;
    wxFrame* frame = nullptr;
    VSTpluginsgui* dialog = nullptr;
};

TEST_F(PluginManager, RefreshSearchAndMarks)
{
    dialog->startUp();
    EXPECT_EQ(dialog->m_list.m_paths, std::vector<std::string>{folder.path()});
    EXPECT_TRUE(labels().empty());
    press(VSTpluginsgui::ID_REFRESH);
    EXPECT_EQ(tested.size(), 6u);
    EXPECT_EQ(dialog->m_pStatus->GetLabel(), "(Changes were found!)");
    EXPECT_TRUE(dialog->m_pRefreshNow->IsEnabled());
    // The file that is no plug-in is never listed; the marks precede the names.
    EXPECT_EQ(labels(), (std::vector<std::string>{"Amp One", "Chorus", "big amp", "DISABLED - CRASHED - crash",
                                                  "DISABLED - off"}));
    EXPECT_EQ(dialog->m_pCount->GetLabel(), "Number of items in list: 5");
    // Search in any case, names only.
    dialog->m_pSearch->SetValue("amp");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Amp One", "big amp"}));
    EXPECT_EQ(dialog->m_pCount->GetLabel(), "Number of items in list: 2");
    dialog->m_pSearch->SetValue("NOTVST");
    EXPECT_TRUE(labels().empty());
    press(VSTpluginsgui::ID_CLEAR_SEARCH);
    EXPECT_EQ(labels().size(), 5u);
    // A second refresh finds nothing new and tests nothing.
    press(VSTpluginsgui::ID_REFRESH);
    EXPECT_EQ(tested.size(), 6u);
    EXPECT_EQ(dialog->m_pStatus->GetLabel(), "");
}

TEST_F(PluginManager, DeleteAndOverride)
{
    dialog->startUp();
    press(VSTpluginsgui::ID_REFRESH);
    ASSERT_TRUE(std::filesystem::exists(qvxVstPluginList::listFile()));

    // Delete! answered No: list and file stay; Yes: both gone.
    answer() = QVX_MSG_NO;
    press(VSTpluginsgui::ID_DELETE_LIST);
    EXPECT_EQ(labels().size(), 5u);
    EXPECT_TRUE(std::filesystem::exists(qvxVstPluginList::listFile()));
    answer() = QVX_MSG_YES;
    press(VSTpluginsgui::ID_DELETE_LIST);
    EXPECT_TRUE(labels().empty());
    EXPECT_EQ(dialog->m_pCount->GetLabel(), "Number of items in list: 0");
    EXPECT_FALSE(std::filesystem::exists(qvxVstPluginList::listFile()));
    press(VSTpluginsgui::ID_REFRESH);
    EXPECT_EQ(tested.size(), 12u);

    // A disabled entry: No keeps the dialog without a choice, Yes chooses it.
    answer() = QVX_MSG_NO;
    asked().clear();
    select("DISABLED - off");
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_NE(asked()[0].find("The plug-in \"off\" is marked as disabled."), std::string::npos);
    EXPECT_EQ(dialog->m_list.m_selected.path, "");
    EXPECT_EQ(dialog->m_pPlugins->GetSelection(), wxNOT_FOUND);
    answer() = QVX_MSG_YES;
    select("DISABLED - off");
    EXPECT_EQ(dialog->m_list.m_selected.path, folder.file("off.so"));
    EXPECT_EQ(dialog->GetReturnCode(), 1);
    // An enabled one is chosen at once, without a question.
    asked().clear();
    select("Chorus");
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(dialog->m_list.m_selected.path, folder.file("Chorus.so"));
}

TEST_F(PluginManager, NoFoldersAskForOneAndRefreshOnOpen)
{
    std::remove(qvxVstPluginList::pathsFile().c_str());
    setenv("VST_PATH", "/nonexistent/vst", 1);
    std::string startedAt;
    VSTpluginsgui::setFolderChooser([&](wxWindow*, const std::string& start) {
        startedAt = start;
        return folder.path();
    });
    refresh = true;
    dialog->m_pAlwaysRefresh->SetValue(true);
    dialog->startUp();
    unsetenv("VST_PATH");
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_NE(asked()[0].find("There are no VST plug-in folders specified."), std::string::npos);
    EXPECT_EQ(startedAt, qvxDataFolder());
    EXPECT_EQ(dialog->m_pPaths->GetCount(), 1u);
    // The refresh is queued: the button waits disabled until it ran.
    EXPECT_FALSE(dialog->m_pRefreshNow->IsEnabled());
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return dialog->m_pRefreshNow->IsEnabled(); }, 20000));
    EXPECT_EQ(labels().size(), 5u);

    // The box changes the caller's flag at once.
    dialog->m_pAlwaysRefresh->SetValue(false);
    wxCommandEvent box(wxEVT_CHECKBOX, VSTpluginsgui::ID_ALWAYS_REFRESH);
    dialog->GetEventHandler()->ProcessEvent(box);
    EXPECT_FALSE(refresh);

    // Closing saves the folders.
    std::remove(qvxVstPluginList::pathsFile().c_str());
    dialog->Close();
    qvxGuiPump::dispatchFor(50);
    qvxVstPluginList again;
    again.loadPaths();
    EXPECT_EQ(again.m_paths, std::vector<std::string>{folder.path()});
}

// Our own plug-in found in a folder is listed in the file but never offered.
TEST_F(PluginManager, OurOwnPluginIsNotOffered)
{
    std::ofstream(folder.file("CorvaneVst.so")) << "x";
    dialog->startUp();
    press(VSTpluginsgui::ID_REFRESH);
    EXPECT_EQ(tested.size(), 7u);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Amp One", "Chorus", "big amp", "DISABLED - CRASHED - crash",
                                                  "DISABLED - off"}));
}

// The folder list shows five rows however few folders it had when the
// manager opened, and scrolls to the rest of the sixteen it may hold.
TEST_F(PluginManager, FolderListShowsFiveRows)
{
    dialog->startUp();
    ASSERT_EQ(dialog->m_pPaths->GetCount(), 1u);
    dialog->Show();
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return dialog->IsShownOnScreen(); }, 20000));
    qvxGuiPump::dispatchFor(200);
    EXPECT_GE(dialog->m_pPaths->GetCountPerPage(), VSTpluginsgui::kPathRowsShown);
    for (int k = 1; k < qvxVstPluginList::kMaxStoredPaths; ++k)
        dialog->m_list.m_paths.push_back(folder.path() + "/" + std::to_string(k));
    dialog->fillPathList();
    qvxGuiPump::dispatchFor(100);
    EXPECT_LT(dialog->m_pPaths->GetCountPerPage(), qvxVstPluginList::kMaxStoredPaths);
    dialog->m_pPaths->EnsureVisible(qvxVstPluginList::kMaxStoredPaths - 1);
    qvxGuiPump::dispatchFor(100);
    EXPECT_GT(dialog->m_pPaths->GetTopItem(), 0);
    dialog->Hide();
}
