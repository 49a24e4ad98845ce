#include "CorvaneTrionGui/panels/amps/amp_tolvikFernhold_gui.h"

#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_tolvikFernhold_gui, qvxTolvikPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_FIRST_GAIN"), amp_tolvikFernhold_gui::OnKnobFirstGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_SECOND_GAIN"), amp_tolvikFernhold_gui::OnKnobSecondGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_REVERB"), amp_tolvikFernhold_gui::OnKnobReverb)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), amp_tolvikFernhold_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), amp_tolvikFernhold_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), amp_tolvikFernhold_gui::OnKnobTreble)
    EVT_BUTTON(XRCID("IDS_CHANNEL"), amp_tolvikFernhold_gui::OnButtonChannel)
    EVT_BUTTON(XRCID("IDS_BRIGHT"), amp_tolvikFernhold_gui::OnButtonBright)
    EVT_BUTTON(XRCID("IDS_VOLUME_BOOST"), amp_tolvikFernhold_gui::OnButtonVolumeBoost)
    EVT_BUTTON(XRCID("IDS_GAIN_BOOST"), amp_tolvikFernhold_gui::OnButtonGainBoost)
    EVT_COMMAND_SCROLL(XRCID("IDS_RESONANCE"), amp_tolvikFernhold_gui::OnKnobResonance)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), amp_tolvikFernhold_gui::OnKnobPresence)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_tolvikFernhold_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()
// clang-format on

void amp_tolvikFernhold_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

bool amp_tolvikFernhold_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_AMP_TOLVIKFERNHOLD_GUI");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pFirstGain = lookUp<qvxControl>("IDS_FIRST_GAIN");
    m_pSecondGain = lookUp<qvxControl>("IDS_SECOND_GAIN");
    m_pResonance = lookUp<qvxControl>("IDS_RESONANCE");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    m_pReverb = lookUp<qvxControl>("IDS_REVERB");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pChannel = lookUp<qvxPushButton>("IDS_CHANNEL");
    m_pBright = lookUp<qvxPushButton>("IDS_BRIGHT");
    m_pVolumeBoost = lookUp<qvxPushButton>("IDS_VOLUME_BOOST");
    m_pGainBoost = lookUp<qvxPushButton>("IDS_GAIN_BOOST");
    return loaded;
}

void amp_tolvikFernhold_gui::OnReflectPresetOnGUI()
{
    bool clean = false;
    showPressed(m_pChannel, amp_tolvikFernholdIds::kClean, clean, true);
    bool b = false;
    showPressed(m_pBright, amp_tolvikFernholdIds::kBright, b);
    b = false;
    showPressed(m_pVolumeBoost, amp_tolvikFernholdIds::kVolumeBoost, b);
    b = false;
    showPressed(m_pGainBoost, amp_tolvikFernholdIds::kGainBoost, b);

    float f = 0.0f;
    showFloat(m_pFirstGain, amp_tolvikFernholdIds::kFirstGain, f);
    showFloat(m_pSecondGain, amp_tolvikFernholdIds::kSecondGain, f);
    showFloat(m_pBass, amp_tolvikFernholdIds::kAmpBass, f);
    showFloat(m_pMid, amp_tolvikFernholdIds::kAmpMid, f);
    showFloat(m_pTreble, amp_tolvikFernholdIds::kAmpTreble, f);
    showFloat(m_pResonance, amp_tolvikFernholdIds::kAmpResonance, f);
    showFloat(m_pPresence, amp_tolvikFernholdIds::kAmpPresence, f);
    showFloat(m_pOutputAdjust, amp_tolvikFernholdIds::kOutputAdjust, f);
    showFloat(m_pReverb, amp_tolvikFernholdIds::kReverb, f);

    const bool on = moduleIsActive();
    enableIf(m_pBright, on && clean);
    enableAll({m_pSecondGain, m_pVolumeBoost, m_pGainBoost}, on && !clean);
    enableAll({m_pBass, m_pMid, m_pTreble, m_pOutputAdjust}, on);
}

void amp_tolvikFernhold_gui::OnButtonChannel(wxCommandEvent&)
{
    sendToggle(m_pChannel, amp_tolvikFernholdIds::kClean, true, false);
    OnReflectPresetOnGUI();
}
