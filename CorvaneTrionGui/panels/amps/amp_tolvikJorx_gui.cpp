/*
 * Connects the resonance, presence and fat controls to their handlers, leaves the building and
 * reading back of the face to the Jorx panel frame, and finds the two lamps itself.
 */
#include "CorvaneTrionGui/panels/amps/amp_tolvikJorx_gui.h"

#include <wx/xrc/xmlres.h>

// The frame binds every other control.
// clang-format off
wxBEGIN_EVENT_TABLE(amp_tolvikJorx_gui, qvxJorxPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_RESONANCE"), amp_tolvikJorx_gui::OnKnobResonance)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), amp_tolvikJorx_gui::OnKnobPresence)
    EVT_COMMAND_SCROLL(XRCID("IDS_FAT_SWITCH"), amp_tolvikJorx_gui::OnSwitchFat)
wxEND_EVENT_TABLE()
// clang-format on

bool amp_tolvikJorx_gui::OnCreatePanelAndControls()
{
    // The result is held until the end, so both lamp pointers are assigned even after a failed
    // load.
    const bool loaded = createFace("IDS_AMP_TOLVIKJorx_GUI", true);
    m_pLedRythm = lookUp<wxWindow>("IDS_LED_RYTHM");
    m_pLedLead = lookUp<wxWindow>("IDS_LED_LEAD");
    return loaded;
}

void amp_tolvikJorx_gui::OnReflectPresetOnGUI()
{
    if (hasFace())
        qvxJorxPanelFrame::OnReflectPresetOnGUI();
}
