// The header buttons of a slot and the commands they and the slot's menu
// carry out on its module.
#include "gui/modulepanel/qvxModulePanel.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "gui/modulepanel/qvxModuleParamsFile.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "base/core/qvxAppPaths.h"
#include "widgets/controls/qvxControl.h"
#include "storage/fileselector/qvxFileSelectorInterface.h"
#include "widgets/controls/qvxFilmStripKnob.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "widgets/controls/qvxPerspectiveButton.h"

#include <wx/filefn.h>
#include <wx/xrc/xmlres.h>

#include <optional>

namespace {

// One row describes a button for both kinds of skin; createHeaderButtons picks the perspective or
// the push half of it. The pointer to member names the panel field that receives the button, so
// one loop can fill them all.
struct HeaderButton {
    int32_t flag;
    const char* id;
    qvxPushButton* qvxModulePanel::*member;
    // Offset from the top left corner of the button group, in pixels. The rows below make two
    // columns, at 0 and 18, with steps of 18 downward.
    int dx, dy;
    int perspectiveType, pushType;
    const char* perspectiveTip;
    const char* pushTip;
    bool sticky;
    bool midiAware;
};

// In creation order: enable, tweak, mono/stereo, normalize, load, save.
const HeaderButton kButtons[] = {
    {QVX_BUTTON_ENABLE, "IDS_ENABLE_MODULE", &qvxModulePanel::m_pEnableButton, 0, 0, 1, 84,
     "Enable or bypass this module.", "Enable or bypass this module.", true, true},
    {QVX_BUTTON_TWEAK, "IDS_TWEAK", &qvxModulePanel::m_pTweakButton, 0, 18, 6, 85,
     "Tweak this module.\nMore info and more parameters.", "Tweak this module.\nMore info and more parameters.",
     false, false},
    {QVX_BUTTON_MONO_STEREO, "IDS_BUTTON_MONO_STEREO", &qvxModulePanel::m_pMonoStereoButton, 0, 36, 7, 80,
     "Toggle between Mono or Stereo processing.", "Toggle between Mono or Stereo processing.", true, false},
    {QVX_BUTTON_NORMALIZE, "IDS_NORMALIZE_INPUT", &qvxModulePanel::m_pNormalizeButton, 18, 0, 95, 95,
     "Normalize input", "Normalize input.\nPress this button while generating xyz", false, false},
    {QVX_BUTTON_LOAD, "IDS_LOAD_PRESET", &qvxModulePanel::m_pLoadPresetButton, 18, 18, 8, 81,
     "Load module preset", "Load module preset", false, false},
    {QVX_BUTTON_SAVE, "IDS_SAVE_PRESET", &qvxModulePanel::m_pSavePresetButton, 18, 36, 9, 82,
     "Save module preset", "Save module preset", false, false},
};

constexpr int kPerspectiveShape = 100;

// The skin is recognised by the presence of one picture file. The disk is asked at each call, so
// createHeaderButtons calls this once and uses the answer for the whole group.
bool filmStripSkin()
{
    return wxFileExists(wxString::FromUTF8(qvxDataFolder() + "/skins/filmstrip_100.png"));
}

}  // namespace

// The tweak flag is removed unless there is an engine and it is the product engine. The header
// buttons, the context menu and OnTweakMenu all ask here, so they agree on what is offered.
int32_t qvxModulePanel::headerButtonFlags()
{
    int32_t flags = getButtonFlags();
    if (!m_pXiPlugin || !m_pXiPlugin->isProductEngine())
        flags &= ~QVX_BUTTON_TWEAK;
    return flags;
}

