/*
 * Keeps three knobs, resonance, presence and output level, in step with the module's parameters.
 * The reflect carries stored values to the knobs, and the scroll handlers carry the user's changes
 * back. Both use the pointers that creation fills, so creation has to come first.
 */
#include "CorvaneTrionGui/panels/poweramps/power_tolvikHexan_gui.h"

#include "CorvaneTrion/params/ids/power_tolvikHexanIds.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(power_tolvikHexan_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_RESONANCE"), power_tolvikHexan_gui::OnKnobResonance)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), power_tolvikHexan_gui::OnKnobPresence)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), power_tolvikHexan_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool power_tolvikHexan_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_POWER_TOLVIKHexan_GUI");
    // These names must match the XRCID names in the event table, so that a scroll reaches the
    // handler that sends the same knob.
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pResonance = lookUp<qvxControl>("IDS_RESONANCE");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    return loaded;
}

void power_tolvikHexan_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    // Follows the enabling, so a switched module ends with its knobs showing the stored
    // parameters.
    OnReflectPresetOnGUI();
}

void power_tolvikHexan_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pResonance, power_tolvikHexanIds::kAmpResonance, value);
    showFloat(m_pPresence, power_tolvikHexanIds::kAmpPresence, value);
    showFloat(m_pOutputAdjust, power_tolvikHexanIds::kOutputAdjust, value);
}

void power_tolvikHexan_gui::OnKnobResonance(wxScrollEvent&)
{
    sendKnob(m_pResonance, power_tolvikHexanIds::kAmpResonance);
}

void power_tolvikHexan_gui::OnKnobPresence(wxScrollEvent&)
{
    sendKnob(m_pPresence, power_tolvikHexanIds::kAmpPresence);
}

void power_tolvikHexan_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, power_tolvikHexanIds::kOutputAdjust);
}
