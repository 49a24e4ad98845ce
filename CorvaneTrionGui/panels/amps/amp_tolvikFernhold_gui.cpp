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
    showPressed(m_pChannel, 4, clean, true);
    bool b = false;
    showPressed(m_pBright, 19, b);
    b = false;
    showPressed(m_pVolumeBoost, 20, b);
    b = false;
    showPressed(m_pGainBoost, 21, b);

    float f = 0.0f;
    showFloat(m_pFirstGain, 106, f);
    showFloat(m_pSecondGain, 107, f);
    showFloat(m_pBass, 244, f);
    showFloat(m_pMid, 245, f);
    showFloat(m_pTreble, 246, f);
    showFloat(m_pResonance, 261, f);
    showFloat(m_pPresence, 247, f);
    showFloat(m_pOutputAdjust, 248, f);
    showFloat(m_pReverb, 162, f);

    const bool on = moduleIsActive();
    enableIf(m_pBright, on && clean);
    enableAll({m_pSecondGain, m_pVolumeBoost, m_pGainBoost}, on && !clean);
    enableAll({m_pBass, m_pMid, m_pTreble, m_pOutputAdjust}, on);
}

void amp_tolvikFernhold_gui::OnButtonChannel(wxCommandEvent&)
{
    sendToggle(m_pChannel, 4, true, false);
    OnReflectPresetOnGUI();
}