void qvxModulePanel::createHeaderButtons(int x, int y)
{
    if (!m_pModuleCore)
        return;
    // A skin can place the group by a window with this id. Its position replaces the one passed in
    // and must be read before the window is destroyed.
    if (wxWindow* placeholder = FindWindow(XRCID("IDS_BUTTON_GROUP_PLACEHOLDER"))) {
        x = placeholder->GetPosition().x;
        y = placeholder->GetPosition().y;
        placeholder->Destroy();
        QVX_LOG(QVX_LOG_VERBOSE, "Overriding button group position: %dx%d", x, y);
    }
    // Every field is cleared first, because a button whose flag is missing is skipped below.
    // Handlers test these fields for null before they touch a button.
    for (const HeaderButton& b : kButtons)
        this->*b.member = nullptr;
    const int32_t flags = headerButtonFlags();
    const bool perspective = filmStripSkin();
    for (const HeaderButton& b : kButtons) {
        if (!(flags & b.flag))
            continue;
        qvxPushButton* button;
        if (perspective) {
            auto* p = new qvxPerspectiveButton(this, XRCID(b.id), wxPoint(800, 0));
            p->m_shapeID = kPerspectiveShape;
            button = p;
        } else {
            button = new qvxPushButton(this, XRCID(b.id), wxPoint(800, 0));
        }
        button->setBitmapPath("skins");
        button->setType(perspective ? b.perspectiveType : b.pushType);
        // The size is asked for only once the bitmap path and type are set. With the group at 10,
        // 5 the save button, offset 18, 36, lands at 28, 41.
        button->SetSize(wxRect(wxPoint(x + b.dx, y + b.dy), button->GetBestSize()));
        button->setToolTip(perspective ? b.perspectiveTip : b.pushTip, false);
        button->m_sticky = b.sticky;
        button->midiAware = b.midiAware;
        this->*b.member = button;
    }
}

// The fields are cleared before the option is read, so they are null whenever the controls are not
// made.
void qvxModulePanel::createDebugControls()
{
    if (!m_pModuleCore)
        return;
    m_pDebugToggle = nullptr;
    m_pDebugKnob = nullptr;
    if (!m_pXiPlugin->getOptionBool("debugbuttons", false))
        return;
    bool* flag = nullptr;
    float* value = nullptr;
    float start = 1.0f;
    // The two pointers are fetched under the lock but stay linked to the controls after it is
    // released, so what they point to must live as long as the controls do. If the module cannot
    // be reached, no control is made.
    if (!callModuleLocked([&](Xi_miscCoreAccess* module) {
            flag = module->getDebugFlag();
            value = module->getDebugValue();
            start = *value;
        }))
        return;
    m_pDebugToggle = new qvxPushButton(this, XRCID("IDS_DEBUG_TOGGLE"), wxPoint(800, 0));
    m_pDebugToggle->setBitmapPath("skins");
    m_pDebugToggle->setType(84);
    m_pDebugToggle->SetSize(wxRect(wxPoint(10, 5), m_pDebugToggle->GetBestSize()));
    m_pDebugToggle->setToolTip("Enable or disable some debug thing...", false);
    m_pDebugToggle->setLinkedBool(flag);

    m_pDebugKnob = new qvxFilmStripControl(this, wxID_ANY, wxPoint(800, 0), wxDefaultSize, wxNO_BORDER);
    m_pDebugKnob->setType(34);
    m_pDebugKnob->setToolTip("Tweak adjust: %.4f", false);
    m_pDebugKnob->setBitmapPath("skins");
    m_pDebugKnob->prepareBitmaps();
    m_pDebugKnob->SetSize(wxRect(wxPoint(5, 30), m_pDebugKnob->GetBestSize()));
    m_pDebugKnob->setDefaultValue(1.0f);
    m_pDebugKnob->fLog = 9.0f;
    m_pDebugKnob->setMax(100.0f);
    m_pDebugKnob->setMin(0.01f);
    m_pDebugKnob->m_pLinkedFloat = value;
    // The knob starts from the value read from the module under the lock, not from its default of
    // 1, and gets it only after its range and link are set.
    m_pDebugKnob->setValue(start);
}

// Skipping is switched on and off again at once, before the caller's edit; it is not held while
// the module is changed. Callers must have an engine.
void qvxModulePanel::restartEngineRamps()
{
    m_pXiPlugin->doSkipProcessing(true, false);
    m_pXiPlugin->dontSkipProcessing();
}

