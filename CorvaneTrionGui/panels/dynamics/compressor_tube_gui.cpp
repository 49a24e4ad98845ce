#include "CorvaneTrionGui/panels/dynamics/compressor_tube_gui.h"

#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// compressor2_gui's table serves the five knobs they share.
wxBEGIN_EVENT_TABLE(compressor_tube_gui, compressor2_gui)
    EVT_COMMAND_SCROLL(XRCID("IDS_SATURATION"), compressor_tube_gui::OnKnobSaturation)
    EVT_BUTTON(XRCID("IDS_BASSCUT"), compressor_tube_gui::OnButtonBasscut)
wxEND_EVENT_TABLE()

bool compressor_tube_gui::OnCreatePanelAndControls()
{
    const bool loaded = createKnobs("IDS_COMPRESSOR_TUBE_GUI");
    m_pSaturation = lookUp<qvxControl>("IDS_SATURATION");
    m_pBasscut = lookUp<qvxPushButton>("IDS_BASSCUT");
    return loaded;
}

void compressor_tube_gui::OnReflectPresetOnGUI()
{
    compressor2_gui::OnReflectPresetOnGUI();
    float value = 0.0f;
    showFloat(m_pSaturation, 208, value);
    bool basscut = true;
    showPressed(m_pBasscut, 19, basscut);
}

void compressor_tube_gui::OnKnobSaturation(wxScrollEvent&)
{
    sendKnob(m_pSaturation, 208);
}

void compressor_tube_gui::OnButtonBasscut(wxCommandEvent&)
{
    sendToggle(m_pBasscut, 19, false, true);
}
