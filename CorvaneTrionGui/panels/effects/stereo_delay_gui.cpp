/*
 * Links four knobs and one toggle button to the delay module. Once the controls are looked up, a
 * reflect carries the module's values to them, and the event handlers carry the player's changes
 * back under the same ids. Left and right are separate parameters, and moving one side's knob
 * sends nothing for the other.
 */
#include "CorvaneTrionGui/panels/effects/stereo_delay_gui.h"

#include "CorvaneTrion/params/ids/stereo_delayIds.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(stereo_delay_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_DELAY_LEFT"), stereo_delay_gui::OnKnobDelayLeft)
    EVT_COMMAND_SCROLL(XRCID("IDS_DELAY_RIGHT"), stereo_delay_gui::OnKnobDelayRight)
    EVT_COMMAND_SCROLL(XRCID("IDS_LEVEL_LEFT"), stereo_delay_gui::OnKnobLevelLeft)
    EVT_COMMAND_SCROLL(XRCID("IDS_LEVEL_RIGHT"), stereo_delay_gui::OnKnobLevelRight)
    EVT_BUTTON(XRCID("IDS_AMBIANCE"), stereo_delay_gui::OnButtonAmbiance)
wxEND_EVENT_TABLE()

bool stereo_delay_gui::OnCreatePanelAndControls()
{
    // The lookups need the controls this call creates; its result is returned at the end, so the
    // caller still learns of a failed load.
    const bool loaded = loadFace("IDS_STEREO_DELAY_GUI");
    m_pDelayLeft = lookUp<qvxControl>("IDS_DELAY_LEFT");
    m_pDelayRight = lookUp<qvxControl>("IDS_DELAY_RIGHT");
    m_pLevelLeft = lookUp<qvxControl>("IDS_LEVEL_LEFT");
    m_pLevelRight = lookUp<qvxControl>("IDS_LEVEL_RIGHT");
    m_pAmbiance = lookUp<qvxPushButton>("IDS_AMBIANCE");
    return loaded;
}

void stereo_delay_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pDelayLeft, stereo_delayIds::kDelayLeft, value);
    showFloat(m_pDelayRight, stereo_delayIds::kDelayRight, value);
    showFloat(m_pLevelLeft, stereo_delayIds::kLevelLeft, value);
    showFloat(m_pLevelRight, stereo_delayIds::kLevelRight, value);
    // A module that does not answer leaves the ambiance shown on.
    bool ambiance = true;
    // The state is shown without inversion, which must agree with the false that OnButtonAmbiance
    // passes when it sends.
    showPressed(m_pAmbiance, stereo_delayIds::kAmbiance, ambiance);
}

void stereo_delay_gui::OnKnobDelayLeft(wxScrollEvent&)
{
    sendKnob(m_pDelayLeft, stereo_delayIds::kDelayLeft);
}

void stereo_delay_gui::OnKnobDelayRight(wxScrollEvent&)
{
    sendKnob(m_pDelayRight, stereo_delayIds::kDelayRight);
}

void stereo_delay_gui::OnKnobLevelLeft(wxScrollEvent&)
{
    sendKnob(m_pLevelLeft, stereo_delayIds::kLevelLeft);
}

void stereo_delay_gui::OnKnobLevelRight(wxScrollEvent&)
{
    sendKnob(m_pLevelRight, stereo_delayIds::kLevelRight);
}

void stereo_delay_gui::OnButtonAmbiance(wxCommandEvent&)
{
    // The false sends the pressed state as it is, so a pressed button sends true. The last
    // argument is true here, unlike the Fernhold buttons, which pass false there and do not tell
    // the host.
    sendToggle(m_pAmbiance, stereo_delayIds::kAmbiance, false, true);
}