void qvxModulePanel::OnEnableButton(wxCommandEvent&)
{
    if (!m_pModuleCore || !m_pEnableButton)
        return;
    restartEngineRamps();
    // Noted for findControlParameter, which sends a control's value event and then looks here to
    // learn which parameter the control stands for.
    m_lastParameter = QVX_PARAM_MODULE_ENABLE;
    // The button is read before the lock is taken, so the locked part is a single call on the
    // module.
    const bool enabled = m_pEnableButton->isPressed();
    callModuleLocked([enabled](Xi_miscCoreAccess* module) { module->setEnabled(enabled); });
    OnEnableDisable();
}

// The module's channel count decides, not the look of the button: 1 switches to stereo, any other
// count to mono. The two handlers it calls then set the button to match.
void qvxModulePanel::OnMonoStereoButton(wxCommandEvent& event)
{
    int32_t channels = 0;
    if (!callModuleLocked([&channels](Xi_miscCoreAccess* module) { channels = module->getProcessChannels(); }))
        return;
    if (channels == 1)
        OnForceStereo(event);
    else
        OnForceMono(event);
}

void qvxModulePanel::OnForceMono(wxCommandEvent&)
{
    if (!m_pModuleCore || m_moduleGone.load())
        return;
    restartEngineRamps();
    callModuleLocked([](Xi_miscCoreAccess* module) { module->setProcessChannels(1); });
    // On this button pressed means stereo and released means mono. The command also comes from the
    // menu, where the slot may have no such button.
    if (m_pMonoStereoButton)
        m_pMonoStereoButton->setPressed(false, false);
}

void qvxModulePanel::OnForceStereo(wxCommandEvent&)
{
    if (!m_pModuleCore || m_moduleGone.load())
        return;
    restartEngineRamps();
    callModuleLocked([](Xi_miscCoreAccess* module) { module->setProcessChannels(2); });
    if (m_pMonoStereoButton)
        m_pMonoStereoButton->setPressed(true, false);
}

void qvxModulePanel::OnTweakButton(wxCommandEvent&)
{
    // Only the press opens the tweak window; an event that leaves the button released does
    // nothing.
    if (m_pTweakButton && m_pTweakButton->isPressed() && m_pXiPlugin->isProductEngine())
        m_pXiPlugin->openModuleTweak(qvxPanelHandleOf(this));
}

void qvxModulePanel::OnTweakMenu(wxCommandEvent&)
{
    // The flag is set only when there is a product engine, so this test also covers the use of
    // m_pXiPlugin below.
    if (!(headerButtonFlags() & QVX_BUTTON_TWEAK) || !m_pTweakButton)
        return;
    // The menu does not touch the button, so it is shown pressed for the length of the call and
    // released afterwards.
    m_pTweakButton->setPressed(true, false);
    m_pXiPlugin->openModuleTweak(qvxPanelHandleOf(this));
    m_pTweakButton->setPressed(false, false);
}

// The module is reset and its new state copied out under the lock; the message and the buttons
// follow from those copies once the lock and the skipping have ended.
void qvxModulePanel::OnResetPreset(wxCommandEvent&)
{
    QVX_LOG(QVX_LOG_VERBOSE, "qvxModulePanel::OnResetPreset");
    if (!m_pModuleCore)
        return;
    bool active = false, stereo = false, prepared = true;
    std::string name;
    {
        // The stock settings are derived whole while the lock is held: the
        // audio thread plays silence meanwhile instead of waiting for them.
        std::optional<qvxSkippingEdit> skip;
        // The optional lets the skipping depend on there being an engine and still end with the
        // block, on the early return too. It begins before the lock is taken and ends after the
        // lock is released.
        if (m_pXiPlugin)
            skip.emplace(m_pXiPlugin);
        if (!callModuleLocked([&](Xi_miscCoreAccess* module) {
                prepared = qvxReprepareModule(module, [module] { module->resetPreset(); });
                name = module->getModuleName();
                active = module->isActive();
                stereo = module->getProcessChannels() == 2;
            }))
            return;
    }
    // Told only now, since a message can stay open for long and must hold up neither the lock nor
    // the audio.
    if (!prepared)
        qvxTellModuleLackedMemory(name);
    if (m_pEnableButton)
        m_pEnableButton->setPressed(active, false);
    if (m_pMonoStereoButton)
        m_pMonoStereoButton->setPressed(stereo, false);
    OnReflectPresetOnGUI();
}

