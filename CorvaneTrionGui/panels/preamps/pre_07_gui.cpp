/*
 * Shows five module values on knobs and sends back the ones the user moves. A scroll event picks
 * its handler by resource id, and the handler passes its own knob and parameter id to sendKnob;
 * the event itself is not read. The reflect covers the same five pairs with showFloat, using the
 * pointers set in OnCreatePanelAndControls.
 */
#include "CorvaneTrionGui/panels/preamps/pre_07_gui.h"

#include "CorvaneTrion/params/ids/pre_07Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(pre_07_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), pre_07_gui::OnKnobEqBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_MID"), pre_07_gui::OnKnobEqMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), pre_07_gui::OnKnobEqTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), pre_07_gui::OnKnobGain1)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), pre_07_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool pre_07_gui::OnCreatePanelAndControls()
{
    // Only the load decides the return value; the lookups follow it because the controls come from
    // the loaded face.
    const bool loaded = loadFace("IDS_PRE_07_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqMid = lookUp<qvxControl>("IDS_EQ_MID");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    return loaded;
}

// A knob added to the panel needs a line here too, or it would not follow the module.
void pre_07_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pGain1, pre_07Ids::kGain1, value);
    showFloat(m_pEqBass, pre_07Ids::kAmpBass, value);
    showFloat(m_pEqMid, pre_07Ids::kAmpMid, value);
    showFloat(m_pEqTreble, pre_07Ids::kAmpTreble, value);
    showFloat(m_pOutputAdjust, pre_07Ids::kPreampOutputLevel, value);
}

void pre_07_gui::OnKnobEqBass(wxScrollEvent&)
{
    sendKnob(m_pEqBass, pre_07Ids::kAmpBass);
}

void pre_07_gui::OnKnobEqMid(wxScrollEvent&)
{
    sendKnob(m_pEqMid, pre_07Ids::kAmpMid);
}

void pre_07_gui::OnKnobEqTreble(wxScrollEvent&)
{
    sendKnob(m_pEqTreble, pre_07Ids::kAmpTreble);
}

void pre_07_gui::OnKnobGain1(wxScrollEvent&)
{
    sendKnob(m_pGain1, pre_07Ids::kGain1);
}

void pre_07_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_07Ids::kPreampOutputLevel);
}
