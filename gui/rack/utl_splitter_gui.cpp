/*
 * Builds two kinds of splitter slot from the skin's panels and keeps the merge slot's controls in
 * step with the module's parameters. Both slots load their panel through loadFace and give up
 * before looking for any child window if that fails. In the merge slot, a moved control sends its
 * reading to the module, while OnReflectPresetOnGUI goes the other way and copies the stored
 * parameters into the controls. Child pointers may be null, because a skin can leave controls out,
 * so they are tested before each use.
 */
#include "gui/rack/utl_splitter_gui.h"

#include "widgets/controls/qvxControl.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticText.h"

#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>

namespace {

// The skin's panel into the slot; a skin without it leaves the slot its
// name plate (setUpPanel makes the window).
bool loadFace(qvxModulePanel* panel, const char* resource)
{
    // Silences wxWidgets' own log messages until this function returns, so a panel absent from the
    // skin does not also raise the library's error.
    wxLogNull quiet;
    // Two-step creation: the resource system makes the window for the existing panel object, which
    // must not have a window yet.
    if (wxXmlResource::Get()->LoadPanel(panel, panel->m_pParent, resource))
        return true;
    QVX_LOG(QVX_LOG_WARNING, "The skin has no panel %s", resource);
    return false;
}

}  // namespace

// ---------------------------------------------------------------- chain A and B

utl_splitter_a_gui::utl_splitter_a_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                                       const wxPoint& position)
    : qvxModulePanel(parent, module, engine, position)
{
}

bool utl_splitter_a_gui::setChainB()
{
    // Call this before OnCreatePanelAndControls, which writes the chain letter into the caption
    // once; getBackgroundName reads the flag afresh on each call.
    m_isChainB = true;
    return true;
}

wxString utl_splitter_a_gui::getBackgroundName()
{
    return m_isChainB ? "utl_splitter_b_background.jpg" : "utl_splitter_a_background.jpg";
}

void utl_splitter_a_gui::getButtonPosition(wxPoint& position)
{
    // The base class goes first so that its x stays and only y is replaced.
    qvxModulePanel::getButtonPosition(position);
    position.y = 4;
}

bool utl_splitter_a_gui::OnCreatePanelAndControls()
{
    if (!loadFace(this, "IDS_UTL_SPLITTER_GUI"))
        return false;
    if (auto* say = dynamic_cast<qvxStaticText*>(FindWindow(XRCID("IDS_SAY_CHAIN"))))
        say->setLabel(wxString("Signal chain ") + (m_isChainB ? "B" : "A"));
    Layout();
    return true;
}

// ---------------------------------------------------------------- merge

