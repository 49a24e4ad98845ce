#include "CorvaneTrionGui/panels/preamps/pre_tolvikJorx_gui.h"

#include "CorvaneTrion/params/ids/pre_tolvikJorxIds.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

#include <initializer_list>

wxBEGIN_EVENT_TABLE(pre_tolvikJorx_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_FIRST_GAIN"), pre_tolvikJorx_gui::OnKnobFirstGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_SECOND_GAIN"), pre_tolvikJorx_gui::OnKnobSecondGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_MASTER"), pre_tolvikJorx_gui::OnKnobMaster)
    EVT_COMMAND_SCROLL(XRCID("IDS_NOISE_GATE"), pre_tolvikJorx_gui::OnKnobNoiseGate)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), pre_tolvikJorx_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), pre_tolvikJorx_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), pre_tolvikJorx_gui::OnKnobTreble)
    EVT_BUTTON(XRCID("IDS_HIGH_INPUT"), pre_tolvikJorx_gui::OnButtonHighInput)
    EVT_BUTTON(XRCID("IDS_LEAD_CHANNEL"), pre_tolvikJorx_gui::OnButtonLeadChannel)
    EVT_BUTTON(XRCID("IDS_BRIGHT"), pre_tolvikJorx_gui::OnButtonBright)
    EVT_BUTTON(XRCID("IDS_CRUNCH"), pre_tolvikJorx_gui::OnButtonCrunch)
    EVT_BUTTON(XRCID("IDC_SELECT_ULTRA"), pre_tolvikJorx_gui::OnButtonSelectUltra)
    EVT_BUTTON(XRCID("IDC_SELECT_CRUNCH"), pre_tolvikJorx_gui::OnButtonSelectCrunch)
    EVT_BUTTON(XRCID("IDC_SELECT_CLEAN"), pre_tolvikJorx_gui::OnButtonSelectClean)
    EVT_COMMAND_SCROLL(XRCID("IDS_CHANNEL"), pre_tolvikJorx_gui::OnKnobChannel)
    EVT_COMMAND_SCROLL(XRCID("IDS_FAT_SWITCH"), pre_tolvikJorx_gui::OnKnobFatSwitch)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), pre_tolvikJorx_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool pre_tolvikJorx_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_PRE_TOLVIKJorx_GUI");
    // The four buttons are optional in a skin.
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
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pChannel = lookUp<qvxControl>("IDS_CHANNEL");
    m_pLedRythm = lookUp<qvxControl>("IDS_LED_RYTHM");
    m_pLedLead = lookUp<qvxControl>("IDS_LED_LEAD");
    return loaded;
}

void pre_tolvikJorx_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void pre_tolvikJorx_gui::OnReflectPresetOnGUI()
{
    bool highInputOff = false;
    showPressed(m_pHighInput, pre_tolvikJorxIds::kHighInput, highInputOff, true);

    const bool clean = showChannelSwitch(m_pChannel);

    bool fat = false;
    getParameterBool(pre_tolvikJorxIds::kFatSwitch, fat);
    if (m_pFatSwitch)
        showWhole(*m_pFatSwitch, fat ? 0 : 1);

    float value = 0.0f;
    showFloat(m_pFirstGain, pre_tolvikJorxIds::kFirstGain, value);
    showFloat(m_pSecondGain, pre_tolvikJorxIds::kSecondGain, value);
    showFloat(m_pMaster, pre_tolvikJorxIds::kMaster, value);
    showFloat(m_pBass, pre_tolvikJorxIds::kAmpBass, value);
    showFloat(m_pMid, pre_tolvikJorxIds::kAmpMid, value);
    showFloat(m_pTreble, pre_tolvikJorxIds::kAmpTreble, value);
    showFloat(m_pOutputAdjust, pre_tolvikJorxIds::kPowerampOutputLevel, value);
    showFloat(m_pNoiseGate, pre_tolvikJorxIds::kNoiseGate, value);

    const bool active = moduleIsActive();
    for (qvxControl* c : std::initializer_list<qvxControl*>{m_pHighInput, m_pLeadChannel, m_pBright, m_pCrunch, m_pFirstGain})
        enableIf(c, active);
    for (qvxControl* c : {m_pSecondGain, m_pNoiseGate, m_pFatSwitch})
        enableIf(c, active && !clean);
    for (qvxControl* c : {m_pMaster, m_pBass, m_pMid, m_pTreble, m_pOutputAdjust, m_pChannel, m_pLedRythm, m_pLedLead})
        enableIf(c, active);
}

