/*
 * Links three knobs to the parameters of power_03 and moves the header buttons to suit this panel.
 * Creation finds the knobs, the reflect shows the stored values, and the scroll handlers send
 * changes back. Switching the module on or off also runs the reflect.
 */
#include "CorvaneTrionGui/panels/poweramps/power_03_gui.h"

#include "CorvaneTrion/params/ids/power_03Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(power_03_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), power_03_gui::OnKnobOutputAdjust)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), power_03_gui::OnKnobDrive)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), power_03_gui::OnKnobPresence)
wxEND_EVENT_TABLE()

bool power_03_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_POWER_03_GUI");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pDrive = lookUp<qvxControl>("IDS_DRIVE");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    return loaded;
}

void power_03_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

// The usual position is fetched first and then shifted, so the panel follows any change in the
// base: an x of 400 becomes 340, and y is left alone. Shifting before the base call would lose the
// offset once the base writes the position.
void power_03_gui::getButtonPosition(wxPoint& position)
{
    qvxPanelFrame::getButtonPosition(position);
    position.x -= 60;
}

void power_03_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pOutputAdjust, power_03Ids::kOutputAdjust, value);
    showFloat(m_pDrive, power_03Ids::kDrive, value);
    showFloat(m_pPresence, power_03Ids::kAmpPresence, value);
}

void power_03_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, power_03Ids::kOutputAdjust);
}

void power_03_gui::OnKnobDrive(wxScrollEvent&)
{
    sendKnob(m_pDrive, power_03Ids::kDrive);
}

void power_03_gui::OnKnobPresence(wxScrollEvent&)
{
    sendKnob(m_pPresence, power_03Ids::kAmpPresence);
}
