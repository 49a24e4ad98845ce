/*
 * Builds the window of one rack slot and carries values between its controls and its module.
 * setUpPanel does the building once: it loads the skin bitmap, lets the subclass create its
 * controls, adds the header buttons and binds the controls to the bitmap, or falls back to an
 * empty panel when there is no usable bitmap. Parameter calls go to the module if the slot has one
 * and otherwise to the engine. reflectPresetOnGUI brings state back the other way, either at once
 * or through a queued menu event.
 */
#include "primitives/qvxModulePanel/qvxModulePanel.h"

#include "primitives/qvxAudioPlugin/Xi_miscCoreAccess.h"
#include "primitives/qvxAudioPlugin/Xi_miscNativeAccess.h"
#include "primitives/qvxAudioPlugin/qvxGUISink.h"
#include "primitives/qvxBase/qvxAppPaths.h"
#include "primitives/qvxBitmap/qvxBitmap.h"
#include "primitives/qvxControl/qvxControl.h"
#include "primitives/qvxMessage/qvxLog.h"
#include "primitives/qvxMessage/qvxMessage.h"
#include "primitives/qvxPushButton/qvxPushButton.h"
#include "primitives/qvxTextDisplay/qvxTextDisplay.h"

#include <wx/dcclient.h>
#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(qvxModulePanel, wxPanel)
    EVT_PAINT(qvxModulePanel::OnPaint)
    EVT_ERASE_BACKGROUND(qvxModulePanel::OnEraseBackground)
    EVT_MENU(XRCID("IDS_RESET"), qvxModulePanel::OnResetPreset)
    EVT_BUTTON(XRCID("IDS_LOAD_PRESET"), qvxModulePanel::OnLoadPreset)
    EVT_MENU(XRCID("IDS_LOAD_PRESET"), qvxModulePanel::OnLoadPreset)
    EVT_BUTTON(XRCID("IDS_SAVE_PRESET"), qvxModulePanel::OnSavePreset)
    EVT_MENU(XRCID("IDS_SAVE_PRESET"), qvxModulePanel::OnSavePreset)
    EVT_MENU(XRCID("IDS_FORCE_MONO"), qvxModulePanel::OnForceMono)
    EVT_MENU(XRCID("IDS_FORCE_STEREO"), qvxModulePanel::OnForceStereo)
    EVT_BUTTON(XRCID("IDS_TWEAK"), qvxModulePanel::OnTweakButton)
    EVT_MENU(XRCID("IDS_TWEAK"), qvxModulePanel::OnTweakMenu)
    EVT_BUTTON(XRCID("IDS_ENABLE_MODULE"), qvxModulePanel::OnEnableButton)
    EVT_BUTTON(XRCID("IDS_BUTTON_MONO_STEREO"), qvxModulePanel::OnMonoStereoButton)
    EVT_MENU(XRCID("IDS_QVX_CONTROL_MIDI_LEARN"), qvxModulePanel::OnMidiLearn)
    EVT_MENU(XRCID("IDS_QVX_CONTROL_MIDI_CLEAR"), qvxModulePanel::OnMidiClear)
    EVT_MENU(XRCID("IDS_ASYNC_REFLECT_GUI"), qvxModulePanel::OnAsyncReflectGUI)
    EVT_MOUSEWHEEL(qvxModulePanel::OnMouseWheel)
    EVT_BUTTON(XRCID("IDS_DEBUG_TOGGLE"), qvxModulePanel::OnDebugToggle)
wxEND_EVENT_TABLE()
// clang-format on

qvxModulePanel::qvxModulePanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                               const wxPoint& position)
    : m_pParent(parent), m_pModuleCore(module), m_pXiPlugin(engine), m_position(position)
{
    // Only the arguments are stored. The wxPanel base is default-constructed, so there is no
    // native window until setUpPanel runs.
    QVX_LOG(QVX_LOG_VERBOSE, "qvxModulePanel::qvxModulePanel");
}

qvxModulePanel::~qvxModulePanel()
{
    QVX_LOG(QVX_LOG_VERBOSE, "qvxModulePanel::~qvxModulePanel");
    // Borrowed from the rack, so it is dropped here and not deleted, unlike m_pBackground below.
    m_pRackBackground = nullptr;
    // Controls keep the address of m_pBackground: they must not paint after it is freed.
    DestroyChildren();
    delete m_pBackground;
    m_pBackground = nullptr;
    if (m_pModuleCore)
        m_pModuleCore->forgetGUI();
}

