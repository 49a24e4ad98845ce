#include "CorvaneTrionGui/panels/amps/amp_tolvikRostan_gui.h"

#include "CorvaneTrionGui/panels/frame/qvxRostanDial.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_tolvikRostan_gui, qvxTolvikPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_NORMAL"), amp_tolvikRostan_gui::OnKnobNormal)
    EVT_BUTTON(XRCID("IDS_GAIN_CHANNEL"), amp_tolvikRostan_gui::OnButtonGainChannel)
    EVT_BUTTON(XRCID("IDS_BOOST"), amp_tolvikRostan_gui::OnButtonBoost)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRE"), amp_tolvikRostan_gui::OnKnobPre)
    EVT_COMMAND_SCROLL(XRCID("IDS_POST"), amp_tolvikRostan_gui::OnKnobPost)
    EVT_COMMAND_SCROLL(XRCID("IDS_REVERB"), amp_tolvikRostan_gui::OnKnobReverb)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), amp_tolvikRostan_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), amp_tolvikRostan_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), amp_tolvikRostan_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_tolvikRostan_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()
// clang-format on

bool amp_tolvikRostan_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_AMP_TOLVIKROSTAN_GUI");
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

void amp_tolvikRostan_gui::OnReflectPresetOnGUI()
{
    bool b = false;
    showPressed(m_pBoost, amp_tolvikRostanIds::kBoost, b);
    showPressed(m_pGainChannel, amp_tolvikRostanIds::kClean, b, true);

    float f = 0.0f;
    showDial(m_pNormal, amp_tolvikRostanIds::kNormal, 1.0f, f);
    showDial(m_pPre, amp_tolvikRostanIds::kPre, 1.0f, f);
    showDial(m_pPost, amp_tolvikRostanIds::kPost, 1.0f, f);
    showDial(m_pReverb, amp_tolvikRostanIds::kReverb, 10.0f, f);
    showDial(m_pBass, amp_tolvikRostanIds::kAmpBass, 1.0f, f);
    showDial(m_pMid, amp_tolvikRostanIds::kAmpMid, 1.0f, f);
    showDial(m_pTreble, amp_tolvikRostanIds::kAmpTreble, 1.0f, f);
    showFloat(m_pOutputAdjust, amp_tolvikRostanIds::kOutputAdjust, f);
}

void amp_tolvikRostan_gui::sendDial(qvxControl* c, int32_t id, float scale)
{
    if (c)
        setParameterFloat(id, rostanDialToParameter(knobReading(*c)) * scale, true);
}

void amp_tolvikRostan_gui::showDial(qvxControl* c, int32_t id, float scale, float& holder)
{
    getParameterFloat(id, holder);
    if (c)
        c->setValue(rostanParameterToDial(holder / scale));
}
