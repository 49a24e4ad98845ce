#include "CorvaneTrionGui/panels/preamps/pre_tolvikRostan_gui.h"

#include "CorvaneTrion/params/ids/pre_tolvikRostanIds.h"
#include "CorvaneTrionGui/panels/frame/qvxRostanDial.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(pre_tolvikRostan_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_NORMAL"), pre_tolvikRostan_gui::OnKnobNormal)
    EVT_BUTTON(XRCID("IDS_GAIN_CHANNEL"), pre_tolvikRostan_gui::OnButtonGainChannel)
    EVT_BUTTON(XRCID("IDS_BOOST"), pre_tolvikRostan_gui::OnButtonBoost)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRE"), pre_tolvikRostan_gui::OnKnobPre)
    EVT_COMMAND_SCROLL(XRCID("IDS_POST"), pre_tolvikRostan_gui::OnKnobPost)
    EVT_COMMAND_SCROLL(XRCID("IDS_REVERB"), pre_tolvikRostan_gui::OnKnobReverb)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), pre_tolvikRostan_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), pre_tolvikRostan_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), pre_tolvikRostan_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), pre_tolvikRostan_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool pre_tolvikRostan_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_PRE_TOLVIKROSTAN_GUI");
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

void pre_tolvikRostan_gui::sendDial(qvxControl* c, int32_t id, float scale)
{
    if (c)
        setParameterFloat(id, rostanDialToParameter(knobReading(*c)) * scale, true);
}

void pre_tolvikRostan_gui::showDial(qvxControl* c, int32_t id, float& holder, float scale)
{
    getParameterFloat(id, holder);
    if (c)
        c->setValue(rostanParameterToDial(holder / scale));
}

void pre_tolvikRostan_gui::OnReflectPresetOnGUI()
{
    bool on = false;
    showPressed(m_pBoost, pre_tolvikRostanIds::kBoost, on);
    showPressed(m_pGainChannel, pre_tolvikRostanIds::kClean, on, true);

    float value = 0.0f;
    showDial(m_pNormal, pre_tolvikRostanIds::kNormalVolume, value);
    showDial(m_pPre, pre_tolvikRostanIds::kPreGain, value);
    showDial(m_pPost, pre_tolvikRostanIds::kPostGain, value);
    showDial(m_pReverb, pre_tolvikRostanIds::kReverbAmount, value, 10.0f);
    showDial(m_pBass, pre_tolvikRostanIds::kAmpBass, value);
    showDial(m_pMid, pre_tolvikRostanIds::kAmpMid, value);
    showDial(m_pTreble, pre_tolvikRostanIds::kAmpTreble, value);
    showFloat(m_pOutputAdjust, pre_tolvikRostanIds::kPowerampOutputLevel, value);
}

void pre_tolvikRostan_gui::OnKnobNormal(wxScrollEvent&)
{
    sendDial(m_pNormal, pre_tolvikRostanIds::kNormalVolume);
}

void pre_tolvikRostan_gui::OnKnobPre(wxScrollEvent&)
{
    sendDial(m_pPre, pre_tolvikRostanIds::kPreGain);
}

void pre_tolvikRostan_gui::OnKnobPost(wxScrollEvent&)
{
    sendDial(m_pPost, pre_tolvikRostanIds::kPostGain);
}

void pre_tolvikRostan_gui::OnKnobReverb(wxScrollEvent&)
{
    sendDial(m_pReverb, pre_tolvikRostanIds::kReverbAmount, 10.0f);
}

void pre_tolvikRostan_gui::OnKnobBass(wxScrollEvent&)
{
    sendDial(m_pBass, pre_tolvikRostanIds::kAmpBass);
}

void pre_tolvikRostan_gui::OnKnobMid(wxScrollEvent&)
{
    sendDial(m_pMid, pre_tolvikRostanIds::kAmpMid);
}

void pre_tolvikRostan_gui::OnKnobTreble(wxScrollEvent&)
{
    sendDial(m_pTreble, pre_tolvikRostanIds::kAmpTreble);
}

void pre_tolvikRostan_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_tolvikRostanIds::kPowerampOutputLevel);
}

void pre_tolvikRostan_gui::OnButtonGainChannel(wxCommandEvent&)
{
    sendToggle(m_pGainChannel, pre_tolvikRostanIds::kClean, true, true);
}

void pre_tolvikRostan_gui::OnButtonBoost(wxCommandEvent&)
{
    sendToggle(m_pBoost, pre_tolvikRostanIds::kBoost, false, true);
}