bool qvxModulePanel::setUpPanel()
{
    QVX_LOG(QVX_LOG_VERBOSE, "qvxModulePanel::setUpPanel");
    // The set-up is tried once. A later call returns true without doing anything, even if the
    // first one ended with the empty panel and returned false.
    if (m_setUp)
        return true;
    m_setUp = true;
    const wxString name = getBackgroundName();
    if (name.empty()) {
        QVX_LOG(QVX_LOG_WARNING, "No bitmap");
        OnCreateEmptyPanel();
        reflectPresetOnGUI(true);
        return false;
    }
    const std::string path = qvxDataFolder() + "/skins/" + name.utf8_string();
    m_pBackground = new qvxBitmap(wxString::FromUTF8(path), qvxBitmap::kAnyType);
    if (!m_pBackground->isUsable()) {
        QVX_LOG(QVX_LOG_WARNING, "Bitmap not ok");
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "Could not load file:\n\"%s\"", path.c_str());
        // A null m_pBackground is also what makes OnPaint turn to the rack's background for the
        // empty panel.
        delete m_pBackground;
        m_pBackground = nullptr;
        OnCreateEmptyPanel();
        reflectPresetOnGUI(true);
        return false;
    }
    QVX_LOG(QVX_LOG_VERBOSE, "Bitmap ok");
    OnCreatePanelAndControls();
    // OnCreatePanelAndControls may already have created the window, for instance from a resource.
    // Only a panel still without a handle gets a plain one here, since the buttons below need a
    // parent window.
    if (!GetHandle())
        Create(m_pParent, wxID_ANY, wxPoint(0, m_position.y), wxDefaultSize, wxTAB_TRAVERSAL);
    SetSize(0, m_position.y, m_pBackground->getWidth(), m_pBackground->getHeight());
    wxPoint group;
    getButtonPosition(group);
    createHeaderButtons(group.x, group.y);
    createDebugControls();
    // Has to follow the creation of all controls, because it walks the list of children that exist
    // at this moment.
    bindChildControls();
    if (m_pModuleCore && m_pEnableButton)
        m_pEnableButton->setPressed(m_pModuleCore->isActive(), false);
    reflectPresetOnGUI(true);
    // Comes after the buttons exist, so that an inactive module greys them out together with the
    // subclass's controls.
    if (m_pModuleCore)
        OnEnableDisable();
    return true;
}

// Ties the children to this panel: each control gets the background, the MIDI menu permission and
// the engine's callback. Without an engine the menu is off and the callback null.
void qvxModulePanel::bindChildControls()
{
    const wxWindowList children = GetChildren();
    for (wxWindow* child : children) {
        if (auto* control = dynamic_cast<qvxControl*>(child)) {
            const bool changed = control->m_ppBackgroundSource != &m_pBackground;
            // The control receives the address of the panel's pointer, not the bitmap, so it
            // follows a later change of m_pBackground. It is redrawn only when that address is new
            // to it, which spares a repaint when the binding is repeated.
            control->m_ppBackgroundSource = &m_pBackground;
            control->invalidateLabel();
            if (changed)
                control->refresh(false);
            control->m_midiMenuAllowed = m_pXiPlugin && m_pXiPlugin->isMidiMappingEnabled();
            control->m_pCallback = m_pXiPlugin ? m_pXiPlugin->getControlCallback() : nullptr;
        } else if (auto* display = dynamic_cast<qvxTextDisplay*>(child)) {
            display->m_pComposed.reset();
            display->Refresh(true);
        }
    }
}

bool qvxModulePanel::OnCreateEmptyPanel()
{
    const bool loaded = wxXmlResource::Get()->LoadPanel(this, m_pParent, "IDS_EMPTYPANEL");
    if (!loaded) {
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "Could not load empty panel. Please check the installation.");
        // Without the skin's panel the slot still needs a window to hold its place.
        if (!GetHandle())
            Create(m_pParent, wxID_ANY, wxPoint(0, m_position.y), wxSize(kEmptyWidth, kEmptyHeight));
    }
    Layout();
    // Whatever size the resource gave, an empty slot ends at 750 x 64.
    SetSize(kEmptyWidth, kEmptyHeight);
    return loaded;
}

void qvxModulePanel::OnEnableDisable()
{
    doEnableDisableAllControls();
}

// Enables or disables the children to match the module's active state, touching only those whose
// state differs. A slot without a module is left as it is.
void qvxModulePanel::doEnableDisableAllControls()
{
    QVX_LOG(QVX_LOG_VERBOSE, "qvxModulePanel::doEnableDisableAllControls");
    if (!m_pModuleCore)
        return;
    const bool active = m_pModuleCore->isActive();
    const int enableId = XRCID("IDS_ENABLE_MODULE");
    for (wxWindow* child : GetChildren())
        if (child->GetId() != enableId && child->IsEnabled() != active)
            child->Enable(active);
}

