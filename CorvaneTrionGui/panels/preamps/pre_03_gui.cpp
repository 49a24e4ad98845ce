/*
 * Links eight knobs to the module's parameters, sending one value per scroll event and showing all
 * eight in the reflect. OnEnableDisable ends with that same reflect, so the knobs are set again
 * from the module there as well. getButtonPosition stands apart from this: it only moves the point
 * the frame gives. OnCreatePanelAndControls must have set the knob pointers before the other paths
 * have controls to work on.
 */
#include "CorvaneTrionGui/panels/preamps/pre_03_gui.h"

#include "CorvaneTrion/params/ids/pre_03Ids.h"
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

// The reflect comes last, so whatever the enabling step does to the knobs, they end up showing the
// module's values.
void pre_03_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

// The frame's own position is taken first and then shifted, so a change there carries over here.
// With a frame position of (300, 10) the result is (260, 10); y is left as it was.
void pre_03_gui::getButtonPosition(wxPoint& position)
{
    qvxPanelFrame::getButtonPosition(position);
    position.x -= 40;
}

void pre_03_gui::OnReflectPresetOnGUI()
{
    // One scratch variable serves the eight calls; nothing here reads it afterwards.
    float value = 0.0f;
    showFloat(m_pGain1, pre_03Ids::kGain1, value);
    showFloat(m_pGain2, pre_03Ids::kGain2, value);
    showFloat(m_pEqBass, pre_03Ids::kAmpBass, value);
    showFloat(m_pEqMid, pre_03Ids::kAmpMid, value);
    showFloat(m_pEqTreble, pre_03Ids::kAmpTreble, value);
    showFloat(m_pOutputAdjust, pre_03Ids::kPreampOutputLevel, value);
    showFloat(m_pTremoloDepth, pre_03Ids::kTremoloDepth, value);
    showFloat(m_pTremoloSpeed, pre_03Ids::kTremoloSpeed, value);
}

void pre_03_gui::OnKnobEqBass(wxScrollEvent&)
{
    sendKnob(m_pEqBass, pre_03Ids::kAmpBass);
}

void pre_03_gui::OnKnobEqMid(wxScrollEvent&)
{
    sendKnob(m_pEqMid, pre_03Ids::kAmpMid);
}

void pre_03_gui::OnKnobEqTreble(wxScrollEvent&)
{
    sendKnob(m_pEqTreble, pre_03Ids::kAmpTreble);
}

void pre_03_gui::OnKnobGain1(wxScrollEvent&)
{
    sendKnob(m_pGain1, pre_03Ids::kGain1);
}

void pre_03_gui::OnKnobGain2(wxScrollEvent&)
{
    sendKnob(m_pGain2, pre_03Ids::kGain2);
}

void pre_03_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_03Ids::kPreampOutputLevel);
}

void pre_03_gui::OnKnobTremoloDepth(wxScrollEvent&)
{
    sendKnob(m_pTremoloDepth, pre_03Ids::kTremoloDepth);
}

void pre_03_gui::OnKnobTremoloSpeed(wxScrollEvent&)
{
    sendKnob(m_pTremoloSpeed, pre_03Ids::kTremoloSpeed);
}
