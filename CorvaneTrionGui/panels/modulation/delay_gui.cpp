/*
 * Runs the panels of both delay modules with one set of handlers. Creation looks up the full face
 * and then strips two taps when the panel's name is delay2_gui; refreshes and scroll events use
 * whatever pointers remain. The delay knob also carries a tip computed from its current reading,
 * which is renewed after a refresh and after each scroll. A tap on the button changes no knob
 * here: the new delay comes back through OnReflectPresetOnGUI.
 */
#include "CorvaneTrionGui/panels/modulation/delay_gui.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "CorvaneTrion/params/ids/delayIds.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

#include <cstring>

namespace {

// Takes a tap control and its label off the panel.
void removeTap(wxWindow* panel, qvxControl*& tap, const char* labelId)
{
    // tap is a reference to the panel's own member, so clearing it here keeps later refreshes from
    // using a destroyed control.
    if (tap) {
        tap->Destroy();
        tap = nullptr;
    }
    // The panel keeps no pointer to the label, so it is searched for by its XRC id; one that is
    // not found is skipped.
    if (wxWindow* label = panel->FindWindow(XRCID(labelId)))
        label->Destroy();
}

}  // namespace

wxBEGIN_EVENT_TABLE(delay_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_DELAY"), delay_gui::OnKnobDelay)
    EVT_COMMAND_SCROLL(XRCID("IDS_TAP_DIRECT"), delay_gui::OnKnobTapDirect)
    EVT_COMMAND_SCROLL(XRCID("IDS_TAP1"), delay_gui::OnKnobTap1)
    EVT_COMMAND_SCROLL(XRCID("IDS_TAP2"), delay_gui::OnKnobTap2)
    EVT_COMMAND_SCROLL(XRCID("IDS_TAP3"), delay_gui::OnKnobTap3)
    EVT_COMMAND_SCROLL(XRCID("IDS_FEEDBACK"), delay_gui::OnKnobFeedback)
    EVT_COMMAND_SCROLL(XRCID("IDS_DEPTH"), delay_gui::OnKnobDepth)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIX"), delay_gui::OnKnobMix)
    EVT_BUTTON(XRCID("IDS_TAP"), delay_gui::OnButtonTap)
wxEND_EVENT_TABLE()

wxString delay_gui::delayTip(float ms)
{
    // The text is a tip format: a '%' would be read as a conversion.
    if (!(ms > 0.0f))
        return wxString::Format("Delay: %.0f ms\n(Press and hold SHIFT for greater precision.)", double(ms));
    // Only a delay above 0 gets this far, a NaN having failed the test too, so the division has a
    // usable divisor: 500 ms gives 60000 / 500 = 120 BPM. Both numbers are rounded for display
    // only, and the tempo is worked out from the unrounded delay.
    return wxString::Format("Delay: %.0f ms (%.0f BPM)\n(Press and hold SHIFT for greater precision.)", double(ms),
                            60000.0 / double(ms));
}

bool delay_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_DELAY_GUI");
    m_pDelay = lookUp<qvxControl>("IDS_DELAY");
    m_pTapDirect = lookUp<qvxControl>("IDS_TAP_DIRECT");
    m_pTap1 = lookUp<qvxControl>("IDS_TAP1");
    m_pTap2 = lookUp<qvxControl>("IDS_TAP2");
    m_pTap3 = lookUp<qvxControl>("IDS_TAP3");
    m_pFeedback = lookUp<qvxControl>("IDS_FEEDBACK");
    m_pDepth = lookUp<qvxControl>("IDS_DEPTH");
    m_pMix = lookUp<qvxControl>("IDS_MIX");
    m_pTap = lookUp<qvxPushButton>("IDS_TAP");
    // Each click is one tap: the button never lets itself go; the module's
    // reflect after a tap, or the mouse, releases it.
    if (m_pTap)
        m_pTap->m_repeatDelay = -1;
    // This has to follow the lookups, which would otherwise fill the two pointers again or leave
    // removeTap nothing to destroy. The comparison is with the panel's name, so renaming
    // delay2_gui would leave all the taps in place.
    if (panelName() == "delay2_gui") {
        removeTap(this, m_pTap3, "ID_QVXSTATICTEXT4");
        removeTap(this, m_pTap2, "ID_QVXSTATICTEXT3");
        // The sizers are laid out again now that four windows may have gone.
        Layout();
    }
    return loaded;
}

void delay_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pDelay, delayIds::kDelay, value);
    showFloat(m_pTapDirect, delayIds::kDirectTap, value);
    showFloat(m_pTap1, delayIds::kTap1, value);
    // On a delay2_gui panel this call and the next pass a null control.
    showFloat(m_pTap2, delayIds::kTap2, value);
    showFloat(m_pTap3, delayIds::kTap3, value);
    showFloat(m_pFeedback, delayIds::kFeedback, value);
    showFloat(m_pMix, delayIds::kMix, value);
    showFloat(m_pDepth, delayIds::kDepth, value);
    if (m_pTap)
        m_pTap->setPressed(false, false);
    // The tip is made from the knob's reading and not from value, so it has to come after the knob
    // has been set above; value holds the depth by now.
    showDelayTip(false);
}

void delay_gui::showDelayTip(bool now)
{
    // The reading passes through knobReading, so the tip follows the control even when the module
    // has not answered yet.
    if (m_pDelay)
        m_pDelay->setToolTip(delayTip(knobReading(*m_pDelay)), now);
}

void delay_gui::OnKnobDelay(wxScrollEvent&)
{
    sendKnob(m_pDelay, delayIds::kDelay);
    // A scroll passes true and a refresh false, which setToolTip receives as its second argument.
    showDelayTip(true);
}

void delay_gui::OnKnobTapDirect(wxScrollEvent&)
{
    sendKnob(m_pTapDirect, delayIds::kDirectTap);
}

void delay_gui::OnKnobTap1(wxScrollEvent&)
{
    sendKnob(m_pTap1, delayIds::kTap1);
}

void delay_gui::OnKnobTap2(wxScrollEvent&)
{
    sendKnob(m_pTap2, delayIds::kTap2);
}

void delay_gui::OnKnobTap3(wxScrollEvent&)
{
    sendKnob(m_pTap3, delayIds::kTap3);
}

void delay_gui::OnKnobFeedback(wxScrollEvent&)
{
    sendKnob(m_pFeedback, delayIds::kFeedback);
}

void delay_gui::OnKnobDepth(wxScrollEvent&)
{
    sendKnob(m_pDepth, delayIds::kDepth);
}

void delay_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, delayIds::kMix);
}

void delay_gui::OnButtonTap(wxCommandEvent&)
{
    // One tap, not told to the host; the module posts the reflect that shows
    // the delay it derived.
    setParameterBool(delayIds::kTapTempo, true, false);
}
