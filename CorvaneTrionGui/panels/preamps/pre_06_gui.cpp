/*
 * Passes six values between knobs and the module. Scroll handlers send a single parameter each,
 * while the reflect shows the whole set and is run again at the end of OnEnableDisable. The
 * handlers and the reflect share the pointers found in OnCreatePanelAndControls, so that method
 * has to run before them.
 */
#include "CorvaneTrionGui/panels/preamps/pre_06_gui.h"

#include "CorvaneTrion/params/ids/pre_06Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// A name here must match the one in the panel's resource and in the lookup below: XRCID turns the
// text into an id, so a misspelt name still compiles but its handler is not reached.
wxBEGIN_EVENT_TABLE(pre_06_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), pre_06_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), pre_06_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), pre_06_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), pre_06_gui::OnKnobGain1)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN2"), pre_06_gui::OnKnobGain2)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), pre_06_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool pre_06_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_PRE_06_GUI");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pGain2 = lookUp<qvxControl>("IDS_GAIN2");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    return loaded;
}

// The reflect follows the enabling step so that the knobs end on the module's values.
void pre_06_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void pre_06_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pGain1, pre_06Ids::kGain1, value);
    showFloat(m_pGain2, pre_06Ids::kGain2, value);
    showFloat(m_pOutputAdjust, pre_06Ids::kPreampOutputLevel, value);
    showFloat(m_pBass, pre_06Ids::kAmpBass, value);
    showFloat(m_pTreble, pre_06Ids::kAmpTreble, value);
    showFloat(m_pMid, pre_06Ids::kAmpMid, value);
}

void pre_06_gui::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, pre_06Ids::kAmpBass);
}

void pre_06_gui::OnKnobMid(wxScrollEvent&)
{
    sendKnob(m_pMid, pre_06Ids::kAmpMid);
}

void pre_06_gui::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, pre_06Ids::kAmpTreble);
}

void pre_06_gui::OnKnobGain1(wxScrollEvent&)
{
    sendKnob(m_pGain1, pre_06Ids::kGain1);
}

void pre_06_gui::OnKnobGain2(wxScrollEvent&)
{
    sendKnob(m_pGain2, pre_06Ids::kGain2);
}

void pre_06_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_06Ids::kPreampOutputLevel);
}
