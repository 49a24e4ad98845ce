#include "CorvaneTrionGui/panels/preamps/pre_02_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(pre_02_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), pre_02_gui::OnKnobEqBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_MID"), pre_02_gui::OnKnobEqMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), pre_02_gui::OnKnobEqTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), pre_02_gui::OnKnobGain1)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN2"), pre_02_gui::OnKnobGain2)
    EVT_COMMAND_SCROLL(XRCID("IDS_VOLUME"), pre_02_gui::OnKnobVolume)
wxEND_EVENT_TABLE()

bool pre_02_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_PRE_02_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqMid = lookUp<qvxControl>("IDS_EQ_MID");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pGain2 = lookUp<qvxControl>("IDS_GAIN2");
    m_pVolume = lookUp<qvxControl>("IDS_VOLUME");
    return loaded;
}

void pre_02_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pGain1, 106, value);
    showFloat(m_pGain2, 107, value);
    showFloat(m_pEqBass, 244, value);
    showFloat(m_pEqMid, 245, value);
    showFloat(m_pEqTreble, 246, value);
    showFloat(m_pVolume, 249, value);
}

void pre_02_gui::OnKnobEqBass(wxScrollEvent&)
{
    sendKnob(m_pEqBass, 244);
}

void pre_02_gui::OnKnobEqMid(wxScrollEvent&)
{
    sendKnob(m_pEqMid, 245);
}

void pre_02_gui::OnKnobEqTreble(wxScrollEvent&)
{
    sendKnob(m_pEqTreble, 246);
}

void pre_02_gui::OnKnobGain1(wxScrollEvent&)
{
    sendKnob(m_pGain1, 106);
}

void pre_02_gui::OnKnobGain2(wxScrollEvent&)
{
    sendKnob(m_pGain2, 107);
}

void pre_02_gui::OnKnobVolume(wxScrollEvent&)
{
    sendKnob(m_pVolume, 249);
}
