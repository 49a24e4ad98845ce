/*
 * Connects the resonance, presence and output knobs of this power amp with its parameters.
 * Creation loads the face and finds the knobs, after which the reflect can show stored values and
 * the scroll handlers can send new ones. The reflect also runs at the end of each enable or
 * disable.
 */
#include "CorvaneTrionGui/panels/poweramps/power_tolvikFernhold_gui.h"

#include "CorvaneTrion/params/ids/power_tolvikFernholdIds.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(power_tolvikFernhold_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_RESONANCE"), power_tolvikFernhold_gui::OnKnobResonance)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), power_tolvikFernhold_gui::OnKnobPresence)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), power_tolvikFernhold_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool power_tolvikFernhold_gui::OnCreatePanelAndControls()
{
    // The face has to exist before its knobs can be found by name. The returned value covers the
    // loading only, so a knob that is not found goes unreported here.
    const bool loaded = loadFace("IDS_POWER_TOLVIKFERNHOLD_GUI");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pResonance = lookUp<qvxControl>("IDS_RESONANCE");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    return loaded;
}

void power_tolvikFernhold_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void power_tolvikFernhold_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pResonance, power_tolvikFernholdIds::kAmpResonance, value);
    showFloat(m_pPresence, power_tolvikFernholdIds::kAmpPresence, value);
    showFloat(m_pOutputAdjust, power_tolvikFernholdIds::kOutputAdjust, value);
}

void power_tolvikFernhold_gui::OnKnobResonance(wxScrollEvent&)
{
    // Sent under the same id that the reflect reads, so the knob comes back to this setting.
    sendKnob(m_pResonance, power_tolvikFernholdIds::kAmpResonance);
}

void power_tolvikFernhold_gui::OnKnobPresence(wxScrollEvent&)
{
    sendKnob(m_pPresence, power_tolvikFernholdIds::kAmpPresence);
}

void power_tolvikFernhold_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, power_tolvikFernholdIds::kOutputAdjust);
}
