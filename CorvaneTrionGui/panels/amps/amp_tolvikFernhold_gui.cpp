#include "CorvaneTrionGui/panels/amps/amp_tolvikFernhold_gui.h"

#include <wx/xrc/xmlres.h>

// The frame binds every other control.
// clang-format off
wxBEGIN_EVENT_TABLE(amp_tolvikFernhold_gui, qvxFernholdPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_RESONANCE"), amp_tolvikFernhold_gui::OnKnobResonance)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), amp_tolvikFernhold_gui::OnKnobPresence)
wxEND_EVENT_TABLE()
// clang-format on

bool amp_tolvikFernhold_gui::OnCreatePanelAndControls()
{
    return createFace("IDS_AMP_TOLVIKFERNHOLD_GUI", true);
}
