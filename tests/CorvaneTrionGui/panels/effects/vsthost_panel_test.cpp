// The VST host module's panel in both engines, with our recorder plug-in in
// the module: name, program list (up to the first nameless program, at most
// 128), the editor button (only while a plug-in runs), the level knobs as
// host automation; and the recorder's window of sliders opened from it.
#include "CorvaneTrion/modules/effects/vsthost.h"
#include "CorvaneTrionGui/panels/effects/vsthost_gui.h"
#include "widgets/controls/qvxDropDown.h"
#include "widgets/controls/qvxSlider.h"
#include "widgets/controls/qvxStaticText.h"
#include "gui/vsthost/qvxVSTEditorProxy.h"
#include "gui/vsthost/qvxVSThostGui.h"
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelBench.h"
#include "tests/engine/vsthost/recorderAccess.h"
#include "gui/vsthost/VSTpluginsgui.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/listbox.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace qvxPanelBench;

namespace {

qvxRecorderState* recorder()
{
    static qvxRecorderState* r = qvxRecorderOf(QVX_RECORDER_PLUGIN);
    return r;
}

template <typename E>
class VstHostPanel : public Bench<E> {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    void SetUp() override
    {
        Bench<E>::SetUp();
        qvxInstallVSThostGui();
        ASSERT_NE(recorder(), nullptr);
        *recorder() = qvxRecorderState();
    }
    void TearDown() override
    {
        if (this->module)
            vst().host().unloadPlugin();
        qvxGuiPump::dispatchFor(50);
        qvxSetVSThostGuiMaker(nullptr);
        Bench<E>::TearDown();
    }
    vsthost<T, Q>& vst() { return *dynamic_cast<vsthost<T, Q>*>(this->module); }
    vsthost_gui* gui() { return dynamic_cast<vsthost_gui*>(this->panel); }
    std::vector<std::string> programs()
    {
        std::vector<std::string> names;
        qvxDropDown* d = gui()->m_pDropdownPresets;
        for (const auto& item : d->m_items)
            names.push_back(std::string(item.m_text.utf8_str()));
        return names;
    }
};
TYPED_TEST_SUITE(VstHostPanel, Engines);

// Questions as the player meets them: each is noted with whether its asker
// may wait; one that may is answered as the test says, one that may not
// gets the default without a player, as the real box answers it.
struct Questions {
    struct Asked {
        std::string text;
        bool mayWait;
    };
    static std::vector<Asked>& asked()
    {
        static std::vector<Asked> a;
        return a;
    }
    static int32_t& answer()
    {
        static int32_t a = QVX_MSG_NO;
        return a;
    }
    static int32_t present(int32_t flags, const char* text, const char*, bool mayWait, wxWindow*)
    {
        asked().push_back({text ? text : "", mayWait});
        return mayWait ? answer() : qvxMessageDefaultAnswer(flags);
    }
    static size_t count(const std::string& part)
    {
        size_t n = 0;
        for (const Asked& a : asked())
            n += a.text.find(part) != std::string::npos;
        return n;
    }
};

// The rack's audio thread: a -12 dBFS sine in blocks of 256 frames, paced
// as a sound card would ask for them, and each block's output peak.
class Player {
public:
    Player(Xi_miscNativeAccess* engine, float rate) : m_thread([this, engine, rate] { run(engine, rate); }) {}
    ~Player()
    {
        m_stop = true;
        m_thread.join();
    }
    size_t blocks()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_peaks.size();
    }
    std::vector<float> peaksSince(size_t from)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return std::vector<float>(m_peaks.begin() + long(std::min(from, m_peaks.size())), m_peaks.end());
    }
    static constexpr int32_t kFrames = 256;

