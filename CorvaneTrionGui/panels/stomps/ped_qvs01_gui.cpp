#include "CorvaneTrionGui/panels/stomps/ped_qvs01_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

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
    m_pCool = lookUp<qvxControl>("IDS_COOL1");
    return loaded;
}

void ped_qvs01_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pGain, 234, value);
    showFloat(m_pMix, 241, value);
    showFloat(m_pBass, 237, value);
    showFloat(m_pMid, 238, value);
    showFloat(m_pTreble, 239, value);
    showFloat(m_pLevel, 236, value);
    showFloat(m_pMuffler, 153, value);
    showFloat(m_pCool, 154, value);
}

void ped_qvs01_gui::OnKnobGain(wxScrollEvent&)
{
    sendKnob(m_pGain, 234);
}

void ped_qvs01_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, 241);
}

void ped_qvs01_gui::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, 237);
}

void ped_qvs01_gui::OnKnobMid(wxScrollEvent&)
{
    sendKnob(m_pMid, 238);
}

void ped_qvs01_gui::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, 239);
}

void ped_qvs01_gui::OnKnobLevel(wxScrollEvent&)
{
    sendKnob(m_pLevel, 236);
}

void ped_qvs01_gui::OnKnobMuffler(wxScrollEvent&)
{
    sendKnob(m_pMuffler, 153);
}

void ped_qvs01_gui::OnKnobCool(wxScrollEvent&)
{
    sendKnob(m_pCool, 154);
}
