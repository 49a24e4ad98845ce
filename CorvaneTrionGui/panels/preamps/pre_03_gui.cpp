#include "CorvaneTrionGui/panels/preamps/pre_03_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(pre_03_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), pre_03_gui::OnKnobEqBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_MID"), pre_03_gui::OnKnobEqMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), pre_03_gui::OnKnobEqTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), pre_03_gui::OnKnobGain1)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN2"), pre_03_gui::OnKnobGain2)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), pre_03_gui::OnKnobOutputAdjust)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREMOLO_DEPTH"), pre_03_gui::OnKnobTremoloDepth)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREMOLO_SPEED"), pre_03_gui::OnKnobTremoloSpeed)
wxEND_EVENT_TABLE()

bool pre_03_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_PRE_03_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqMid = lookUp<qvxControl>("IDS_EQ_MID");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pGain2 = lookUp<qvxControl>("IDS_GAIN2");
    m_pTremoloDepth = lookUp<qvxControl>("IDS_TREMOLO_DEPTH");
    m_pTremoloSpeed = lookUp<qvxControl>("IDS_TREMOLO_SPEED");
    return loaded;
}

void pre_03_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void pre_03_gui::getButtonPosition(wxPoint& position)
{
    qvxPanelFrame::getButtonPosition(position);
    position.x -= 40;
}

void pre_03_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pGain1, 106, value);
    showFloat(m_pGain2, 107, value);
    showFloat(m_pEqBass, 244, value);
    showFloat(m_pEqMid, 245, value);
    showFloat(m_pEqTreble, 246, value);
    showFloat(m_pOutputAdjust, 249, value);
    showFloat(m_pTremoloDepth, 166, value);
    showFloat(m_pTremoloSpeed, 167, value);
}

void pre_03_gui::OnKnobEqBass(wxScrollEvent&)
{
    sendKnob(m_pEqBass, 244);
}

void pre_03_gui::OnKnobEqMid(wxScrollEvent&)
{
    sendKnob(m_pEqMid, 245);
}

void pre_03_gui::OnKnobEqTreble(wxScrollEvent&)
{
    sendKnob(m_pEqTreble, 246);
}

void pre_03_gui::OnKnobGain1(wxScrollEvent&)
{
    sendKnob(m_pGain1, 106);
}

void pre_03_gui::OnKnobGain2(wxScrollEvent&)
{
    sendKnob(m_pGain2, 107);
}

void pre_03_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, 249);
}

void pre_03_gui::OnKnobTremoloDepth(wxScrollEvent&)
{
    sendKnob(m_pTremoloDepth, 166);
}

void pre_03_gui::OnKnobTremoloSpeed(wxScrollEvent&)
{
    sendKnob(m_pTremoloSpeed, 167);
}