private:
    void run(Xi_miscNativeAccess* engine, float rate)
    {
        std::vector<float> in[2], out[2];
        for (auto& v : in)
            v.assign(kFrames, 0.0f);
        for (auto& v : out)
            v.assign(kFrames, 0.0f);
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        const auto period = std::chrono::duration<double>(kFrames / double(rate));
        auto next = std::chrono::steady_clock::now();
        for (int64_t at = 0; !m_stop; at += kFrames) {
            for (int32_t i = 0; i < kFrames; ++i)
                in[0][size_t(i)] = in[1][size_t(i)] = 0.25f * float(std::sin(6.283185307 * 441.0 * double(at + i) / rate));
            engine->processHostBlock(ins, outs, kFrames);
            float peak = 0.0f;
            for (int32_t i = 0; i < kFrames; ++i)
                peak = std::max(peak, std::fabs(out[0][size_t(i)]));
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_peaks.push_back(peak);
            }
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    }
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<float> m_peaks;
    std::thread m_thread;
};

// The longest run of blocks whose peak is under limit.
size_t longestQuiet(const std::vector<float>& peaks, float limit)
{
    size_t longest = 0, run = 0;
    for (float p : peaks) {
        run = p < limit ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// For a look by hand: the window as shown, into the PNG file the
// environment variable names, when it names one.
void saveScreenshot(wxWindow* window, const char* variable)
{
    const char* file = std::getenv(variable);
    if (!file)
        return;
    qvxGuiPump::dispatchFor(300);
    wxClientDC dc(window);
    const wxSize size = window->GetClientSize();
    wxBitmap picture(size);
    wxMemoryDC memory(picture);
    memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    memory.SelectObject(wxNullBitmap);
    picture.SaveFile(file, wxBITMAP_TYPE_PNG);
}

VSTpluginsgui* openManager()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<VSTpluginsgui*>(w); d && d->IsModal())
            return d;
    return nullptr;
}

