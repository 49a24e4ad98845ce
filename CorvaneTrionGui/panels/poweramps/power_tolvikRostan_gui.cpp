/*
 * Handles a single knob, the output level: creation finds it, the reflect shows the stored value
 * on it, and the scroll handler sends it back.
 */
#include "CorvaneTrionGui/panels/poweramps/power_tolvikRostan_gui.h"

#include "CorvaneTrion/params/ids/power_tolvikRostanIds.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(power_tolvikRostan_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), power_tolvikRostan_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool power_tolvikRostan_gui::OnCreatePanelAndControls()
{
    // Loaded before the look-up, which searches this face by name; the result reports the loading
    // alone.
    const bool loaded = loadFace("IDS_POWER_TOLVIKROSTAN_GUI");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    return loaded;
}

void power_tolvikRostan_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pOutputAdjust, power_tolvikRostanIds::kOutputAdjust, value);
}

void power_tolvikRostan_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, power_tolvikRostanIds::kOutputAdjust);
}
