/*
 * Builds a rack slot's window and carries values between its controls and its module. setUpPanel
 * picks one of three faces: the skin image with the panel's own controls, a name plate when a
 * module's image fails, or the empty panel. It then shows the module's state through
 * reflectPresetOnGUI. Parameter calls go to the module if the slot was given one and otherwise to
 * the engine. Module access runs through callModule or callModuleLocked, which do nothing once the
 * module has left the chain, so results keep their preset defaults. Controls share the slot's
 * picture through the address of m_pBackground, which ties their lifetime to it.
 */
#include "gui/modulepanel/qvxModulePanel.h"
#include "gui/modulepanel/qvxRackAccess.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "engine/core/qvxGUISink.h"
#include "gui/chooser/qvxKindTexts.h"
#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxMissingSkinFiles.h"
#include "widgets/controls/qvxControl.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxTextDisplay.h"

#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/log.h>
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
    EVT_LEFT_DOWN(qvxModulePanel::OnMouseDown)
    EVT_RIGHT_DOWN(qvxModulePanel::OnMouseDown)
    EVT_LEFT_UP(qvxModulePanel::OnMouseUp)
    EVT_RIGHT_UP(qvxModulePanel::OnMouseUp)
    EVT_MOTION(qvxModulePanel::OnMouseMotion)
    EVT_MOUSE_CAPTURE_LOST(qvxModulePanel::OnCaptureLost)
    EVT_MENU(XRCID("IDS_REPLACE_MODULE"), qvxModulePanel::OnReplaceModule)
    EVT_MENU(XRCID("IDS_INSERT_MODULE_BEFORE"), qvxModulePanel::OnInsertModuleBefore)
    EVT_MENU(XRCID("IDS_INSERT_MODULE_AFTER"), qvxModulePanel::OnInsertModuleAfter)
    EVT_MENU(XRCID("IDS_DELETE_MODULE"), qvxModulePanel::OnDeleteModule)
    EVT_MENU(XRCID("IDS_DELETE_ALL_MODULES"), qvxModulePanel::OnDeleteAllModules)
    EVT_MENU(XRCID("IDS_INSERT_MODULE_LAST"), qvxModulePanel::OnInsertModuleLast)
    EVT_BUTTON(XRCID("IDS_INSERT_MODULE_LAST"), qvxModulePanel::OnInsertModuleLast)
wxEND_EVENT_TABLE()
// clang-format on

qvxModulePanel::qvxModulePanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                               const wxPoint& position)
    : m_pParent(parent), m_pModuleCore(module), m_pXiPlugin(engine), m_position(position)
{
    // The wxPanel base is default-constructed, so no native window exists yet. setUpPanel or one
    // of its helpers makes it later, hence the GetHandle() tests before each Create.
    QVX_LOG(QVX_LOG_VERBOSE, "qvxModulePanel::qvxModulePanel");
    const std::string folder = qvxDataFolder();
    // Without a data folder m_deleteImage stays null.
    if (!folder.empty())
        m_deleteImage = qvxBitmap::getSharedBitmap(wxString::FromUTF8(folder + "/skins/deletemodule.png"));
}

// The order matters: a running drag ends while the slot is still whole, the children go before the
// picture they point to, and the module is told to forget this GUI unless it has left the chain.
qvxModulePanel::~qvxModulePanel()
{
    QVX_LOG(QVX_LOG_VERBOSE, "qvxModulePanel::~qvxModulePanel");
    // The rack owns this picture, so the pointer is dropped and not deleted.
    m_pRackBackground = nullptr;
    if (m_dragging)
        endDrag();
    // Controls keep the address of m_pBackground: they must not paint after it is freed.
    DestroyChildren();
    delete m_pBackground;
    m_pBackground = nullptr;
    // A module that left the chain may be deleted already.
    if (m_pModuleCore && !m_moduleGone.load())
        m_pModuleCore->forgetGUI();
    // Pairs with getSharedBitmap in the constructor. The image is shared, so it is released here
    // and not deleted.
    qvxBitmap::releaseSharedBitmap(m_deleteImage);
    m_deleteImage = nullptr;
}

bool qvxModulePanel::moduleIsActive()
{
    // Stays false when the slot has no module or the module has left the chain, since the lambda
    // is not run then.
    bool active = false;
    callModuleLocked([&active](Xi_miscCoreAccess* module) { active = module->isActive(); });
    return active;
}

wxDropTarget* qvxModulePanel::GetDropTarget() const
{
    // A cross-cast from the sink interface to the window class; it gives null when the rack GUI is
    // not a window.
    auto* rackWindow = m_pXiPlugin ? dynamic_cast<wxWindow*>(m_pXiPlugin->getGUIPointer()) : nullptr;
    // If the rack GUI were this very panel, the virtual call below would come straight back here
    // without end, so that case takes the base's own target.
    if (rackWindow && rackWindow != this)
        return rackWindow->GetDropTarget();
    return wxPanel::GetDropTarget();
}