void pickRow(VSTpluginsgui* dialog, const std::string& label)
{
    const int at = dialog->m_pPlugins->FindString(wxString::FromUTF8(label));
    ASSERT_NE(at, wxNOT_FOUND) << label;
    dialog->m_pPlugins->SetSelection(at);
    wxCommandEvent event(wxEVT_LISTBOX, VSTpluginsgui::ID_PLUGINS);
    event.SetInt(at);
    event.SetEventObject(dialog->m_pPlugins);
    dialog->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

TYPED_TEST(VstHostPanel, ShowsThePluginAndSendsThroughTheModule)
{
    ASSERT_NE(this->open("vsthost"), nullptr);
    vsthost_gui* gui = this->gui();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->hasFace());
    ASSERT_NE(gui->m_pButtonGUI, nullptr);
    ASSERT_NE(gui->m_pDropdownPresets, nullptr);
    ASSERT_NE(gui->m_pKnobInput, nullptr);
    ASSERT_NE(gui->m_pKnobOutput, nullptr);

    // Nothing loaded.
    this->setFloat(vsthostIds::kInputLevel, 6.0f);
    this->setFloat(vsthostIds::kOutputLevel, -3.0f);
    this->reflect();
    EXPECT_FALSE(gui->m_pButtonGUI->IsEnabled());
    EXPECT_EQ(gui->m_pTextProductName->m_text, "Corvane VST host");
    EXPECT_TRUE(this->programs().empty());
    EXPECT_EQ(gui->m_pKnobInput->getValue(), 6.0f);
    EXPECT_EQ(gui->m_pKnobOutput->getValue(), -3.0f);

    // The recorder with 200 programs: the first 128 listed.
    recorder()->numPrograms = 200;
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        ASSERT_TRUE(this->vst().host().loadPlugin(QVX_RECORDER_PLUGIN));
    }
    this->reflect();
    saveScreenshot(gui, "QVX_PANEL_SCREENSHOT");
    // The slot's own controls stay clear of the header buttons every slot
    // draws at its right end.
    int headerButtons = 0;
    for (const char* header : {"IDS_ENABLE_MODULE", "IDS_TWEAK", "IDS_BUTTON_MONO_STEREO", "IDS_NORMALIZE_INPUT",
                               "IDS_LOAD_PRESET", "IDS_SAVE_PRESET"}) {
        wxWindow* button = gui->FindWindow(XRCID(header));
        if (!button || !button->IsShown())
            continue;
        ++headerButtons;
        for (const char* own : {"IDS_PRODUCTNAME", "IDS_DROPDOWN_PRESETS", "IDS_OPEN_GUI", "IDS_LOAD", "IDS_INPUT",
                                "IDS_OUTPUT"}) {
            wxWindow* control = gui->FindWindow(XRCID(own));
            ASSERT_NE(control, nullptr) << own;
            EXPECT_FALSE(control->GetRect().Intersects(button->GetRect())) << own << " under " << header;
        }
    }
    EXPECT_GE(headerButtons, 4);
    EXPECT_TRUE(gui->m_pButtonGUI->IsEnabled());
    EXPECT_EQ(gui->m_pTextProductName->m_text, "Recorder");
    auto names = this->programs();
    ASSERT_EQ(names.size(), 128u);
    EXPECT_EQ(names[127], "Program 127");
    // A nameless program 5 ends the list there.
    recorder()->emptyNameAt = 5;
    this->reflect();
    EXPECT_EQ(this->programs().size(), 5u);

    // A pick selects the program in the plug-in.
    ASSERT_TRUE(gui->m_pDropdownPresets->selectByData(3));
    wxCommandEvent pick(wxEVT_COMBOBOX, gui->m_pDropdownPresets->GetId());
    pick.SetEventObject(gui->m_pDropdownPresets);
    gui->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(recorder()->program, 3);
    // The list marks the program the plug-in is on.
    this->reflect();
    EXPECT_EQ(gui->m_pDropdownPresets->getSelectionData(), 3);

    // One program, named at any index: one row, and no other index reaches
    // the plug-in.
    recorder()->numPrograms = 1;
    recorder()->namesEveryIndex = true;
    recorder()->program = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        ASSERT_TRUE(this->vst().host().loadPlugin(QVX_RECORDER_PLUGIN));
    }
    this->reflect();
    EXPECT_EQ(this->programs(), std::vector<std::string>{"Default"});
    EXPECT_EQ(gui->m_pDropdownPresets->getSelectionData(), 0);
    recorder()->callCount = 0;
    for (int32_t wrong : {1, 5, 127, -1}) {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->module->setParameterInt(vsthostIds::kProgram, wrong);
    }
    for (int32_t k = 0; k < recorder()->callCount; ++k)
        EXPECT_NE(recorder()->calls[k].opcode, effSetProgram) << recorder()->calls[k].index;
    recorder()->namesEveryIndex = false;
    recorder()->numPrograms = 200;
    recorder()->emptyNameAt = 5;
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        ASSERT_TRUE(this->vst().host().loadPlugin(QVX_RECORDER_PLUGIN));
    }

    // The level knobs, both sent for the host; of the two only the output
    // level is in the host's automation table.
    const size_t heard = this->host.reports.size();
    this->drag(gui->m_pKnobInput, -24);
    ASSERT_TRUE(qvxGuiPump::pumpUntil(
        [&] {
            return std::fabs(this->getFloat(vsthostIds::kInputLevel) - knobReading(*gui->m_pKnobInput)) < 1e-4f;
        },
        20000));
    this->drag(gui->m_pKnobOutput, 24);
    ASSERT_TRUE(qvxGuiPump::pumpUntil(
        [&] {
            return std::fabs(this->getFloat(vsthostIds::kOutputLevel) - knobReading(*gui->m_pKnobOutput)) < 1e-4f;
        },
        20000));
    const auto told = this->notifiedSince(heard);
    EXPECT_NE(std::find(told.begin(), told.end(), "Output level"), told.end());

    // Bypassed: no editor button.
    this->setBool(QVX_PARAM_MODULE_ENABLE, false);
    this->reflect();
    EXPECT_FALSE(gui->m_pButtonGUI->IsEnabled());
    this->setBool(QVX_PARAM_MODULE_ENABLE, true);
    // Unloaded: none either.
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        this->vst().host().unloadPlugin();
    }
    this->reflect();
    EXPECT_FALSE(gui->m_pButtonGUI->IsEnabled());
    EXPECT_TRUE(this->programs().empty());

    // A stored plug-in whose library is missing: its name, marked so.
    vsthostPreset stored{};
    stored.iUniqueID = 0x7777;
    std::strcpy(stored.szName, "Gone");
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        ASSERT_EQ(this->vst().OnSetPreset(reinterpret_cast<const uint8_t*>(&stored), int32_t(sizeof stored)), 1);
    }
    this->reflect();
    EXPECT_EQ(gui->m_pTextProductName->m_text, "Gone - missing");
    EXPECT_FALSE(gui->m_pButtonGUI->IsEnabled());
}

