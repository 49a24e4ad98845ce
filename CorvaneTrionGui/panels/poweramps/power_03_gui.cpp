#include "CorvaneTrionGui/panels/poweramps/power_03_gui.h"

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

void power_03_gui::getButtonPosition(wxPoint& position)
{
    qvxPanelFrame::getButtonPosition(position);
    position.x -= 60;
}

void power_03_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pOutputAdjust, 248, value);
    showFloat(m_pDrive, 23, value);
    showFloat(m_pPresence, 247, value);
}

void power_03_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, 248);
}

void power_03_gui::OnKnobDrive(wxScrollEvent&)
{
    sendKnob(m_pDrive, 23);
}

void power_03_gui::OnKnobPresence(wxScrollEvent&)
{
    sendKnob(m_pPresence, 247);
}
