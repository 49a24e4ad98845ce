/*
 * Carries values both ways between the Tierce skin's controls and the module's parameters.
 * Creation finds the controls by resource name, a moved knob sends its own value, and the
 * reflection reads the values back. The reflection takes the channel first, because the labels of
 * the two gain knobs and the greying of the second depend on it.
 */
#include "CorvaneTrionGui/panels/amps/amp_tolvikTierce_gui.h"

#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxFilmStripKnob.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_tolvikTierce_gui, qvxTolvikPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_FIRST_GAIN"), amp_tolvikTierce_gui::OnKnobFirstGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_SECOND_GAIN"), amp_tolvikTierce_gui::OnKnobSecondGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_MASTER"), amp_tolvikTierce_gui::OnKnobMaster)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), amp_tolvikTierce_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), amp_tolvikTierce_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), amp_tolvikTierce_gui::OnKnobTreble)
    EVT_BUTTON(XRCID("IDC_SELECT_ULTRA"), amp_tolvikTierce_gui::OnButtonSelectUltra)
    EVT_BUTTON(XRCID("IDC_SELECT_CRUNCH"), amp_tolvikTierce_gui::OnButtonSelectCrunch)
    EVT_BUTTON(XRCID("IDC_SELECT_CLEAN"), amp_tolvikTierce_gui::OnButtonSelectClean)
    EVT_COMMAND_SCROLL(XRCID("IDS_CHANNEL"), amp_tolvikTierce_gui::OnKnobChannel)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_tolvikTierce_gui::OnKnobOutput)
wxEND_EVENT_TABLE()
// clang-format on

void amp_tolvikTierce_gui::OnEnableDisable()
{
    // The reflection comes second because it greys the second gain on the clean channel; in the
    // other order the general pass could undo that.
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

bool amp_tolvikTierce_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_AMP_TOLVIKTIERCE_GUI");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pFirstGain = lookUp<qvxFilmStripControl>("IDS_FIRST_GAIN");
    m_pSecondGain = lookUp<qvxFilmStripControl>("IDS_SECOND_GAIN");
    m_pMaster = lookUp<qvxControl>("IDS_MASTER");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pChannel = lookUp<qvxControl>("IDS_CHANNEL");
    return loaded;
}

void amp_tolvikTierce_gui::OnKnobFirstGain(wxScrollEvent&)
{
    sendKnob(m_pFirstGain, amp_tolvikTierceIds::kFirstGain);
}

void amp_tolvikTierce_gui::OnKnobSecondGain(wxScrollEvent&)
{
    sendKnob(m_pSecondGain, amp_tolvikTierceIds::kSecondGain);
}

void amp_tolvikTierce_gui::OnReflectPresetOnGUI()
{
    // Without a face the labels and enabled states are left untouched too.
    if (!hasFace())
        return;
    // Several channels set at once: the last write wins, ultra over crunch
    // over clean.
    const bool clean = showChannelSwitch(m_pChannel);

    // One scratch variable serves all the reads; its value is not used afterwards.
    float v = 0.0f;
    showFloat(m_pFirstGain, amp_tolvikTierceIds::kFirstGain, v);
    showFloat(m_pSecondGain, amp_tolvikTierceIds::kSecondGain, v);
    showFloat(m_pMaster, amp_tolvikTierceIds::kMaster, v);
    showFloat(m_pBass, amp_tolvikTierceIds::kAmpBass, v);
    showFloat(m_pMid, amp_tolvikTierceIds::kAmpMid, v);
    showFloat(m_pTreble, amp_tolvikTierceIds::kAmpTreble, v);
    showFloat(m_pOutputAdjust, amp_tolvikTierceIds::kOutputAdjust, v);

    // Both labels are written on every reflection, so leaving the clean channel brings back "GAIN"
    // on the first knob and "VOLUME" on the second.
    if (m_pFirstGain)
        m_pFirstGain->setLabel(clean ? "VOLUME" : "GAIN");
    if (m_pSecondGain)
        m_pSecondGain->setLabel(clean ? "" : "VOLUME");

    const bool on = moduleIsActive();
    enableIf(m_pFirstGain, on);
    // The only control that needs two conditions: with the module active and the clean channel
    // chosen, on is true and !clean is false, so this knob is greyed while the others stay
    // enabled.
    enableIf(m_pSecondGain, on && !clean);
    enableIf(m_pMaster, on);
    enableIf(m_pBass, on);
    enableIf(m_pMid, on);
    enableIf(m_pTreble, on);
    enableIf(m_pOutputAdjust, on);
    enableIf(m_pChannel, on);
}
