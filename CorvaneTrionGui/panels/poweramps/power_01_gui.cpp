/*
 * Passes the drive and output level of power_01 between two knobs and the module: the reflect
 * shows the stored values, and each scroll handler sends its own knob back under the same id.
 */
#include "CorvaneTrionGui/panels/poweramps/power_01_gui.h"

#include "CorvaneTrion/params/ids/power_01Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(power_01_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), power_01_gui::OnKnobDrive)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), power_01_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool power_01_gui::OnCreatePanelAndControls()
{
    // The face must be loaded before its controls can be looked up by name; only the loading
    // decides the result.
    const bool loaded = loadFace("IDS_POWER_01_GUI");
    m_pDrive = lookUp<qvxControl>("IDS_DRIVE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    return loaded;
}

void power_01_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pDrive, power_01Ids::kDrive, value);
    showFloat(m_pOutputAdjust, power_01Ids::kOutputAdjust, value);
}

void power_01_gui::OnKnobDrive(wxScrollEvent&)
{
    sendKnob(m_pDrive, power_01Ids::kDrive);
}

void power_01_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, power_01Ids::kOutputAdjust);
}
