/*
 * Runs the controls shared by the Fernhold panels and greys those that do not belong to the chosen
 * channel. A derived panel calls createFace to load its resource and fill the pointers. From then
 * on OnReflectPresetOnGUI is the centre: it reads the module, updates the controls and derives the
 * greying from the channel it has just read. Both an on/off change and a press of the channel
 * button end in it, while the other handlers simply send their parameter.
 */
#include "CorvaneTrionGui/panels/frame/qvxFernholdPanelFrame.h"

#include "CorvaneTrion/params/ids/pre_tolvikFernholdIds.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(qvxFernholdPanelFrame, qvxTolvikFamilyFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_FIRST_GAIN"), qvxFernholdPanelFrame::OnKnobFirstGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_SECOND_GAIN"), qvxFernholdPanelFrame::OnKnobSecondGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_REVERB"), qvxFernholdPanelFrame::OnKnobReverb)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), qvxFernholdPanelFrame::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), qvxFernholdPanelFrame::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), qvxFernholdPanelFrame::OnKnobTreble)
    EVT_BUTTON(XRCID("IDS_CHANNEL"), qvxFernholdPanelFrame::OnButtonChannel)
    EVT_BUTTON(XRCID("IDS_BRIGHT"), qvxFernholdPanelFrame::OnButtonBright)
    EVT_BUTTON(XRCID("IDS_VOLUME_BOOST"), qvxFernholdPanelFrame::OnButtonVolumeBoost)
    EVT_BUTTON(XRCID("IDS_GAIN_BOOST"), qvxFernholdPanelFrame::OnButtonGainBoost)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), qvxFernholdPanelFrame::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()
// clang-format on

bool qvxFernholdPanelFrame::createFace(const char* resourceId, bool powerKnobs)
{
    const bool loaded = loadFace(resourceId);
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pFirstGain = lookUp<qvxControl>("IDS_FIRST_GAIN");
    m_pSecondGain = lookUp<qvxControl>("IDS_SECOND_GAIN");
    // The flag is passed on to the base frame, which looks after these knobs; showPowerKnobs in
    // the reflect is its counterpart.
    lookUpPowerKnobs(powerKnobs);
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

void qvxFernholdPanelFrame::OnEnableDisable()
{
    // This goes first because it sets the controls by the module's on/off state alone. The reflect
    // then narrows that by channel; in the reverse order, controls of the channel not in use could
    // end up enabled again.
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void qvxFernholdPanelFrame::OnReflectPresetOnGUI()
{
    // If the module does not answer, clean stays false and the panel is treated as being on the
    // lead channel.
    bool clean = false, bright = false, volumeBoost = false, gainBoost = false;
    // The final true inverts the display: kCleanChannel false shows the button pressed. The call
    // also fills clean, which the greying below depends on, so it has to come before it.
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
    showPowerKnobs(value);
    showFloat(m_pOutputAdjust, pre_tolvikFernholdIds::kPowerampOutputLevel, value);
    showFloat(m_pReverb, pre_tolvikFernholdIds::kReverbAmount, value);

    // First gain, reverb, the channel button and the power knobs keep what
    // the module's on/off state gave them: a program load does not touch them.
    const bool active = moduleIsActive();
    // With the module on and clean true, Bright is usable while the second gain and both boosts
    // are grey; with clean false it is the other way round. With the module off, all of them are
    // grey.
    enableIf(m_pBright, active && clean);
    enableAll({m_pSecondGain, m_pVolumeBoost, m_pGainBoost}, active && !clean);
    // The tone knobs and the output level serve both channels, so the channel plays no part here.
    enableAll({m_pBass, m_pMid, m_pTreble, m_pOutputAdjust}, active);
}

void qvxFernholdPanelFrame::OnKnobFirstGain(wxScrollEvent&)
{
    sendKnob(m_pFirstGain, pre_tolvikFernholdIds::kGain);
}

void qvxFernholdPanelFrame::OnKnobSecondGain(wxScrollEvent&)
{
    // The second gain is the lead channel's volume in the module, hence the id kLeadVolume.
    sendKnob(m_pSecondGain, pre_tolvikFernholdIds::kLeadVolume);
}

void qvxFernholdPanelFrame::OnKnobReverb(wxScrollEvent&)
{
    sendKnob(m_pReverb, pre_tolvikFernholdIds::kReverbAmount);
}

void qvxFernholdPanelFrame::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, pre_tolvikFernholdIds::kAmpBass);
}

void qvxFernholdPanelFrame::OnKnobMid(wxScrollEvent&)
{
    sendKnob(m_pMid, pre_tolvikFernholdIds::kAmpMid);
}

void qvxFernholdPanelFrame::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, pre_tolvikFernholdIds::kAmpTreble);
}

void qvxFernholdPanelFrame::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_tolvikFernholdIds::kPowerampOutputLevel);
}

void qvxFernholdPanelFrame::OnButtonChannel(wxCommandEvent&)
{
    // Inverted to match the reflect: pressing the button in sends kCleanChannel as false,
    // releasing it sends true.
    sendToggle(m_pChannel, pre_tolvikFernholdIds::kCleanChannel, true, false);
    // Must follow the send, because the reflect takes the channel from the module and not from the
    // button. Before it, the greying would still follow the old channel.
    OnReflectPresetOnGUI();
}

// Bright and the two boosts send their pressed state uninverted and need no reflect afterwards,
// since no other control's greying depends on them.
void qvxFernholdPanelFrame::OnButtonBright(wxCommandEvent&)
{
    sendToggle(m_pBright, pre_tolvikFernholdIds::kBright, false, false);
}

void qvxFernholdPanelFrame::OnButtonVolumeBoost(wxCommandEvent&)
{
    sendToggle(m_pVolumeBoost, pre_tolvikFernholdIds::kVolumeBoost, false, false);
}

void qvxFernholdPanelFrame::OnButtonGainBoost(wxCommandEvent&)
{
    sendToggle(m_pGainBoost, pre_tolvikFernholdIds::kGainBoost, false, false);
}
