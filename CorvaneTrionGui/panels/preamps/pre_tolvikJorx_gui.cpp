#include "CorvaneTrionGui/panels/preamps/pre_tolvikJorx_gui.h"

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
    showPressed(m_pHighInput, 4, highInputOff, true);

    const bool clean = showChannelSwitch(m_pChannel);

    bool fat = false;
    getParameterBool(183, fat);
    if (m_pFatSwitch)
        showWhole(*m_pFatSwitch, fat ? 0 : 1);

    float value = 0.0f;
    showFloat(m_pFirstGain, 106, value);
    showFloat(m_pSecondGain, 107, value);
    showFloat(m_pMaster, 23, value);
    showFloat(m_pBass, 244, value);
    showFloat(m_pMid, 245, value);
    showFloat(m_pTreble, 246, value);
    showFloat(m_pOutputAdjust, 248, value);
    showFloat(m_pNoiseGate, 205, value);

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
    sendKnob(m_pFirstGain, 106);
}

void pre_tolvikJorx_gui::OnKnobSecondGain(wxScrollEvent&)
{
    sendKnob(m_pSecondGain, 107);
}

void pre_tolvikJorx_gui::OnKnobMaster(wxScrollEvent&)
{
    sendKnob(m_pMaster, 23);
}

void pre_tolvikJorx_gui::OnKnobNoiseGate(wxScrollEvent&)
{
    sendKnob(m_pNoiseGate, 205);
}

void pre_tolvikJorx_gui::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, 244);
}

void pre_tolvikJorx_gui::OnKnobMid(wxScrollEvent&)
{
    sendKnob(m_pMid, 245);
}

void pre_tolvikJorx_gui::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, 246);
}

void pre_tolvikJorx_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, 248);
}

void pre_tolvikJorx_gui::OnButtonHighInput(wxCommandEvent&)
{
    sendToggle(m_pHighInput, 4, true, true);
    OnReflectPresetOnGUI();
}

void pre_tolvikJorx_gui::OnButtonLeadChannel(wxCommandEvent&)
{
    sendToggle(m_pLeadChannel, 180, true, true);
    OnReflectPresetOnGUI();
}

void pre_tolvikJorx_gui::OnButtonBright(wxCommandEvent&)
{
    sendToggle(m_pBright, 181, false, false);
    OnReflectPresetOnGUI();
}

void pre_tolvikJorx_gui::OnButtonCrunch(wxCommandEvent&)
{
    sendToggle(m_pCrunch, 182, false, false);
    OnReflectPresetOnGUI();
}

void pre_tolvikJorx_gui::selectChannel(int32_t id)
{
    setParameterBool(id, true, true);
    OnReflectPresetOnGUI();
}

void pre_tolvikJorx_gui::OnButtonSelectUltra(wxCommandEvent&)
{
    selectChannel(180);
}

void pre_tolvikJorx_gui::OnButtonSelectCrunch(wxCommandEvent&)
{
    selectChannel(181);
}

void pre_tolvikJorx_gui::OnButtonSelectClean(wxCommandEvent&)
{
    selectChannel(182);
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
    getParameterBool(183, fat);
    const bool wanted = wholeReading(*m_pFatSwitch) == 0.0f;
    if (wanted == fat)
        return;
    setParameterBool(183, wanted, false);
    OnReflectPresetOnGUI();
}
