/*
 * Adds resonance and presence bindings to the Hexan frame's panel and leaves the work to that
 * frame. The two overrides open a log scope and pass the call on unchanged.
 */
#include "CorvaneTrionGui/panels/amps/amp_tolvikHexan_gui.h"

#include "base/message/qvxLog.h"

#include <wx/xrc/xmlres.h>

// The frame binds every other control.
// clang-format off
wxBEGIN_EVENT_TABLE(amp_tolvikHexan_gui, qvxHexanPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_RESONANCE"), amp_tolvikHexan_gui::OnKnobResonance)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), amp_tolvikHexan_gui::OnKnobPresence)
wxEND_EVENT_TABLE()
// clang-format on

bool amp_tolvikHexan_gui::OnCreatePanelAndControls()
{
    return createFace("IDS_AMP_TOLVIKHexan_GUI", true);
}

void amp_tolvikHexan_gui::OnReflectPresetOnGUI()
{
    QVX_SCOPE("amp_tolvikHexan_gui::OnReflectPresetOnGUI");
    qvxHexanPanelFrame::OnReflectPresetOnGUI();
}

void amp_tolvikHexan_gui::OnKnobMid(wxScrollEvent& event)
{
    // No row in the table above names this handler; the frame's binding reaches it because the
    // method is virtual.
    QVX_SCOPE("amp_tolvikHexan_gui::OnKnobMid");
    qvxHexanPanelFrame::OnKnobMid(event);
}
