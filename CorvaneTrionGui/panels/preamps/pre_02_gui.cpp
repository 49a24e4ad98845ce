/*
 * Carries six knob values between the panel and the module's parameters. Each knob has one
 * parameter id used twice, in its scroll handler for sending and in OnReflectPresetOnGUI for
 * showing, so the two must be changed together. The control pointers filled by
 * OnCreatePanelAndControls serve both paths.
 */
#include "CorvaneTrionGui/panels/preamps/pre_02_gui.h"

#include "CorvaneTrion/params/ids/pre_02Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// EVT_COMMAND_SCROLL matches the whole family of scroll events, so a handler can run many times in
// one drag, not just at its end. Events with no entry here pass on to the table of qvxModulePanel.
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
    showFloat(m_pGain1, pre_02Ids::kGain1, value);
    showFloat(m_pGain2, pre_02Ids::kGain2, value);
    showFloat(m_pEqBass, pre_02Ids::kAmpBass, value);
    showFloat(m_pEqMid, pre_02Ids::kAmpMid, value);
    showFloat(m_pEqTreble, pre_02Ids::kAmpTreble, value);
    showFloat(m_pVolume, pre_02Ids::kPreampOutputLevel, value);
}

void pre_02_gui::OnKnobEqBass(wxScrollEvent&)
{
    sendKnob(m_pEqBass, pre_02Ids::kAmpBass);
}

void pre_02_gui::OnKnobEqMid(wxScrollEvent&)
{
    sendKnob(m_pEqMid, pre_02Ids::kAmpMid);
}

void pre_02_gui::OnKnobEqTreble(wxScrollEvent&)
{
    sendKnob(m_pEqTreble, pre_02Ids::kAmpTreble);
}

void pre_02_gui::OnKnobGain1(wxScrollEvent&)
{
    sendKnob(m_pGain1, pre_02Ids::kGain1);
}

void pre_02_gui::OnKnobGain2(wxScrollEvent&)
{
    sendKnob(m_pGain2, pre_02Ids::kGain2);
}

// The volume knob is sent as kPreampOutputLevel, the same id the reflect reads for it.
void pre_02_gui::OnKnobVolume(wxScrollEvent&)
{
    sendKnob(m_pVolume, pre_02Ids::kPreampOutputLevel);
}