void qvxModulePanel::OnLoadPreset(wxCommandEvent&)
{
    QVX_LOG(QVX_LOG_VERBOSE, "qvxModulePanel::OnLoadPreset");
    if (!m_pModuleCore)
        return;
    auto selector = qvxMakeFileSelector(getRackGUI(), wxGetTranslation("File Selector").utf8_string());
    const std::string folder = qvxModuleParamsFolder();
    selector->showOpen(folder, folder, {m_pModuleCore->getModuleName()}, "Load module parameters");
    selector->ShowModal();
    const std::string path = selector->getPath();
    // An empty path means no file was chosen, and the module is left as it is. The controls are
    // brought up to date below in either case.
    if (!path.empty()) {
        QVX_LOG(QVX_LOG_VERBOSE, "qvxModulePanel::OnLoadPreset");
        // The module may have left the chain while the selector was open.
        callModule([this, &path](Xi_miscCoreAccess* module) { qvxLoadModuleParams(m_pXiPlugin, module, path); });
    }
    reflectPresetOnGUI(true);
}

void qvxModulePanel::OnSavePreset(wxCommandEvent&)
{
    QVX_LOG(QVX_LOG_VERBOSE, "qvxModulePanel::OnSavePreset");
    if (!m_pModuleCore)
        return;
    auto selector = qvxMakeFileSelector(getRackGUI(), wxGetTranslation("File Selector").utf8_string());
    const std::string folder = qvxModuleParamsFolder();
    selector->showSave(folder, folder, {m_pModuleCore->getModuleName()}, "Save module parameters");
    selector->ShowModal();
    const std::string path = selector->getPath();
    // As in OnLoadPreset, the module is reached through callModule, because it may have gone while
    // the selector was open. Nothing needs reflecting on the controls after a save.
    if (!path.empty())
        callModule([this, &path](Xi_miscCoreAccess* module) { qvxSaveModuleParams(m_pXiPlugin, module, path); });
}

// Controls do not know their parameter number; the handler of their value event does. So the field
// is set to -1, the event is sent, and whatever the handler noted is the answer. The handler runs
// in full, with the value the control already has. Without a menu control the result is -1 and no
// message; a control whose handler notes nothing gets the message.
int32_t qvxModulePanel::findControlParameter()
{
    qvxControl* control = qvxControl::takeMenuControl();
    if (!control)
        return -1;
    m_lastParameter = -1;
    control->sendValueEvent();
    if (m_lastParameter != -1)
        return m_lastParameter;
    qvxMessage(QVX_MSG_OK, "This control cannot be mapped to a midi event.");
    return -1;
}

void qvxModulePanel::OnMidiLearn(wxCommandEvent&)
{
    const int32_t parameter = findControlParameter();
    if (parameter == -1)
        return;
    // A slot without module maps the engine's own parameters, which the map
    // keeps at module position -1.
    const int32_t module = m_pModuleCore ? m_pXiPlugin->getModuleIndex(m_pModuleCore) : -1;
    // The module goes in as its present position in the chain, looked up at this moment because
    // chain edits can shift it.
    m_pXiPlugin->openMidiMap(qvxWindowHandleOf(this), module, parameter);
}

void qvxModulePanel::OnMidiClear(wxCommandEvent&)
{
    const int32_t parameter = findControlParameter();
    if (parameter == -1)
        return;
    // The module position is found as in OnMidiLearn, -1 for a slot without module, so that
    // clearing names the same parameter that learning did.
    const int32_t module = m_pModuleCore ? m_pXiPlugin->getModuleIndex(m_pModuleCore) : -1;
    m_pXiPlugin->addMidiMapEntry(module, parameter, -1, -1);
}