// The recorder has no editor: its window is a column of sliders, each named
// by the plug-in (a nameless one by its number), reading out the plug-in's
// text for its value and the unit, and tall enough for the name row and the
// whole handle; a drag on the handle's middle sets the parameter to the
// value the slider computed and shows the plug-in's text; with Ctrl only 0
// or 1 go out.
TYPED_TEST(VstHostPanel, EditorButtonOpensTheSliderWindow)
{
    recorder()->numParams = 3;
    recorder()->params[0] = 0.5f;
    recorder()->namelessParam = 1;
    ASSERT_NE(this->open("vsthost"), nullptr);
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        ASSERT_TRUE(this->vst().host().loadPlugin(QVX_RECORDER_PLUGIN));
    }
    this->reflect();
    this->buttonEvent(this->gui()->m_pButtonGUI);
    qvxVSThost& h = this->vst().host();
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return h.m_pEditor != nullptr; }, 20000));
    auto* window = dynamic_cast<qvxVSTEditorProxy*>(h.m_pEditor);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return window->IsShownOnScreen(); }, 20000));
    EXPECT_EQ(window->GetTitle(), "Recorder");
    const auto& sliders = window->sliders();
    ASSERT_EQ(sliders.size(), 3u);
    int lastY = -1;
    for (const qvxVSTParamSlider& s : sliders) {
        qvxSlider* slider = s.pSlider;
        ASSERT_GT(slider->m_imageHeight, 0);
        slider->layout();
        // The text row above, then the handle's whole image.
        EXPECT_EQ(slider->GetSize(), wxSize(256, slider->m_imageHeight + 12));
        EXPECT_EQ(slider->track().y + slider->track().height, slider->GetSize().GetHeight());
        if (lastY >= 0) {
            EXPECT_GE(slider->GetPosition().y, lastY + slider->GetSize().GetHeight());
        }
        lastY = slider->GetPosition().y;
    }
    EXPECT_EQ(sliders[0].sDisplay, "50%");
    EXPECT_EQ(sliders[0].pSlider->ValuePrintf, "50%% %%");
    EXPECT_EQ(sliders[0].pSlider->Label, "Param 0");
    EXPECT_EQ(sliders[1].pSlider->Label, "Parameter 2");
    EXPECT_EQ(sliders[2].pSlider->Label, "Param 2");
    EXPECT_EQ(sliders[2].pSlider->ValuePrintf, "0%%");
    saveScreenshot(window, "QVX_SLIDER_SCREENSHOT");

    // A drag: the plug-in gets what the slider computed, the text follows.
    qvxSlider* first = sliders[0].pSlider;
    wxUIActionSimulator user;
    // The handle's middle, below the text row: the drag takes there.
    const wxPoint from = first->ClientToScreen(
        wxPoint(first->GetSize().GetWidth() - 4, first->track().y + first->m_imageHeight / 2));
    user.MouseMove(from);
    qvxGuiPump::dispatchFor(40);
    user.MouseDown();
    qvxGuiPump::dispatchFor(40);
    for (int k = 1; k <= 10; ++k) {
        user.MouseMove(from - wxPoint(6 * k, 0));
        qvxGuiPump::dispatchFor(20);
    }
    user.MouseUp();
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return recorder()->params[0] != 0.5f; }, 20000));
    EXPECT_EQ(recorder()->params[0], first->fValue);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%d%%", int(first->fValue * 100.0f + 0.5f));
    EXPECT_EQ(window->sliders()[0].sDisplay, shown);

    // Ctrl held: whole numbers only.
    held() = true;
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, first->GetId());
    scroll.SetEventObject(first);
    first->fValue = 0.7f;
    window->GetEventHandler()->ProcessEvent(scroll);
    EXPECT_EQ(recorder()->params[0], 0.0f);
    first->fValue = 1.0f;
    window->GetEventHandler()->ProcessEvent(scroll);
    EXPECT_EQ(recorder()->params[0], 1.0f);
    held() = false;

    // The button again closes it.
    this->buttonEvent(this->gui()->m_pButtonGUI);
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return h.m_pEditor == nullptr; }, 20000));
}

