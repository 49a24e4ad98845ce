/*
 * Links the presence, master and output knobs of power_05 to its parameters. The reflect brings
 * stored values to the knobs, and each scroll handler sends its knob's value back under the id
 * that the reflect reads.
 */
#include "CorvaneTrionGui/panels/poweramps/power_05_gui.h"

#include "CorvaneTrion/params/ids/power_05Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(power_05_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), power_05_gui::OnKnobPresence)
    EVT_COMMAND_SCROLL(XRCID("IDS_MASTER"), power_05_gui::OnKnobMaster)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), power_05_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool power_05_gui::OnCreatePanelAndControls()
{
    // The knobs are searched for by name in this face, so it has to be loaded before them. A
    // missing knob does not make the result false.
    const bool loaded = loadFace("IDS_POWER_05_GUI");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    m_pMaster = lookUp<qvxControl>("IDS_MASTER");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    return loaded;
}

void power_05_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    // Reads the values back once the controls have been enabled or disabled.
    OnReflectPresetOnGUI();
}

void power_05_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pMaster, power_05Ids::kMaster, value);
    showFloat(m_pOutputAdjust, power_05Ids::kOutputAdjust, value);
    showFloat(m_pPresence, power_05Ids::kPresence, value);
}

void power_05_gui::OnKnobPresence(wxScrollEvent&)
{
    sendKnob(m_pPresence, power_05Ids::kPresence);
}

void power_05_gui::OnKnobMaster(wxScrollEvent&)
{
    sendKnob(m_pMaster, power_05Ids::kMaster);
}

void power_05_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, power_05Ids::kOutputAdjust);
}