// A first call returns true when the skin image loaded and false when a substitute face was made.
// A repeated call returns true at once and builds nothing.
bool qvxModulePanel::setUpPanel()
{
    QVX_LOG(QVX_LOG_VERBOSE, "qvxModulePanel::setUpPanel");
    if (m_setUp)
        return true;
    // Set before the work starts, so a face that fails to load is not tried again.
    m_setUp = true;
    const wxString name = getBackgroundName();
    if (name.empty()) {
        QVX_LOG(QVX_LOG_VERBOSE, "No bitmap");
        OnCreateEmptyPanel();
        reflectPresetOnGUI(true);
        return false;
    }
    const std::string path = qvxDataFolder() + "/skins/" + name.utf8_string();
    m_pBackground = new qvxBitmap(wxString::FromUTF8(path), qvxBitmap::kAnyType);
    if (!m_pBackground->isUsable()) {
        QVX_LOG(QVX_LOG_WARNING, "Bitmap not ok");
        // A file the collector accepts is not reported here; the box appears just for one it
        // declines.
        if (!qvxCollectMissingSkinFile(path))
            qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "%s", qvxUnloadableSkinFileText(path).c_str());
        // Cleared before the fallback: createNamePlate assigns a new bitmap to the pointer, and
        // OnPaint tests it to choose what to draw.
        delete m_pBackground;
        m_pBackground = nullptr;
        if (m_pModuleCore) {
            createNamePlate();
            return false;
        }
        OnCreateEmptyPanel();
        reflectPresetOnGUI(true);
        return false;
    }
    QVX_LOG(QVX_LOG_VERBOSE, "Bitmap ok");
    // Runs before the handle test because an override may create the window itself; the base
    // version creates nothing, and then the plain Create below does it.
    OnCreatePanelAndControls();
    if (!GetHandle())
        Create(m_pParent, wxID_ANY, wxPoint(0, m_position.y), wxDefaultSize, wxTAB_TRAVERSAL);
    // The image's pixel size becomes the slot's size, and x is fixed at 0.
    SetSize(0, m_position.y, m_pBackground->getWidth(), m_pBackground->getHeight());
    wxPoint group;
    getButtonPosition(group);
    createHeaderButtons(group.x, group.y);
    createDebugControls();
    // Must follow the calls that make controls: it walks the children present now, so one added
    // later would have no background source or callback.
    bindChildControls();
    if (m_pModuleCore && m_pEnableButton)
        m_pEnableButton->setPressed(moduleIsActive(), false);
    reflectPresetOnGUI(true);
    if (m_pModuleCore)
        OnEnableDisable();
    return true;
}

void qvxModulePanel::bindChildControls()
{
    // Iterates over a copy of the child list.
    const wxWindowList children = GetChildren();
    for (wxWindow* child : children) {
        if (auto* control = dynamic_cast<qvxControl*>(child)) {
            const bool changed = control->m_ppBackgroundSource != &m_pBackground;
            // The control gets the address of the pointer, not the bitmap, so it follows
            // m_pBackground when that is replaced or set to null.
            control->m_ppBackgroundSource = &m_pBackground;
            control->invalidateLabel();
            // A second binding to the same slot does not repaint the control for its background.
            if (changed)
                control->refresh(false);
            control->m_midiMenuAllowed = m_pXiPlugin && m_pXiPlugin->isMidiMappingEnabled();
            control->m_pCallback = m_pXiPlugin ? m_pXiPlugin->getControlCallback() : nullptr;
        } else if (auto* display = dynamic_cast<qvxTextDisplay*>(child)) {
            // Drops the display's composed picture, so that the repaint does not reuse one made
            // over an earlier background.
            display->m_pComposed.reset();
            display->Refresh(true);
        }
    }
}

bool qvxModulePanel::OnCreateEmptyPanel()
{
    bool loaded = false;
    {
        // A skin without the panel is our message, not a toolkit error box.
        wxLogNull quiet;
        loaded = wxXmlResource::Get()->LoadPanel(this, m_pParent, "IDS_EMPTYPANEL");
    }
    if (!loaded) {
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "Could not load empty panel. Please check the installation.");
        // Without the skin's panel the slot still needs a window to hold its place.
        if (!GetHandle())
            Create(m_pParent, wxID_ANY, wxPoint(0, m_position.y), wxSize(kEmptyWidth, kEmptyHeight));
    }
    Layout();
    // Applies to both outcomes, so the slot measures 750 by 64 whether the skin's panel or the
    // bare window was made.
    SetSize(kEmptyWidth, kEmptyHeight);
    return loaded;
}

