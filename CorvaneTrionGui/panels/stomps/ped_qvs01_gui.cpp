/*
 * Connects the eight knobs of a pedal panel to the module's parameters, in both directions.
 * OnCreatePanelAndControls has to run first: it loads the face and fills the control pointers,
 * which are null until then and which the other methods pass on. After that a stored value reaches
 * its knob through showFloat, and a moved knob reaches its parameter through sendKnob.
 */
#include "CorvaneTrionGui/panels/stomps/ped_qvs01_gui.h"

#include "CorvaneTrion/params/ids/ped_qvs01Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// EVT_COMMAND_SCROLL takes every kind of scroll event, so a handler can run many times during one
// drag. A name here must match the one looked up for the same knob.
wxBEGIN_EVENT_TABLE(ped_qvs01_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN"), ped_qvs01_gui::OnKnobGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIX"), ped_qvs01_gui::OnKnobMix)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), ped_qvs01_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), ped_qvs01_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), ped_qvs01_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_LEVEL"), ped_qvs01_gui::OnKnobLevel)
    EVT_COMMAND_SCROLL(XRCID("IDS_MUFFLER"), ped_qvs01_gui::OnKnobMuffler)
    EVT_COMMAND_SCROLL(XRCID("IDS_COOL1"), ped_qvs01_gui::OnKnobCool)
wxEND_EVENT_TABLE()

bool ped_qvs01_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_PED_QVS01_GUI");
    m_pGain = lookUp<qvxControl>("IDS_GAIN");
    m_pMix = lookUp<qvxControl>("IDS_MIX");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pLevel = lookUp<qvxControl>("IDS_LEVEL");
    m_pMuffler = lookUp<qvxControl>("IDS_MUFFLER");
    // The resource name carries a digit that the pointer and the parameter id lack; the event
    // table uses the same spelling.
    m_pCool = lookUp<qvxControl>("IDS_COOL1");
    return loaded;
}

void ped_qvs01_gui::OnReflectPresetOnGUI()
{
    // One scratch variable serves all eight calls; nothing here reads it afterwards.
    float value = 0.0f;
    showFloat(m_pGain, ped_qvs01Ids::kGain, value);
    showFloat(m_pMix, ped_qvs01Ids::kMix, value);
    showFloat(m_pBass, ped_qvs01Ids::kBass, value);
    showFloat(m_pMid, ped_qvs01Ids::kMid, value);
    showFloat(m_pTreble, ped_qvs01Ids::kTreble, value);
    showFloat(m_pLevel, ped_qvs01Ids::kLevel, value);
    showFloat(m_pMuffler, ped_qvs01Ids::kMuffler, value);
    showFloat(m_pCool, ped_qvs01Ids::kCool, value);
}

void ped_qvs01_gui::OnKnobGain(wxScrollEvent&)
{
    sendKnob(m_pGain, ped_qvs01Ids::kGain);
}

void ped_qvs01_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, ped_qvs01Ids::kMix);
}

void ped_qvs01_gui::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, ped_qvs01Ids::kBass);
}

void ped_qvs01_gui::OnKnobMid(wxScrollEvent&)
{
    sendKnob(m_pMid, ped_qvs01Ids::kMid);
}

void ped_qvs01_gui::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, ped_qvs01Ids::kTreble);
}

void ped_qvs01_gui::OnKnobLevel(wxScrollEvent&)
{
    sendKnob(m_pLevel, ped_qvs01Ids::kLevel);
}

void ped_qvs01_gui::OnKnobMuffler(wxScrollEvent&)
{
    sendKnob(m_pMuffler, ped_qvs01Ids::kMuffler);
}

void ped_qvs01_gui::OnKnobCool(wxScrollEvent&)
{
    sendKnob(m_pCool, ped_qvs01Ids::kCool);
}
