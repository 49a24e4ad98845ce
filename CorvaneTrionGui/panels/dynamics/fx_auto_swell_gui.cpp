/*
 * Passes four knob values between the panel and the auto-swell module: reflect shows what the
 * module holds, and each scroll handler sends its own knob. There is no timer and no state beyond
 * the control pointers.
 */
#include "CorvaneTrionGui/panels/dynamics/fx_auto_swell_gui.h"

#include "CorvaneTrion/params/ids/fx_auto_swellIds.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(fx_auto_swell_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_SENS"), fx_auto_swell_gui::OnKnobSens)
    EVT_COMMAND_SCROLL(XRCID("IDS_ATTACK"), fx_auto_swell_gui::OnKnobAttack)
    EVT_COMMAND_SCROLL(XRCID("IDS_DELAY"), fx_auto_swell_gui::OnKnobDelay)
    EVT_COMMAND_SCROLL(XRCID("IDS_MODULATION"), fx_auto_swell_gui::OnKnobModulation)
wxEND_EVENT_TABLE()

bool fx_auto_swell_gui::OnCreatePanelAndControls()
{
    // Load before lookup, because the controls come with the face. The return value tells of the
    // face alone, not of a missing knob.
    const bool loaded = loadFace("IDS_FX_AUTO_SWELL_GUI");
    m_pSens = lookUp<qvxControl>("IDS_SENS");
    m_pAttack = lookUp<qvxControl>("IDS_ATTACK");
    m_pDelay = lookUp<qvxControl>("IDS_DELAY");
    m_pModulation = lookUp<qvxControl>("IDS_MODULATION");
    return loaded;
}

void fx_auto_swell_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pSens, fx_auto_swellIds::kSensitivity, value);
    showFloat(m_pAttack, fx_auto_swellIds::kAttack, value);
    showFloat(m_pDelay, fx_auto_swellIds::kTriggerDelay, value);
    showFloat(m_pModulation, fx_auto_swellIds::kFilterColoring, value);
}

void fx_auto_swell_gui::OnKnobSens(wxScrollEvent&)
{
    sendKnob(m_pSens, fx_auto_swellIds::kSensitivity);
}

void fx_auto_swell_gui::OnKnobAttack(wxScrollEvent&)
{
    sendKnob(m_pAttack, fx_auto_swellIds::kAttack);
}

void fx_auto_swell_gui::OnKnobDelay(wxScrollEvent&)
{
    // The delay knob sets the trigger delay; reflect shows it from the same id.
    sendKnob(m_pDelay, fx_auto_swellIds::kTriggerDelay);
}

void fx_auto_swell_gui::OnKnobModulation(wxScrollEvent&)
{
    // The skin calls this knob modulation, but the parameter behind it is the filter colouring.
    // Reflect pairs them the same way, so change both places together.
    sendKnob(m_pModulation, fx_auto_swellIds::kFilterColoring);
}
