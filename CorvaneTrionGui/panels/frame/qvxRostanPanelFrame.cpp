/*
 * Moves settings between the Rostan face and the module in both directions. createFace fills the
 * control pointers first; after that a scroll or button handler sends one control's setting, and
 * OnReflectPresetOnGUI reads the parameters back into the controls. Knobs on the dial scale go
 * through sendDial and showDial, which undo each other's scaling, so a parameter's scale has to be
 * the same in both calls.
 */
#include "CorvaneTrionGui/panels/frame/qvxRostanPanelFrame.h"

#include "CorvaneTrion/params/ids/pre_tolvikRostanIds.h"
#include "CorvaneTrionGui/panels/frame/qvxRostanDial.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(qvxRostanPanelFrame, qvxTolvikPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_NORMAL"), qvxRostanPanelFrame::OnKnobNormal)
    EVT_BUTTON(XRCID("IDS_GAIN_CHANNEL"), qvxRostanPanelFrame::OnButtonGainChannel)
    EVT_BUTTON(XRCID("IDS_BOOST"), qvxRostanPanelFrame::OnButtonBoost)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRE"), qvxRostanPanelFrame::OnKnobPre)
    EVT_COMMAND_SCROLL(XRCID("IDS_POST"), qvxRostanPanelFrame::OnKnobPost)
    EVT_COMMAND_SCROLL(XRCID("IDS_REVERB"), qvxRostanPanelFrame::OnKnobReverb)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), qvxRostanPanelFrame::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), qvxRostanPanelFrame::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), qvxRostanPanelFrame::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), qvxRostanPanelFrame::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()
// clang-format on

bool qvxRostanPanelFrame::createFace(const char* resourceId)
{
    // The lookups run even when loading fails, and the result reports the load alone: a single
    // missing control is not seen in it. Each name has to match the XRCID in the event table, or
    // the row and the pointer would refer to different controls.
    const bool loaded = loadFace(resourceId);
    m_pNormal = lookUp<qvxControl>("IDS_NORMAL");
    m_pGainChannel = lookUp<qvxPushButton>("IDS_GAIN_CHANNEL");
    m_pBoost = lookUp<qvxPushButton>("IDS_BOOST");
    m_pPre = lookUp<qvxControl>("IDS_PRE");
    m_pPost = lookUp<qvxControl>("IDS_POST");
    m_pReverb = lookUp<qvxControl>("IDS_REVERB");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    return loaded;
}

void qvxRostanPanelFrame::sendDial(qvxControl* c, int32_t id, float scale)
{
    // A control that is missing sends nothing. Scaling comes after the clamp, so with scale 10 a
    // dial at 7 gives 6 * 11 / 12 = 5.5 and sends 55.
    if (c)
        setParameterFloat(id, rostanDialToParameter(knobReading(*c)) * scale, true);
}

void qvxRostanPanelFrame::showDial(qvxControl* c, int32_t id, float& holder, float scale)
{
    // The parameter is read even without a control, and holder keeps the module's unscaled value.
    // Dividing before the mapping reverses sendDial: 55 with scale 10 becomes 5.5, which shows as
    // 7.
    getParameterFloat(id, holder);
    if (c)
        c->setValue(rostanParameterToDial(holder / scale));
}

void qvxRostanPanelFrame::OnReflectPresetOnGUI()
{
    bool on = false;
    showPressed(m_pBoost, pre_tolvikRostanIds::kBoost, on);
    // The last argument inverts the state, matching the inversion in OnButtonGainChannel; changing
    // one alone would make the button show the opposite of what it sent.
    showPressed(m_pGainChannel, pre_tolvikRostanIds::kClean, on, true);

    float value = 0.0f;
    showDial(m_pNormal, pre_tolvikRostanIds::kNormalVolume, value);
    showDial(m_pPre, pre_tolvikRostanIds::kPreGain, value);
    showDial(m_pPost, pre_tolvikRostanIds::kPostGain, value);
    showDial(m_pReverb, pre_tolvikRostanIds::kReverbAmount, value, 10.0f);
    showDial(m_pBass, pre_tolvikRostanIds::kAmpBass, value);
    showDial(m_pMid, pre_tolvikRostanIds::kAmpMid, value);
    showDial(m_pTreble, pre_tolvikRostanIds::kAmpTreble, value);
    // This one uses showFloat and not showDial, because its handler sends the reading without the
    // dial mapping.
    showFloat(m_pOutputAdjust, pre_tolvikRostanIds::kPowerampOutputLevel, value);
}

void qvxRostanPanelFrame::OnKnobNormal(wxScrollEvent&)
{
    sendDial(m_pNormal, pre_tolvikRostanIds::kNormalVolume);
}

void qvxRostanPanelFrame::OnKnobPre(wxScrollEvent&)
{
    sendDial(m_pPre, pre_tolvikRostanIds::kPreGain);
}

void qvxRostanPanelFrame::OnKnobPost(wxScrollEvent&)
{
    sendDial(m_pPost, pre_tolvikRostanIds::kPostGain);
}

void qvxRostanPanelFrame::OnKnobReverb(wxScrollEvent&)
{
    // The factor 10 has to equal the one given to showDial for this parameter, or the knob would
    // jump at the next refresh.
    sendDial(m_pReverb, pre_tolvikRostanIds::kReverbAmount, 10.0f);
}

void qvxRostanPanelFrame::OnKnobBass(wxScrollEvent&)
{
    sendDial(m_pBass, pre_tolvikRostanIds::kAmpBass);
}

void qvxRostanPanelFrame::OnKnobMid(wxScrollEvent&)
{
    sendDial(m_pMid, pre_tolvikRostanIds::kAmpMid);
}

void qvxRostanPanelFrame::OnKnobTreble(wxScrollEvent&)
{
    sendDial(m_pTreble, pre_tolvikRostanIds::kAmpTreble);
}

void qvxRostanPanelFrame::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_tolvikRostanIds::kPowerampOutputLevel);
}

void qvxRostanPanelFrame::OnButtonGainChannel(wxCommandEvent&)
{
    sendToggle(m_pGainChannel, pre_tolvikRostanIds::kClean, true, true);
}

void qvxRostanPanelFrame::OnButtonBoost(wxCommandEvent&)
{
    sendToggle(m_pBoost, pre_tolvikRostanIds::kBoost, false, true);
}