// clang-format off
wxBEGIN_EVENT_TABLE(utl_splitter_merge_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_PAN_A"), utl_splitter_merge_gui::OnPanA)
    EVT_COMMAND_SCROLL(XRCID("IDS_PAN_B"), utl_splitter_merge_gui::OnPanB)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIX"), utl_splitter_merge_gui::OnMix)
    EVT_BUTTON(XRCID("IDS_INVERT"), utl_splitter_merge_gui::OnInvert)
    EVT_BUTTON(XRCID("IDS_RESET_BLEND"), utl_splitter_merge_gui::OnResetBlend)
wxEND_EVENT_TABLE()
// clang-format on

utl_splitter_merge_gui::utl_splitter_merge_gui(wxWindow* parent, Xi_miscCoreAccess* module,
                                               Xi_miscNativeAccess* engine, const wxPoint& position)
    : qvxModulePanel(parent, module, engine, position)
{
}

bool utl_splitter_merge_gui::OnCreatePanelAndControls()
{
    if (!loadFace(this, "IDS_UTL_SPLITTER_MERGE_GUI"))
        return false;
    // The cast gives null both for a missing window and for one of another class, so the handlers
    // need only one test.
    m_pPanA = dynamic_cast<qvxControl*>(FindWindow(XRCID("IDS_PAN_A")));
    m_pPanB = dynamic_cast<qvxControl*>(FindWindow(XRCID("IDS_PAN_B")));
    m_pMix = dynamic_cast<qvxControl*>(FindWindow(XRCID("IDS_MIX")));
    m_pInvert = dynamic_cast<qvxPushButton*>(FindWindow(XRCID("IDS_INVERT")));
    m_pSayBlend = dynamic_cast<qvxStaticText*>(FindWindow(XRCID("IDS_SAY_BLEND")));
    Layout();
    return true;
}

// Mirroring comes before rounding, so the whole number is taken from the value the module
// receives. In integer mode the value is rounded down and then held to the whole numbers inside
// the range: with a range of 0.5 to 9.7, a value of 0.7 floors to 0 and is raised to 1. The range
// must contain a whole number, since std::clamp needs its lower bound not above its upper one.
float utl_splitter_merge_gui::controlValue(const qvxControl* control)
{
    float v = control->m_reversed ? control->mirrored(control->fValue) : control->fValue;
    if (control->integerMode())
        v = std::clamp(std::floor(v), std::ceil(control->fMin), std::floor(control->fMax));
    return v;
}

wxString utl_splitter_merge_gui::blendText(float mix)
{
    // Truncated toward zero; a value beyond int's range is no mix.
    const int m = std::isfinite(mix) ? int(std::clamp(mix, -1e6f, 1e6f)) : 0;
    // The first share is derived from the truncated second one, so the two add up to 100: a mix of
    // 33.9 gives "67/33". A value that is not finite counts as 0 and gives "100/0".
    return wxString::Format("%d/%d", 100 - m, m);
}

void utl_splitter_merge_gui::OnPanA(wxScrollEvent&)
{
    if (m_pPanA)
        setParameterFloat(kPanA, controlValue(m_pPanA), true);
}

void utl_splitter_merge_gui::OnPanB(wxScrollEvent&)
{
    if (m_pPanB)
        setParameterFloat(kPanB, controlValue(m_pPanB), true);
}

void utl_splitter_merge_gui::OnMix(wxScrollEvent&)
{
    if (!m_pMix)
        return;
    // One reading serves both the parameter and the label, so they cannot disagree.
    const float mix = controlValue(m_pMix);
    setParameterFloat(kMix, mix, true);
    if (m_pSayBlend)
        m_pSayBlend->setLabel(blendText(mix));
}

void utl_splitter_merge_gui::OnInvert(wxCommandEvent&)
{
    if (m_pInvert)
        setParameterBool(kInvert, m_pInvert->isPressed(), false);
}

void utl_splitter_merge_gui::OnResetBlend(wxCommandEvent&)
{
    // The reset is not the player's gesture on a control: the host is not told.
    setParameterFloat(kMix, 50.0f, false);
    // Reading the parameters back moves the mix control and rewrites the label, which the write
    // above does not do here.
    OnReflectPresetOnGUI();
}

void utl_splitter_merge_gui::OnReflectPresetOnGUI()
{
    // Shared by the three reads below; it is used only after a read has succeeded, so a failed one
    // leaves its control as it was.
    float value = 0.0f;
    if (m_pPanA && getParameterFloat(kPanA, value))
        m_pPanA->setValue(value);
    if (m_pPanB && getParameterFloat(kPanB, value))
        m_pPanB->setValue(value);
    // The label follows the parameter even when the skin has no mix control.
    if (getParameterFloat(kMix, value)) {
        if (m_pMix)
            m_pMix->setValue(value);
        if (m_pSayBlend)
            m_pSayBlend->setLabel(blendText(value));
    }
    // Stands as pressed unless the read below replaces it, because that call's result is not
    // tested.
    bool invert = true;
    getParameterBool(kInvert, invert);
    if (m_pInvert)
        m_pInvert->setPressed(invert, false);
}