void pre_tolvikJorx_gui::OnKnobFirstGain(wxScrollEvent&)
{
    sendKnob(m_pFirstGain, pre_tolvikJorxIds::kFirstGain);
}

void pre_tolvikJorx_gui::OnKnobSecondGain(wxScrollEvent&)
{
    sendKnob(m_pSecondGain, pre_tolvikJorxIds::kSecondGain);
}

void pre_tolvikJorx_gui::OnKnobMaster(wxScrollEvent&)
{
    sendKnob(m_pMaster, pre_tolvikJorxIds::kMaster);
}

void pre_tolvikJorx_gui::OnKnobNoiseGate(wxScrollEvent&)
{
    sendKnob(m_pNoiseGate, pre_tolvikJorxIds::kNoiseGate);
}

void pre_tolvikJorx_gui::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, pre_tolvikJorxIds::kAmpBass);
}

void pre_tolvikJorx_gui::OnKnobMid(wxScrollEvent&)
{
    sendKnob(m_pMid, pre_tolvikJorxIds::kAmpMid);
}

void pre_tolvikJorx_gui::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, pre_tolvikJorxIds::kAmpTreble);
}

void pre_tolvikJorx_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_tolvikJorxIds::kPowerampOutputLevel);
}

void pre_tolvikJorx_gui::OnButtonHighInput(wxCommandEvent&)
{
    sendToggle(m_pHighInput, pre_tolvikJorxIds::kHighInput, true, true);
    OnReflectPresetOnGUI();
}

void pre_tolvikJorx_gui::OnButtonLeadChannel(wxCommandEvent&)
{
    sendToggle(m_pLeadChannel, pre_tolvikJorxIds::kSelectUltra, true, true);
    OnReflectPresetOnGUI();
}

void pre_tolvikJorx_gui::OnButtonBright(wxCommandEvent&)
{
    sendToggle(m_pBright, pre_tolvikJorxIds::kSelectCrunch, false, false);
    OnReflectPresetOnGUI();
}

void pre_tolvikJorx_gui::OnButtonCrunch(wxCommandEvent&)
{
    sendToggle(m_pCrunch, pre_tolvikJorxIds::kSelectClean, false, false);
    OnReflectPresetOnGUI();
}

void pre_tolvikJorx_gui::selectChannel(int32_t id)
{
    setParameterBool(id, true, true);
    OnReflectPresetOnGUI();
}

void pre_tolvikJorx_gui::OnButtonSelectUltra(wxCommandEvent&)
{
    selectChannel(pre_tolvikJorxIds::kSelectUltra);
}

void pre_tolvikJorx_gui::OnButtonSelectCrunch(wxCommandEvent&)
{
    selectChannel(pre_tolvikJorxIds::kSelectCrunch);
}

void pre_tolvikJorx_gui::OnButtonSelectClean(wxCommandEvent&)
{
    selectChannel(pre_tolvikJorxIds::kSelectClean);
}

void pre_tolvikJorx_gui::OnKnobChannel(wxScrollEvent&)
{
    sendChannelSwitch(m_pChannel);
    OnReflectPresetOnGUI();
}

void pre_tolvikJorx_gui::OnKnobFatSwitch(wxScrollEvent&)
{
    if (!m_pFatSwitch)
        return;
    bool fat = true;
    getParameterBool(pre_tolvikJorxIds::kFatSwitch, fat);
    const bool wanted = wholeReading(*m_pFatSwitch) == 0.0f;
    if (wanted == fat)
        return;
    setParameterBool(pre_tolvikJorxIds::kFatSwitch, wanted, false);
    OnReflectPresetOnGUI();
}
