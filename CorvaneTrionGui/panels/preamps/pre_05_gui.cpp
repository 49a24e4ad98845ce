/*
 * Keeps five knobs and a two-position switch in step with the module's parameters. User moves
 * arrive as scroll events and leave through sendKnob or sendSwitch; stored values come back
 * through the reflect, which OnEnableDisable also calls. Both directions use the pointers that
 * OnCreatePanelAndControls looks up after loading the panel.
 */
#include "CorvaneTrionGui/panels/preamps/pre_05_gui.h"

#include "CorvaneTrion/params/ids/pre_05Ids.h"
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

// Enabling comes before the reflect, so the values shown last are the module's.
void pre_05_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void pre_05_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pGain1, pre_05Ids::kGain1, value);
    showFloat(m_pEqBass, pre_05Ids::kAmpBass, value);
    showFloat(m_pEqMid, pre_05Ids::kAmpMid, value);
    showFloat(m_pEqTreble, pre_05Ids::kAmpTreble, value);
    showFloat(m_pOutputAdjust, pre_05Ids::kPreampOutputLevel, value);
    // The initial true is what shows if the read does not set the variable: the switch then stands
    // at 0.
    bool on = true;
    getParameterBool(pre_05Ids::kBrightSwitch, on);
    // A stored false puts the switch at 1, a stored true at 0. Unlike the knobs, which are passed
    // as pointers, this control is passed as an object, so null has to be ruled out first.
    if (m_pBrightswitch)
        showWhole(*m_pBrightswitch, on ? 0 : 1);
}

void pre_05_gui::OnKnobEqBass(wxScrollEvent&)
{
    sendKnob(m_pEqBass, pre_05Ids::kAmpBass);
}

void pre_05_gui::OnKnobEqMid(wxScrollEvent&)
{
    sendKnob(m_pEqMid, pre_05Ids::kAmpMid);
}

void pre_05_gui::OnKnobEqTreble(wxScrollEvent&)
{
    sendKnob(m_pEqTreble, pre_05Ids::kAmpTreble);
}

void pre_05_gui::OnKnobGain1(wxScrollEvent&)
{
    sendKnob(m_pGain1, pre_05Ids::kGain1);
}

void pre_05_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_05Ids::kPreampOutputLevel);
}

void pre_05_gui::OnKnobBrightswitch(wxScrollEvent&)
{
    sendSwitch(m_pBrightswitch, pre_05Ids::kBrightSwitch);
}
