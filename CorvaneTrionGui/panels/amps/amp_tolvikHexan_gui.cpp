#include "CorvaneTrionGui/panels/amps/amp_tolvikHexan_gui.h"

#include "widgets/controls/qvxControl.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticBitmap.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_tolvikHexan_gui, qvxTolvikPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_LEAD_GAIN"), amp_tolvikHexan_gui::OnKnobLeadGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_LEAD_POST"), amp_tolvikHexan_gui::OnKnobLeadPost)
    EVT_COMMAND_SCROLL(XRCID("IDS_RYTHM_GAIN"), amp_tolvikHexan_gui::OnKnobRythmGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_RYTHM_POST"), amp_tolvikHexan_gui::OnKnobRythmPost)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), amp_tolvikHexan_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), amp_tolvikHexan_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), amp_tolvikHexan_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_RESONANCE"), amp_tolvikHexan_gui::OnKnobResonance)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), amp_tolvikHexan_gui::OnKnobPresence)
    EVT_BUTTON(XRCID("IDS_HIGH_INPUT"), amp_tolvikHexan_gui::OnButtonHighInput)
    EVT_BUTTON(XRCID("IDS_LEAD_CHANNEL"), amp_tolvikHexan_gui::OnButtonLeadChannel)
    EVT_BUTTON(XRCID("IDS_BRIGHT"), amp_tolvikHexan_gui::OnButtonBright)
    EVT_BUTTON(XRCID("IDS_CRUNCH"), amp_tolvikHexan_gui::OnButtonCrunch)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_tolvikHexan_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()
// clang-format on

void amp_tolvikHexan_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

bool amp_tolvikHexan_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_AMP_TOLVIKHexan_GUI");
    m_pHighInput = lookUp<qvxPushButton>("IDS_HIGH_INPUT");
    m_pLeadChannel = lookUp<qvxPushButton>("IDS_LEAD_CHANNEL");
    m_pBright = lookUp<qvxPushButton>("IDS_BRIGHT");
    m_pCrunch = lookUp<qvxPushButton>("IDS_CRUNCH");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pLeadGain = lookUp<qvxControl>("IDS_LEAD_GAIN");
    m_pLeadPost = lookUp<qvxControl>("IDS_LEAD_POST");
    m_pRythmGain = lookUp<qvxControl>("IDS_RYTHM_GAIN");
    m_pRythmPost = lookUp<qvxControl>("IDS_RYTHM_POST");
    m_pResonance = lookUp<qvxControl>("IDS_RESONANCE");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pLedRythm = lookUp<qvxStaticBitmap>("IDS_LED_RYTHM");
    m_pLedLead = lookUp<qvxStaticBitmap>("IDS_LED_LEAD");
    return loaded;
}

void amp_tolvikHexan_gui::OnReflectPresetOnGUI()
{
    QVX_SCOPE("amp_tolvikHexan_gui::OnReflectPresetOnGUI");
    bool b = false;
    showPressed(m_pHighInput, amp_tolvikHexanIds::kLowInput, b, true);
    showPressed(m_pBright, amp_tolvikHexanIds::kBright, b);
    showPressed(m_pCrunch, amp_tolvikHexanIds::kCrunch, b);
    showPressed(m_pLeadChannel, amp_tolvikHexanIds::kRhythmChannel, b, true);
    const bool rhythm = b;

    showLamp(m_pLedRythm, rhythm ? "skins/Hexan_green_on.png" : "skins/Hexan_green_off.png");
    showLamp(m_pLedLead, rhythm ? "skins/Hexan_red_off.png" : "skins/Hexan_red_on.png");

    float f = 0.0f;
    showFloat(m_pLeadGain, amp_tolvikHexanIds::kLeadGain, f);
    showFloat(m_pLeadPost, amp_tolvikHexanIds::kLeadPost, f);
    showFloat(m_pRythmGain, amp_tolvikHexanIds::kRhythmGain, f);
    showFloat(m_pRythmPost, amp_tolvikHexanIds::kRhythmPost, f);
    showFloat(m_pBass, amp_tolvikHexanIds::kAmpBass, f);
    showFloat(m_pMid, amp_tolvikHexanIds::kAmpMid, f);
    showFloat(m_pTreble, amp_tolvikHexanIds::kAmpTreble, f);
    showFloat(m_pResonance, amp_tolvikHexanIds::kAmpResonance, f);
    showFloat(m_pPresence, amp_tolvikHexanIds::kAmpPresence, f);
    showFloat(m_pOutputAdjust, amp_tolvikHexanIds::kOutputAdjust, f);

    const bool on = moduleIsActive();
    enableIf(m_pHighInput, on);
    enableIf(m_pLeadChannel, on);
    enableIf(m_pBright, on && rhythm);
    enableIf(m_pCrunch, on && rhythm);
    enableAll({m_pLeadGain, m_pLeadPost, m_pRythmGain, m_pRythmPost, m_pBass, m_pMid, m_pTreble, m_pResonance,
               m_pPresence, m_pOutputAdjust, m_pLedRythm, m_pLedLead},
              on);
}

void amp_tolvikHexan_gui::OnKnobMid(wxScrollEvent&)
{
    QVX_SCOPE("amp_tolvikHexan_gui::OnKnobMid");
    sendKnob(m_pMid, amp_tolvikHexanIds::kAmpMid);
}

void amp_tolvikHexan_gui::OnButtonHighInput(wxCommandEvent&)
{
    sendToggle(m_pHighInput, amp_tolvikHexanIds::kLowInput, true, true);
    OnReflectPresetOnGUI();
}

void amp_tolvikHexan_gui::OnButtonLeadChannel(wxCommandEvent&)
{
    sendToggle(m_pLeadChannel, amp_tolvikHexanIds::kRhythmChannel, true, true);
    OnReflectPresetOnGUI();
}

void amp_tolvikHexan_gui::OnButtonBright(wxCommandEvent&)
{
    sendToggle(m_pBright, amp_tolvikHexanIds::kBright, false, false);
    OnReflectPresetOnGUI();
}

void amp_tolvikHexan_gui::OnButtonCrunch(wxCommandEvent&)
{
    sendToggle(m_pCrunch, amp_tolvikHexanIds::kCrunch, false, false);
    OnReflectPresetOnGUI();
}