// Expects m_pBackground to be null on entry, as setUpPanel leaves it: the pointer is overwritten
// without a delete.
void qvxModulePanel::createNamePlate()
{
    std::string kind;
    // The name is copied into a string under the lock, with a null name becoming an empty one, so
    // the drawing below needs no lock.
    callModuleLocked([&kind](Xi_miscCoreAccess* module) { kind = module->getModuleName() ? module->getModuleName() : ""; });
    m_pBackground = new qvxBitmap(kEmptyWidth, kEmptyHeight);
    m_pBackground->fillColour(wxColour(58, 58, 58), true);
    m_pBackground->m_textColour = wxColour(235, 235, 235);
    m_pBackground->m_textSize = 16;
    m_pBackground->m_textBold = true;
    const wxString name = qvxKindDisplayName(kind);
    int width = 0, height = 0;
    m_pBackground->getTextExtent(name, &width, &height);
    // Centres the text vertically: a name 20 pixels high on the 64-pixel plate starts at y = (64 -
    // 20) / 2 = 22.
    m_pBackground->drawText(name, 16, (kEmptyHeight - height) / 2, 1.0f);
    if (!GetHandle())
        Create(m_pParent, wxID_ANY, wxPoint(0, m_position.y), wxSize(kEmptyWidth, kEmptyHeight), wxTAB_TRAVERSAL);
    SetSize(0, m_position.y, kEmptyWidth, kEmptyHeight);
    // The base's place for the group: a panel's own place fits its own image.
    const wxPoint group(674, 5);
    createHeaderButtons(group.x, group.y);
    bindChildControls();
    if (m_pEnableButton)
        m_pEnableButton->setPressed(moduleIsActive(), false);
    reflectPresetOnGUI(true);
    // Called directly, so a panel's OnEnableDisable override does not run for the plate, whose own
    // controls were not created.
    doEnableDisableAllControls();
}

void qvxModulePanel::OnEnableDisable()
{
    doEnableDisableAllControls();
}

// Greys out or wakes the slot's children to match the module. The enable button is passed over, or
// a module switched off could not be switched on again from its slot. Without a module the
// children stay as they are.
void qvxModulePanel::doEnableDisableAllControls()
{
    QVX_LOG(QVX_LOG_VERBOSE, "qvxModulePanel::doEnableDisableAllControls");
    if (!m_pModuleCore)
        return;
    const bool active = moduleIsActive();
    const int enableId = XRCID("IDS_ENABLE_MODULE");
    for (wxWindow* child : GetChildren())
        if (child->GetId() != enableId && child->IsEnabled() != active)
            child->Enable(active);
}

