/*
 * Runs a panel of six knobs, each paired with one float parameter. OnCreatePanelAndControls loads
 * the resource and finds the knobs; from then on a scroll event sends the moved knob's parameter,
 * and the reflect shows the six parameters on the knobs.
 */
#include "CorvaneTrionGui/panels/stomps/ped_guvnor_gui.h"

#include "CorvaneTrion/params/ids/ped_guvnorIds.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// The scroll macro covers tracking as well as release, so a handler can be called while its knob
// is still being dragged.
wxBEGIN_EVENT_TABLE(ped_guvnor_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN"), ped_guvnor_gui::OnKnobGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), ped_guvnor_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), ped_guvnor_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), ped_guvnor_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_LEVEL"), ped_guvnor_gui::OnKnobLevel)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIX"), ped_guvnor_gui::OnKnobMix)
wxEND_EVENT_TABLE()

bool ped_guvnor_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_PED_GUVNOR_GUI");
    m_pGain = lookUp<qvxControl>("IDS_GAIN");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pMix = lookUp<qvxControl>("IDS_MIX");
    m_pLevel = lookUp<qvxControl>("IDS_LEVEL");
    return loaded;
}

void ped_guvnor_gui::OnReflectPresetOnGUI()
{
    // The float is a working variable for the six calls and is dropped at the end.
    float value = 0.0f;
    showFloat(m_pGain, ped_guvnorIds::kGain, value);
    showFloat(m_pBass, ped_guvnorIds::kBass, value);
    showFloat(m_pMid, ped_guvnorIds::kMid, value);
    showFloat(m_pTreble, ped_guvnorIds::kTreble, value);
    showFloat(m_pLevel, ped_guvnorIds::kLevel, value);
    showFloat(m_pMix, ped_guvnorIds::kMix, value);
}

void ped_guvnor_gui::OnKnobGain(wxScrollEvent&)
{
    sendKnob(m_pGain, ped_guvnorIds::kGain);
}

void ped_guvnor_gui::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, ped_guvnorIds::kBass);
}

void ped_guvnor_gui::OnKnobMid(wxScrollEvent&)
{
    sendKnob(m_pMid, ped_guvnorIds::kMid);
}

void ped_guvnor_gui::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, ped_guvnorIds::kTreble);
}

void ped_guvnor_gui::OnKnobLevel(wxScrollEvent&)
{
    sendKnob(m_pLevel, ped_guvnorIds::kLevel);
}

// The id sent has to be the one the reflect shows on this knob, here kMix; with two different ids
// the knob would change one parameter and display another.
void ped_guvnor_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, ped_guvnorIds::kMix);
}
