#include "CorvaneTrionGui/panels/preamps/pre_tolvikFernhold_gui.h"

#include "CorvaneTrion/params/ids/pre_tolvikFernholdIds.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

#include <initializer_list>

wxBEGIN_EVENT_TABLE(pre_tolvikFernhold_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_FIRST_GAIN"), pre_tolvikFernhold_gui::OnKnobFirstGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_SECOND_GAIN"), pre_tolvikFernhold_gui::OnKnobSecondGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_REVERB"), pre_tolvikFernhold_gui::OnKnobReverb)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), pre_tolvikFernhold_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), pre_tolvikFernhold_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), pre_tolvikFernhold_gui::OnKnobTreble)
    EVT_BUTTON(XRCID("IDS_CHANNEL"), pre_tolvikFernhold_gui::OnButtonChannel)
    EVT_BUTTON(XRCID("IDS_BRIGHT"), pre_tolvikFernhold_gui::OnButtonBright)
    EVT_BUTTON(XRCID("IDS_VOLUME_BOOST"), pre_tolvikFernhold_gui::OnButtonVolumeBoost)
    EVT_BUTTON(XRCID("IDS_GAIN_BOOST"), pre_tolvikFernhold_gui::OnButtonGainBoost)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), pre_tolvikFernhold_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool pre_tolvikFernhold_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_PRE_TOLVIKFERNHOLD_GUI");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pFirstGain = lookUp<qvxControl>("IDS_FIRST_GAIN");
    m_pSecondGain = lookUp<qvxControl>("IDS_SECOND_GAIN");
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

void pre_tolvikFernhold_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void pre_tolvikFernhold_gui::OnReflectPresetOnGUI()
{
    bool clean = false, bright = false, volumeBoost = false, gainBoost = false;
    showPressed(m_pChannel, pre_tolvikFernholdIds::kCleanChannel, clean, true);
    showPressed(m_pBright, pre_tolvikFernholdIds::kBright, bright);
    showPressed(m_pVolumeBoost, pre_tolvikFernholdIds::kVolumeBoost, volumeBoost);
    showPressed(m_pGainBoost, pre_tolvikFernholdIds::kGainBoost, gainBoost);

    float value = 0.0f;
    showFloat(m_pFirstGain, pre_tolvikFernholdIds::kGain, value);
    showFloat(m_pSecondGain, pre_tolvikFernholdIds::kLeadVolume, value);
    showFloat(m_pBass, pre_tolvikFernholdIds::kAmpBass, value);
    showFloat(m_pMid, pre_tolvikFernholdIds::kAmpMid, value);
    showFloat(m_pTreble, pre_tolvikFernholdIds::kAmpTreble, value);
    showFloat(m_pOutputAdjust, pre_tolvikFernholdIds::kPowerampOutputLevel, value);
    showFloat(m_pReverb, pre_tolvikFernholdIds::kReverbAmount, value);

    // First gain, reverb and the channel button keep what the module's
    // on/off state gave them: a program load does not touch them.
    const bool active = moduleIsActive();
    enableIf(m_pBright, active && clean);
    enableIf(m_pSecondGain, active && !clean);
    enableIf(m_pVolumeBoost, active && !clean);
    enableIf(m_pGainBoost, active && !clean);
    for (qvxControl* c : {m_pBass, m_pMid, m_pTreble, m_pOutputAdjust})
        enableIf(c, active);
}

void pre_tolvikFernhold_gui::OnKnobFirstGain(wxScrollEvent&)
{
    sendKnob(m_pFirstGain, pre_tolvikFernholdIds::kGain);
}

void pre_tolvikFernhold_gui::OnKnobSecondGain(wxScrollEvent&)
{
    sendKnob(m_pSecondGain, pre_tolvikFernholdIds::kLeadVolume);
}

void pre_tolvikFernhold_gui::OnKnobReverb(wxScrollEvent&)
{
    sendKnob(m_pReverb, pre_tolvikFernholdIds::kReverbAmount);
}

void pre_tolvikFernhold_gui::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, pre_tolvikFernholdIds::kAmpBass);
}

void pre_tolvikFernhold_gui::OnKnobMid(wxScrollEvent&)
{
    sendKnob(m_pMid, pre_tolvikFernholdIds::kAmpMid);
}

void pre_tolvikFernhold_gui::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, pre_tolvikFernholdIds::kAmpTreble);
}

void pre_tolvikFernhold_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_tolvikFernholdIds::kPowerampOutputLevel);
}

void pre_tolvikFernhold_gui::OnButtonChannel(wxCommandEvent&)
{
    sendToggle(m_pChannel, pre_tolvikFernholdIds::kCleanChannel, true, false);
    OnReflectPresetOnGUI();
}

void pre_tolvikFernhold_gui::OnButtonBright(wxCommandEvent&)
{
    sendToggle(m_pBright, pre_tolvikFernholdIds::kBright, false, false);
}

void pre_tolvikFernhold_gui::OnButtonVolumeBoost(wxCommandEvent&)
{
    sendToggle(m_pVolumeBoost, pre_tolvikFernholdIds::kVolumeBoost, false, false);
}

void pre_tolvikFernhold_gui::OnButtonGainBoost(wxCommandEvent&)
{
    sendToggle(m_pGainBoost, pre_tolvikFernholdIds::kGainBoost, false, false);
}