void qvxModulePanel::moveTo(int y)
{
    QVX_LOG(QVX_LOG_VERBOSE, "Moving panel to y = %d", y);
    const wxSize size = GetSize();
    // With this flag -1 is a real coordinate. Without it wxWidgets reads -1 as "keep the current
    // value", and a panel scrolled to y = -1 would stay where it was.
    SetSize(0, y, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
}

// With now false this only queues an event. The event table leads it to OnAsyncReflectGUI, which
// calls back with now true on the GUI thread.
void qvxModulePanel::reflectPresetOnGUI(bool now)
{
    if (!now) {
        wxCommandEvent* event = new wxCommandEvent(wxEVT_COMMAND_MENU_SELECTED, XRCID("IDS_ASYNC_REFLECT_GUI"));
        // QueueEvent takes ownership of the event, so it must not be deleted or used afterwards.
        QueueEvent(event);
        return;
    }
    if (m_pModuleCore && m_pEnableButton)
        m_pEnableButton->setPressed(m_pModuleCore->isActive(), false);
    // Pressed stands for stereo: two process channels press the button, one releases it.
    if (m_pModuleCore && m_pMonoStereoButton)
        m_pMonoStereoButton->setPressed(m_pModuleCore->getProcessChannels() == 2, false);
    OnReflectPresetOnGUI();
}

void qvxModulePanel::OnAsyncReflectGUI(wxCommandEvent&)
{
    reflectPresetOnGUI(true);
}

void qvxModulePanel::OnPaint(wxPaintEvent&)
{
    // Must be constructed even when there is nothing to draw. On Windows the area otherwise stays
    // invalid and paint events keep coming.
    wxPaintDC dc(this);
    if (m_pBackground && m_pBackground->isUsable())
        dc.DrawBitmap(m_pBackground->toWxBitmap(), 0, 0, false);
    else if (m_pRackBackground && m_pRackBackground->isUsable())
        dc.DrawBitmap(m_pRackBackground->toWxBitmap(), 0, 0, false);
}

void qvxModulePanel::OnMouseWheel(wxMouseEvent& event)
{
    QVX_LOG(QVX_LOG_STATUS, "Scroll wheel event in qvxModulePanel");
    if (m_pParent)
        m_pParent->GetEventHandler()->ProcessEvent(event);
}

void qvxModulePanel::setInitialParameters(wxCommandEvent&)
{
    // The last argument keeps this change out of the automation sent to the engine.
    setParameterBool(kDebugParameter, true, false);
}

qvxGUISink* qvxModulePanel::getRackGUI()
{
    return m_pXiPlugin ? m_pXiPlugin->getGUIPointer() : nullptr;
}

// The module has precedence over the engine, which takes the value only when the slot has no
// module. The id is remembered in either case, and even when both are null.
void qvxModulePanel::setParameterFloat(int32_t id, float value, bool notify)
{
    m_lastParameter = id;
    if (m_pModuleCore)
        m_pModuleCore->setParameterFloat(id, value);
    else if (m_pXiPlugin)
        m_pXiPlugin->setParameterFloat(id, value);
    // Automation goes through the engine even if the module took the value, and only after the
    // value has been set.
    if (notify && m_pXiPlugin)
        m_pXiPlugin->sendAutomationFloat(id, value);
}

void qvxModulePanel::setParameterInt(int32_t id, int32_t value, bool notify)
{
    m_lastParameter = id;
    if (m_pModuleCore)
        m_pModuleCore->setParameterInt(id, value);
    else if (m_pXiPlugin)
        m_pXiPlugin->setParameterInt(id, value);
    if (notify && m_pXiPlugin)
        m_pXiPlugin->sendAutomationInt(id, value);
}

void qvxModulePanel::setParameterBool(int32_t id, bool value, bool notify)
{
    m_lastParameter = id;
    if (m_pModuleCore)
        m_pModuleCore->setParameterBool(id, value);
    else if (m_pXiPlugin)
        m_pXiPlugin->setParameterBool(id, value);
    if (notify && m_pXiPlugin)
        m_pXiPlugin->sendAutomationBool(id, value);
}

// Text has no engine fallback and sends no automation: without a module it is dropped, though the
// id is still remembered.
void qvxModulePanel::setParameterData(int32_t id, const std::string& text)
{
    m_lastParameter = id;
    if (m_pModuleCore)
        m_pModuleCore->setParameterTextLocked(id, text);
}

// If there is a module its answer is final, and the engine is not asked when it returns false.
// With neither present the result is false and value stays untouched.
bool qvxModulePanel::getParameterFloat(int32_t id, float& value)
{
    if (m_pModuleCore)
        return m_pModuleCore->getParameterFloat(id, &value);
    return m_pXiPlugin && m_pXiPlugin->getParameterFloat(id, &value);
}

bool qvxModulePanel::getParameterInt(int32_t id, int32_t& value)
{
    if (m_pModuleCore)
        return m_pModuleCore->getParameterInt(id, &value);
    return m_pXiPlugin && m_pXiPlugin->getParameterInt(id, &value);
}

bool qvxModulePanel::getParameterBool(int32_t id, bool& value)
{
    if (m_pModuleCore)
        return m_pModuleCore->getParameterBool(id, &value);
    return m_pXiPlugin && m_pXiPlugin->getParameterBool(id, &value);
}

// Only a module can supply text; without one the result is false and text is unchanged.
bool qvxModulePanel::getParameterData(int32_t id, std::string& text)
{
    return m_pModuleCore && m_pModuleCore->getParameterTextLocked(id, &text);
}
