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
}

// The recorder has no editor: its window is a column of 256 x 16 sliders;
// a drag sets the parameter to the value the slider computed and shows the
// plug-in's text; with Ctrl only 0 or 1 go out.
TYPED_TEST(VstHostPanel, EditorButtonOpensTheSliderWindow)
{
    recorder()->numParams = 3;
    recorder()->params[0] = 0.5f;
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
        EXPECT_EQ(s.pSlider->GetSize(), wxSize(256, 16));
        EXPECT_GT(s.pSlider->GetPosition().y, lastY);
        lastY = s.pSlider->GetPosition().y;
    }
    EXPECT_EQ(sliders[0].sDisplay, "50%");
    EXPECT_EQ(sliders[0].pSlider->ValuePrintf, "50%%");
    EXPECT_EQ(sliders[0].pSlider->Label, "%");
    EXPECT_EQ(sliders[2].pSlider->Label, "");

    // A drag: the plug-in gets what the slider computed, the text follows.
    qvxSlider* first = sliders[0].pSlider;
    wxUIActionSimulator user;
    const wxPoint from = first->ClientToScreen(wxPoint(first->GetSize().GetWidth() - 4, 8));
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
