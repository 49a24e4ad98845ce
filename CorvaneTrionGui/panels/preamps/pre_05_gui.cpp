#include "CorvaneTrionGui/panels/preamps/pre_05_gui.h"

#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(pre_05_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), pre_05_gui::OnKnobEqBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_MID"), pre_05_gui::OnKnobEqMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), pre_05_gui::OnKnobEqTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), pre_05_gui::OnKnobGain1)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), pre_05_gui::OnKnobOutputAdjust)
    EVT_COMMAND_SCROLL(XRCID("IDS_BRIGHTSWITCH"), pre_05_gui::OnKnobBrightswitch)
wxEND_EVENT_TABLE()

bool pre_05_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_PRE_05_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqMid = lookUp<qvxControl>("IDS_EQ_MID");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pBrightswitch = lookUp<qvxControl>("IDS_BRIGHTSWITCH");
    return loaded;
}

void pre_05_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void pre_05_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pGain1, 106, value);
    showFloat(m_pEqBass, 244, value);
    showFloat(m_pEqMid, 245, value);
    showFloat(m_pEqTreble, 246, value);
    showFloat(m_pOutputAdjust, 249, value);
    bool on = true;
    getParameterBool(20, on);
    if (m_pBrightswitch)
        showWhole(*m_pBrightswitch, on ? 0 : 1);
}

void pre_05_gui::OnKnobEqBass(wxScrollEvent&)
{
    sendKnob(m_pEqBass, 244);
}

void pre_05_gui::OnKnobEqMid(wxScrollEvent&)
{
    sendKnob(m_pEqMid, 245);
}

void pre_05_gui::OnKnobEqTreble(wxScrollEvent&)
{
    sendKnob(m_pEqTreble, 246);
}

void pre_05_gui::OnKnobGain1(wxScrollEvent&)
{
    sendKnob(m_pGain1, 106);
}

void pre_05_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, 249);
}

void pre_05_gui::OnKnobBrightswitch(wxScrollEvent&)
{
    sendSwitch(m_pBrightswitch, 20);
}