// The manager opened from the slot while the rack plays: its scan and its
// rows come while the sound goes on, the disabled row's question and
// Delete!'s are each put to the player once and answered, and the plug-in
// picked joins the rack between one pair of fades. Opened again without a
// folder, the notice is put to the player once and a folder is asked for.
TYPED_TEST(VstHostPanel, ManagerAsksThePlayerWhileTheRackPlaysOn)
{
    qvxTest::TempDir folder;
    std::filesystem::create_symlink(QVX_RECORDER_PLUGIN, folder.file("Recorder.so"));
    std::filesystem::create_symlink(QVX_CRASH_IN_ENTRY_PLUGIN, folder.file("broken.so"));
    qvxTest::writeFile(qvxVstPluginList::pathsFile(), "[Paths]\r\n0 = " + folder.path() + "\r\n");
    std::remove(qvxVstPluginList::listFile().c_str());
    ASSERT_NE(this->open("vsthost"), nullptr);
    auto* load = this->template control<qvxPushButton>("IDS_LOAD");
    ASSERT_NE(load, nullptr);
    Questions::asked().clear();
    qvxMessageSetPresenter(&Questions::present);
    Player player(this->engine.get(), this->hostRate);
    // Past the rack's start ramp.
    ASSERT_TRUE(qvxGuiPump::pumpUntil(
        [&] {
            const std::vector<float> last = player.peaksSince(player.blocks() > 4 ? player.blocks() - 4 : 0);
            return last.size() == 4 && *std::min_element(last.begin(), last.end()) > 0.2f;
        },
        20000));

    const size_t blocksBefore = player.blocks();
    size_t blocksAtPick = 0;
    bool drove = false;
    wxTheApp->CallAfter([&] {
        VSTpluginsgui* dialog = nullptr;
        ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return (dialog = openManager()) != nullptr; }, 20000));
        ASSERT_TRUE(qvxGuiPump::pumpUntil(
            [&] { return dialog->m_pRefreshNow->IsEnabled() && dialog->m_pPlugins->GetCount() == 2; }, 30000));
        const size_t shown = player.blocks();
        qvxGuiPump::dispatchFor(300);
        const std::vector<float> open = player.peaksSince(shown);
        EXPECT_GT(open.size(), 20u) << "the audio thread waits while the manager is open";
        EXPECT_EQ(longestQuiet(open, 0.1f), 0u) << "the rack is silent while the manager is open";

        Questions::answer() = QVX_MSG_NO;
        pickRow(dialog, "DISABLED - CRASHED - broken");
        EXPECT_EQ(Questions::count("is marked as disabled"), 1u);
        EXPECT_TRUE(Questions::asked().back().mayWait);
        EXPECT_EQ(dialog->m_list.m_selected.path, "");
        EXPECT_TRUE(dialog->IsModal());
        wxCommandEvent del(wxEVT_BUTTON, VSTpluginsgui::ID_DELETE_LIST);
        dialog->GetEventHandler()->ProcessEvent(del);
        EXPECT_EQ(Questions::count("Are you sure you wish to delete"), 1u);
        EXPECT_TRUE(Questions::asked().back().mayWait);
        EXPECT_EQ(dialog->m_pPlugins->GetCount(), 2u);
        blocksAtPick = player.blocks();
        pickRow(dialog, "Recorder");
        drove = true;
    });
    this->buttonEvent(load);
    ASSERT_TRUE(drove);
    EXPECT_EQ(Questions::asked().size(), 2u);
    // The new plug-in plays, and the slot shows it.
    EXPECT_TRUE(this->vst().host().isLoaded());
    EXPECT_EQ(this->vst().host().m_sName, "Recorder");
    EXPECT_EQ(this->gui()->m_pTextProductName->m_text, "Recorder");
    qvxGuiPump::dispatchFor(300);
    ASSERT_GT(blocksAtPick, blocksBefore);
    const std::vector<float> around = player.peaksSince(blocksAtPick);
    // One pair of fades: the sound dips once, for a few blocks, not more.
    const float dip = *std::min_element(around.begin(), around.end());
    EXPECT_LT(dip, 0.05f) << "the plug-in joined without the rack's fades";
    EXPECT_LE(longestQuiet(around, 0.1f), 12u);
    EXPECT_EQ(longestQuiet(player.peaksSince(blocksBefore), 0.1f), longestQuiet(around, 0.1f));

    // No folder known: the notice, once, before the folder chooser.
    std::remove(qvxVstPluginList::pathsFile().c_str());
    setenv("VST_PATH", "/nonexistent/vst", 1);
    VSTpluginsgui::setFolderChooser([&](wxWindow*, const std::string&) { return folder.path(); });
    Questions::asked().clear();
    bool closed = false;
    wxTheApp->CallAfter([&] {
        VSTpluginsgui* dialog = nullptr;
        ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return (dialog = openManager()) != nullptr; }, 20000));
        ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return dialog->m_pPaths->GetCount() == 1u; }, 30000));
        EXPECT_EQ(Questions::count("There are no VST plug-in folders specified."), 1u);
        EXPECT_TRUE(Questions::asked().back().mayWait);
        ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return dialog->m_pRefreshNow->IsEnabled(); }, 30000));
        dialog->EndModal(0);
        closed = true;
    });
    this->buttonEvent(load);
    unsetenv("VST_PATH");
    VSTpluginsgui::setFolderChooser(nullptr);
    ASSERT_TRUE(closed);
    EXPECT_EQ(Questions::asked().size(), 1u);
    // Closed without a pick: the plug-in stays.
    EXPECT_EQ(this->vst().host().m_sName, "Recorder");
    qvxTest::Messages::record();
}

