/*
 * Connects two knobs and a switch with the parameters of power_02. The reflect shows the stored
 * drive, level and Clean state, and the handlers send back whichever control was used. Each
 * control uses the same parameter id in both directions, so the pair must be changed together.
 */
#include "CorvaneTrionGui/panels/poweramps/power_02_gui.h"

#include "CorvaneTrion/params/ids/power_02Ids.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(power_02_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), power_02_gui::OnKnobDrive)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), power_02_gui::OnKnobOutputAdjust)
    EVT_BUTTON(XRCID("IDS_CLEAN"), power_02_gui::OnButtonClean)
wxEND_EVENT_TABLE()

bool power_02_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_POWER_02_GUI");
    m_pDrive = lookUp<qvxControl>("IDS_DRIVE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pClean = lookUp<qvxPushButton>("IDS_CLEAN");
    return loaded;
}

void power_02_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pDrive, power_02Ids::kDrive, value);
    showFloat(m_pOutputAdjust, power_02Ids::kOutputAdjust, value);
    // Clean starts as off, which is what the button would show if the read left the variable
    // untouched.
    bool clean = false;
    showPressed(m_pClean, power_02Ids::kClean, clean);
}

void power_02_gui::OnKnobDrive(wxScrollEvent&)
{
    sendKnob(m_pDrive, power_02Ids::kDrive);
}

void power_02_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, power_02Ids::kOutputAdjust);
}

void power_02_gui::OnButtonClean(wxCommandEvent&)
{
    sendToggle(m_pClean, power_02Ids::kClean, false, true);
}