void qvxModulePanel::moveTo(int y)
{
    QVX_LOG(QVX_LOG_VERBOSE, "Moving panel to y = %d", y);
    const wxSize size = GetSize();
    // wxWidgets reads a coordinate of -1 as "leave unchanged". The flag makes y = -1 a real
    // position, which a slot can reach when it lies partly above the visible area.
    SetSize(0, y, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
}

// With now false the work is posted and comes back through OnAsyncReflectGUI on the GUI thread;
// with now true it runs at once and must already be on that thread.
void qvxModulePanel::reflectPresetOnGUI(bool now)
{
    if (!now) {
        wxCommandEvent* event = new wxCommandEvent(wxEVT_COMMAND_MENU_SELECTED, XRCID("IDS_ASYNC_REFLECT_GUI"));
        // QueueEvent takes ownership of the event, so it is not deleted here.
        QueueEvent(event);
        return;
    }
    bool active = false, stereo = false;
    // Both values are read under one hold of the lock, so they belong to the same moment; the
    // buttons are set after it is released. Two process channels count as stereo, any other number
    // as mono.
    if (callModuleLocked([&](Xi_miscCoreAccess* module) {
            active = module->isActive();
            stereo = module->getProcessChannels() == 2;
        })) {
        if (m_pEnableButton)
            m_pEnableButton->setPressed(active, false);
        if (m_pMonoStereoButton)
            m_pMonoStereoButton->setPressed(stereo, false);
    }
    // Runs even without a reachable module, and also for the name plate and the empty panel, where
    // OnCreatePanelAndControls was not called. An override must therefore cope with controls that
    // do not exist.
    OnReflectPresetOnGUI();
}

void qvxModulePanel::OnAsyncReflectGUI(wxCommandEvent&)
{
    reflectPresetOnGUI(true);
}

void qvxModulePanel::OnPaint(wxPaintEvent&)
{
    // Created before any branch: a paint handler has to make a wxPaintDC even if it draws nothing,
    // or on Windows the area stays invalid and paint events keep coming.
    wxPaintDC dc(this);
    if (m_pBackground && m_pBackground->isUsable()) {
        dc.DrawBitmap(m_pBackground->toWxBitmap(), 0, 0, false);
    } else if (m_pRackBackground && m_pRackBackground->isUsable()) {
        dc.DrawBitmap(m_pRackBackground->toWxBitmap(), 0, 0, false);
    } else {
        // The background is never erased: without a picture the slot paints
        // its colour, or it would show whatever the screen held before.
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
    }
}

void qvxModulePanel::OnMouseWheel(wxMouseEvent& event)
{
    QVX_LOG(QVX_LOG_STATUS, "Scroll wheel event in qvxModulePanel");
    // Hands the wheel to the parent's handler, so turning it over a slot acts on the window that
    // holds the slots.
    if (m_pParent)
        m_pParent->GetEventHandler()->ProcessEvent(event);
}

void qvxModulePanel::setInitialParameters(wxCommandEvent&)
{
    // Passing false for notify sets the value without sending automation.
    setParameterBool(kDebugParameter, true, false);
}

qvxGUISink* qvxModulePanel::getRackGUI()
{
    return m_pXiPlugin ? m_pXiPlugin->getGUIPointer() : nullptr;
}

// The pointer decides the route: a slot whose module has left the chain does not fall back to the
// engine, and the value is dropped. Automation is sent through the engine after the value is set,
// and does not depend on whether the module took it.
void qvxModulePanel::setParameterFloat(int32_t id, float value, bool notify)
{
    m_lastParameter = id;
    if (m_pModuleCore)
        callModule([id, value](Xi_miscCoreAccess* module) { module->setParameterFloat(id, value); });
    else if (m_pXiPlugin)
        m_pXiPlugin->setParameterFloat(id, value);
    if (notify && m_pXiPlugin)
        m_pXiPlugin->sendAutomationFloat(id, value);
}

void qvxModulePanel::setParameterInt(int32_t id, int32_t value, bool notify)
{
    m_lastParameter = id;
    if (m_pModuleCore)
        callModule([id, value](Xi_miscCoreAccess* module) { module->setParameterInt(id, value); });
    else if (m_pXiPlugin)
        m_pXiPlugin->setParameterInt(id, value);
    if (notify && m_pXiPlugin)
        m_pXiPlugin->sendAutomationInt(id, value);
}

void qvxModulePanel::setParameterBool(int32_t id, bool value, bool notify)
{
    m_lastParameter = id;
    if (m_pModuleCore)
        callModule([id, value](Xi_miscCoreAccess* module) { module->setParameterBool(id, value); });
    else if (m_pXiPlugin)
        m_pXiPlugin->setParameterBool(id, value);
    if (notify && m_pXiPlugin)
        m_pXiPlugin->sendAutomationBool(id, value);
}

// Text has no engine route and sends no automation: without a module just the id is remembered.
void qvxModulePanel::setParameterData(int32_t id, const std::string& text)
{
    m_lastParameter = id;
    callModule([&id, &text](Xi_miscCoreAccess* module) { module->setParameterTextLocked(id, text); });
}

// False means the id is not known or the module could not be reached; in the latter case value is
// left untouched, so callers should give it a default or test the result.
bool qvxModulePanel::getParameterFloat(int32_t id, float& value)
{
    if (m_pModuleCore) {
        bool known = false;
        callModule([&](Xi_miscCoreAccess* module) { known = module->getParameterFloat(id, &value); });
        return known;
    }
    return m_pXiPlugin && m_pXiPlugin->getParameterFloat(id, &value);
}

bool qvxModulePanel::getParameterInt(int32_t id, int32_t& value)
{
    if (m_pModuleCore) {
        bool known = false;
        callModule([&](Xi_miscCoreAccess* module) { known = module->getParameterInt(id, &value); });
        return known;
    }
    return m_pXiPlugin && m_pXiPlugin->getParameterInt(id, &value);
}

bool qvxModulePanel::getParameterBool(int32_t id, bool& value)
{
    if (m_pModuleCore) {
        bool known = false;
        callModule([&](Xi_miscCoreAccess* module) { known = module->getParameterBool(id, &value); });
        return known;
    }
    return m_pXiPlugin && m_pXiPlugin->getParameterBool(id, &value);
}

bool qvxModulePanel::getParameterData(int32_t id, std::string& text)
{
    bool known = false;
    // Filling known by reference relies on callModule having run the lambda before it returns. As
    // with setParameterData, the engine is not asked when there is no module.
    callModule([&](Xi_miscCoreAccess* module) { known = module->getParameterTextLocked(id, &text); });
    return known;
}
