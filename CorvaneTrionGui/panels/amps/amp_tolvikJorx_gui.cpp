#include "CorvaneTrionGui/panels/amps/amp_tolvikJorx_gui.h"

#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_tolvikJorx_gui, qvxTolvikPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_FIRST_GAIN"), amp_tolvikJorx_gui::OnKnobFirstGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_SECOND_GAIN"), amp_tolvikJorx_gui::OnKnobSecondGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_MASTER"), amp_tolvikJorx_gui::OnKnobMaster)
    EVT_COMMAND_SCROLL(XRCID("IDS_NOISE_GATE"), amp_tolvikJorx_gui::OnKnobNoiseGate)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), amp_tolvikJorx_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), amp_tolvikJorx_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), amp_tolvikJorx_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_RESONANCE"), amp_tolvikJorx_gui::OnKnobResonance)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), amp_tolvikJorx_gui::OnKnobPresence)
    EVT_BUTTON(XRCID("IDS_HIGH_INPUT"), amp_tolvikJorx_gui::OnButtonHighInput)
    EVT_BUTTON(XRCID("IDS_LEAD_CHANNEL"), amp_tolvikJorx_gui::OnButtonLeadChannel)
    EVT_BUTTON(XRCID("IDS_BRIGHT"), amp_tolvikJorx_gui::OnButtonBright)
    EVT_BUTTON(XRCID("IDS_CRUNCH"), amp_tolvikJorx_gui::OnButtonCrunch)
    EVT_BUTTON(XRCID("IDC_SELECT_ULTRA"), amp_tolvikJorx_gui::OnButtonSelectUltra)
    EVT_BUTTON(XRCID("IDC_SELECT_CRUNCH"), amp_tolvikJorx_gui::OnButtonSelectCrunch)
    EVT_BUTTON(XRCID("IDC_SELECT_CLEAN"), amp_tolvikJorx_gui::OnButtonSelectClean)
    EVT_COMMAND_SCROLL(XRCID("IDS_CHANNEL"), amp_tolvikJorx_gui::OnKnobChannel)
    EVT_COMMAND_SCROLL(XRCID("IDS_FAT_SWITCH"), amp_tolvikJorx_gui::OnSwitchFat)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_tolvikJorx_gui::OnKnobOutput)
wxEND_EVENT_TABLE()
// clang-format on

void amp_tolvikJorx_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

bool amp_tolvikJorx_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_AMP_TOLVIKJorx_GUI");
    m_pHighInput = lookUpOptional<qvxPushButton>("IDS_HIGH_INPUT");
    m_pLeadChannel = lookUpOptional<qvxPushButton>("IDS_LEAD_CHANNEL");
    m_pBright = lookUpOptional<qvxPushButton>("IDS_BRIGHT");
    m_pCrunch = lookUpOptional<qvxPushButton>("IDS_CRUNCH");
    m_pFatSwitch = lookUp<qvxControl>("IDS_FAT_SWITCH");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pFirstGain = lookUp<qvxControl>("IDS_FIRST_GAIN");
    m_pSecondGain = lookUp<qvxControl>("IDS_SECOND_GAIN");
    m_pMaster = lookUp<qvxControl>("IDS_MASTER");
    m_pNoiseGate = lookUp<qvxControl>("IDS_NOISE_GATE");
    m_pResonance = lookUp<qvxControl>("IDS_RESONANCE");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pChannel = lookUp<qvxControl>("IDS_CHANNEL");
    m_pLedRythm = lookUp<wxWindow>("IDS_LED_RYTHM");
    m_pLedLead = lookUp<wxWindow>("IDS_LED_LEAD");
    return loaded;
}

void amp_tolvikJorx_gui::sendButton(qvxPushButton* b, int32_t id, bool inverted, bool notify)
{
    sendToggle(b, id, inverted, notify);
    OnReflectPresetOnGUI();
}

void amp_tolvikJorx_gui::selectChannel(int32_t id)
{
    setParameterBool(id, true, true);
    OnReflectPresetOnGUI();
}

void amp_tolvikJorx_gui::OnKnobChannel(wxScrollEvent&)
{
    sendChannelSwitch(m_pChannel);
    OnReflectPresetOnGUI();
}

void amp_tolvikJorx_gui::OnSwitchFat(wxScrollEvent&)
{
    if (!m_pFatSwitch)
        return;
    bool fat = true;
    getParameterBool(amp_tolvikJorxIds::kFat, fat);
    const bool wanted = wholeReading(*m_pFatSwitch) == 0.0f;
    if (wanted == fat)
        return;
    setParameterBool(amp_tolvikJorxIds::kFat, wanted, false);
    OnReflectPresetOnGUI();
}

void amp_tolvikJorx_gui::OnReflectPresetOnGUI()
{
    if (!hasFace())
        return;
    bool highInput = false;
    getParameterBool(amp_tolvikHexanIds::kLowInput, highInput);
    if (m_pHighInput)
        m_pHighInput->setPressed(!highInput, false);

    // Several channels set at once (a stored record may say so): the last
    // write wins, ultra over crunch over clean.
    const bool clean = showChannelSwitch(m_pChannel);

    bool fat = false;
    getParameterBool(amp_tolvikJorxIds::kFat, fat);
    if (m_pFatSwitch)
        showWhole(*m_pFatSwitch, fat ? 0 : 1);

    float v = 0.0f;
    showFloat(m_pFirstGain, amp_tolvikJorxIds::kFirstGain, v);
    showFloat(m_pSecondGain, amp_tolvikJorxIds::kSecondGain, v);
    showFloat(m_pMaster, amp_tolvikJorxIds::kMaster, v);
    showFloat(m_pBass, amp_tolvikJorxIds::kAmpBass, v);
    showFloat(m_pMid, amp_tolvikJorxIds::kAmpMid, v);
    showFloat(m_pTreble, amp_tolvikJorxIds::kAmpTreble, v);
    showFloat(m_pResonance, amp_tolvikJorxIds::kAmpResonance, v);
    showFloat(m_pPresence, amp_tolvikJorxIds::kAmpPresence, v);
    showFloat(m_pOutputAdjust, amp_tolvikJorxIds::kOutputAdjust, v);
    showFloat(m_pNoiseGate, amp_tolvikJorxIds::kNoiseGate, v);

    const bool on = moduleIsActive();
    enableIf(m_pHighInput, on);
    enableIf(m_pLeadChannel, on);
    enableIf(m_pBright, on);
    enableIf(m_pCrunch, on);
    enableIf(m_pFirstGain, on);
    enableIf(m_pSecondGain, on && !clean);
    enableIf(m_pNoiseGate, on && !clean);
    enableIf(m_pFatSwitch, on && !clean);
    enableIf(m_pMaster, on);
    enableIf(m_pBass, on);
    enableIf(m_pMid, on);
    enableIf(m_pTreble, on);
    enableIf(m_pResonance, on);
    enableIf(m_pPresence, on);
    enableIf(m_pOutputAdjust, on);
    enableIf(m_pChannel, on);
    enableIf(m_pLedRythm, on);
    enableIf(m_pLedLead, on);
}
