/*
 * Joins three knobs to the module's parameters: creation looks the controls up,
 * OnReflectPresetOnGUI shows stored values on them, and each scroll handler sends its own knob's
 * value back.
 */
#include "CorvaneTrionGui/panels/stomps/treblebooster_gui.h"

#include "CorvaneTrion/params/ids/trebleboosterIds.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// The cool knob is IDS_COOL1 in the resources, both here and in its lookup; changing one of them
// alone would part the knob from its handler.
wxBEGIN_EVENT_TABLE(treblebooster_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN"), treblebooster_gui::OnKnobGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_COOL1"), treblebooster_gui::OnKnobCool)
    EVT_COMMAND_SCROLL(XRCID("IDS_NOISE_CONTROL"), treblebooster_gui::OnKnobNoiseControl)
wxEND_EVENT_TABLE()

bool treblebooster_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_TREBLEBOOSTER_GUI");
    m_pGain = lookUp<qvxControl>("IDS_GAIN");
    m_pCool = lookUp<qvxControl>("IDS_COOL1");
    m_pNoiseControl = lookUp<qvxControl>("IDS_NOISE_CONTROL");
    return loaded;
}

void treblebooster_gui::OnReflectPresetOnGUI()
{
    // This is only a scratch value for the three calls; the result that counts is what the knobs
    // show.
    float value = 0.0f;
    showFloat(m_pGain, trebleboosterIds::kGain, value);
    showFloat(m_pCool, trebleboosterIds::kCool, value);
    showFloat(m_pNoiseControl, trebleboosterIds::kNoiseControl, value);
}

void treblebooster_gui::OnKnobGain(wxScrollEvent&)
{
    sendKnob(m_pGain, trebleboosterIds::kGain);
}

void treblebooster_gui::OnKnobCool(wxScrollEvent&)
{
    sendKnob(m_pCool, trebleboosterIds::kCool);
}

void treblebooster_gui::OnKnobNoiseControl(wxScrollEvent&)
{
    sendKnob(m_pNoiseControl, trebleboosterIds::kNoiseControl);
}
