#include "CorvaneTrionGui/main/cvxPanelLayout.h"

#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "CorvaneTrionGui/registry/CvxPanelRegistry.h"
#include "engine/core/Xi_miscCoreAccess.h"
#include "gui/modulepanel/qvxModulePanel.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxFilmStripKnob.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticText.h"

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include <memory>

namespace {

// Tells the registry which kind's panel to make, and nothing else: the
// panel lets go of it before its face is built.
class KindOnly final : public Xi_miscCoreAccess {
public:
    explicit KindOnly(std::string kind) : m_kind(std::move(kind)) {}

    const char* getModuleName() override { return m_kind.c_str(); }
    int32_t getCategory() override { return 0; }
    int32_t getSplitterRole() override { return 0; }
    bool isActive() override { return false; }
    void setEnabled(bool) override {}
    int32_t reservedOperation(int32_t, int32_t, int32_t) override { return 0; }
    bool setParameterTextLocked(int32_t, const std::string&) override { return false; }
    bool setParameterBool(int32_t, bool) override { return false; }
    bool setParameterInt(int32_t, int32_t) override { return false; }
    bool setParameterFloat(int32_t, float) override { return false; }
    bool getParameterArrayLocked(int32_t, float*, int32_t) override { return false; }
    bool getParameterTextLocked(int32_t, std::string*) override { return false; }
    bool getParameterBool(int32_t, bool*) override { return false; }
    bool getParameterInt(int32_t, int32_t*) override { return false; }
    bool getParameterFloat(int32_t, float*) override { return false; }
    int32_t getPresetBlobSize(int32_t) override { return 0; }
    uint8_t* getPresetBlob(int32_t) override { return nullptr; }
    int32_t resetPreset() override { return 0; }
    int32_t setPreset(const uint8_t*, int32_t, int32_t) override { return 0; }
    void prepare() override {}
    void unprepare() override {}
    bool isPrepared() override { return false; }
    void forgetGUI() override {}
    int32_t getProcessChannels() override { return 1; }
    void setProcessChannels(int32_t) override {}
    int32_t fillTweakDialog(qvxTweakBoard*) override { return 0; }
    bool fillTonestackPage(qvxTweakEntry*, int32_t) override { return false; }
    bool fillTubePage(qvxTweakEntry*, int32_t) override { return false; }
    bool fillMikingPage(qvxTweakEntry*, int32_t) override { return false; }
    bool fillSpeakersPage(qvxTweakEntry*, int32_t) override { return false; }
    bool fillCabinetBoxPage(qvxTweakEntry*, int32_t) override { return false; }
    bool fillGenfilterPage(qvxTweakEntry*, int32_t) override { return false; }
    float getStatusValue() override { return 0.0f; }
    bool* getDebugFlag() override { return &m_flag; }
    float* getDebugValue() override { return &m_value; }
    float getSampleRate() override { return 44100.0f; }
    void doSkipProcessing() override {}
    void dontSkipProcessing() override {}
    std::recursive_mutex* getLock() override { return &m_lock; }
    void processFloatBuffers(float**, int32_t, int32_t) override {}
    void processDoubleBuffers(double**, int32_t, int32_t) override {}
    std::string getDefaultCabinet() override { return std::string(); }
    bool acceptsDefaultCabinet() override { return false; }
    void loadDefaultCabinet(const std::string&) override {}
    void refreshGUI() override {}
    bool takeGUIMark() override { return false; }
    void resetProcessChannels() override {}
    void OnPrepare() override {}
    void OnUnprepare() override {}
    qvxPanelHandle createGUIPanel(qvxWindowHandle, void*) override { return nullptr; }
    void OnMidiMessage(int32_t, int32_t, int32_t) override {}
    int32_t OnSetPreset(const uint8_t*, int32_t) override { return 0; }
    bool acceptsOlderPresets() override { return false; }
    int32_t getStateSize() override { return 0; }
    bool hasStateSize(int32_t) override { return false; }
    uint8_t* OnGetPreset() override { return nullptr; }
    bool setParameterText(int32_t, const std::string&) override { return false; }
    bool setParameter(int32_t, float, int32_t, bool) override { return false; }
    bool getParameterArray(int32_t, float*, int32_t) override { return false; }
    bool getParameterText(int32_t, std::string*) override { return false; }
    bool getParameter(int32_t, float*, int32_t*, bool*) override { return false; }
    int32_t getDefaultProcessChannels() override { return 1; }

private:
    std::string m_kind;
    std::recursive_mutex m_lock;
    bool m_flag = false;
    float m_value = 0.0f;
};

bool heldByThePlayer(qvxControl* control)
{
    if (auto* button = dynamic_cast<qvxPushButton*>(control))
        return button->m_sticky;
    return dynamic_cast<qvxStaticText*>(control) == nullptr;
}

// The value readouts the panels write at run time ("IDS_SAY_...") are no
// captions; every other text the skin places is one.
bool isCaption(qvxStaticText* text)
{
    return !wxXmlResource::FindXRCIDById(text->GetId()).StartsWith("IDS_SAY") && !text->m_text.empty();
}

void readChildren(qvxModulePanel& panel, CvxPanelLayout& layout)
{
    for (wxWindow* child : panel.GetChildren()) {
        auto* control = dynamic_cast<qvxControl*>(child);
        if (!control)
            continue;
        if (auto* text = dynamic_cast<qvxStaticText*>(control)) {
            if (isCaption(text))
                layout.texts.push_back({text->m_text, text->GetRect()});
            continue;
        }
        if (!heldByThePlayer(control))
            continue;
        // As MIDI learn asks a control for its parameter: the panel records
        // the id of the value the control sends.
        panel.m_lastParameter = -1;
        control->sendValueEvent();
        const int buttonType = dynamic_cast<qvxPushButton*>(control) ? control->Type : -1;
        auto* strip = dynamic_cast<qvxFilmStripControl*>(control);
        const wxString label = strip ? strip->m_labelText : wxString();
        if (panel.m_lastParameter != -1)
            layout.controls.push_back({wxXmlResource::FindXRCIDById(child->GetId()), panel.m_lastParameter,
                                       child->GetRect(), buttonType, label});
    }
}

}  // namespace

CvxPanelLayout cvxReadPanelLayout(const std::string& kind)
{
    CvxPanelLayout layout;
    // The toolkit's debug lines about a window never shown are no news here.
    wxLogNull quiet;
    // The skin's controls are read by our handlers, as the rack reads them.
    ZtmGUI::registerXmlHandlers();
    KindOnly module(kind);
    // A parent of its own that never shows: the panel is read and goes.
    auto* parent = new wxFrame(nullptr, wxID_ANY, wxString());
    qvxModulePanel* panel = CvxMakeModulePanel(&module, nullptr, parent, wxPoint(0, 0));
    if (panel) {
        // No module and no engine: the controls' values reach neither, and
        // the slot makes no header buttons.
        panel->m_pModuleCore = nullptr;
        if (panel->setUpPanel()) {
            layout.built = true;
            layout.face = panel->getBackgroundName();
            layout.face.EndsWith("_background.jpg", &layout.face);
            readChildren(*panel, layout);
        }
    }
    // Deleted now, not at idle time: the panel's timers must not tick for it.
    delete parent;
    return layout;
}
