#include "CorvaneTrionGui/panels/poweramps/power_05_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(power_05_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), power_05_gui::OnKnobPresence)
    EVT_COMMAND_SCROLL(XRCID("IDS_MASTER"), power_05_gui::OnKnobMaster)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), power_05_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool power_05_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_POWER_05_GUI");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    m_pMaster = lookUp<qvxControl>("IDS_MASTER");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    return loaded;
}

void power_05_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void power_05_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pMaster, 23, value);
    showFloat(m_pOutputAdjust, 248, value);
    showFloat(m_pPresence, 199, value);
}

void power_05_gui::OnKnobPresence(wxScrollEvent&)
{
    sendKnob(m_pPresence, 199);
}

void power_05_gui::OnKnobMaster(wxScrollEvent&)
{
    sendKnob(m_pMaster, 23);
}

void power_05_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, 248);
}
