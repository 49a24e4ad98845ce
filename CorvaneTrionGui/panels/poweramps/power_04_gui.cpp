/*
 * Carries output level and drive between the knobs of power_04 and its parameters, with the
 * reflect reading and the scroll handlers writing.
 */
#include "CorvaneTrionGui/panels/poweramps/power_04_gui.h"

#include "CorvaneTrion/params/ids/power_04Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(power_04_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), power_04_gui::OnKnobOutputAdjust)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), power_04_gui::OnKnobDrive)
wxEND_EVENT_TABLE()

bool power_04_gui::OnCreatePanelAndControls()
{
    // The look-ups need the loaded face, so this call stays first.
    const bool loaded = loadFace("IDS_POWER_04_GUI");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pDrive = lookUp<qvxControl>("IDS_DRIVE");
    return loaded;
}

void power_04_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    // Called after the enabling so that the knobs also show the stored values when the module is
    // switched on or off.
    OnReflectPresetOnGUI();
}

void power_04_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pOutputAdjust, power_04Ids::kOutputAdjust, value);
    showFloat(m_pDrive, power_04Ids::kDrive, value);
}

void power_04_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, power_04Ids::kOutputAdjust);
}

void power_04_gui::OnKnobDrive(wxScrollEvent&)
{
    sendKnob(m_pDrive, power_04Ids::kDrive);
}