// A plug-in's own editor is idled often enough for its pointer handling to
// follow a quick drag: at least forty times a second.
TYPED_TEST(VstHostPanel, TheEditorIsIdledOften)
{
    recorder()->hasEditor = true;
    ASSERT_NE(this->open("vsthost"), nullptr);
    {
        std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
        ASSERT_TRUE(this->vst().host().loadPlugin(QVX_RECORDER_PLUGIN));
    }
    this->reflect();
    this->buttonEvent(this->gui()->m_pButtonGUI);
    qvxVSThost& h = this->vst().host();
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return h.m_pEditor != nullptr; }, 20000));
    const auto idles = [] {
        int n = 0;
        for (int32_t k = 0; k < recorder()->callCount; ++k)
            n += recorder()->calls[k].opcode == effEditIdle;
        return n;
    };
    const int before = idles();
    const wxLongLong start = wxGetLocalTimeMillis();
    qvxGuiPump::dispatchFor(1000);
    const double seconds = (wxGetLocalTimeMillis() - start).ToDouble() / 1000.0;
    EXPECT_GE(double(idles() - before) / seconds, 40.0);
    this->buttonEvent(this->gui()->m_pButtonGUI);
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return h.m_pEditor == nullptr; }, 20000));
    recorder()->hasEditor = false;
}
