/*
 * Runs a two-channel preamp panel with power section knobs, where the rhythm parameter decides the
 * caption, the lamp and which buttons are live. Each button handler sends its toggle and then runs
 * OnReflectPresetOnGUI, which rebuilds the whole picture from the module. OnEnableDisable finishes
 * with the same reflect, so the channel's greying is applied after the general enabling.
 */
#include "CorvaneTrionGui/panels/amps/amp_tolvikHexanplus_gui.h"

#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticBitmap.h"
#include "widgets/controls/qvxStaticText.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_tolvikHexanplus_gui, qvxTolvikFamilyFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRE"), amp_tolvikHexanplus_gui::OnKnobPre)
    EVT_COMMAND_SCROLL(XRCID("IDS_POST"), amp_tolvikHexanplus_gui::OnKnobPost)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), amp_tolvikHexanplus_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), amp_tolvikHexanplus_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), amp_tolvikHexanplus_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_RESONANCE"), amp_tolvikHexanplus_gui::OnKnobResonance)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), amp_tolvikHexanplus_gui::OnKnobPresence)
    EVT_BUTTON(XRCID("IDS_LEAD_CHANNEL"), amp_tolvikHexanplus_gui::OnButtonLeadChannel)
    EVT_BUTTON(XRCID("IDS_BRIGHT"), amp_tolvikHexanplus_gui::OnButtonBright)
    EVT_BUTTON(XRCID("IDS_CRUNCH"), amp_tolvikHexanplus_gui::OnButtonCrunch)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_tolvikHexanplus_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()
// clang-format on

void amp_tolvikHexanplus_gui::OnEnableDisable()
{
    // In the other order the general enabling could light the bright and crunch buttons while the
    // lead channel is chosen.
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

bool amp_tolvikHexanplus_gui::OnCreatePanelAndControls()
{
    // The load result is returned only after the lookups, so the members are assigned whether or
    // not the load succeeded.
    const bool loaded = loadFace("IDS_AMP_TOLVIKHexanPLUS_GUI");
    m_pLeadChannel = lookUp<qvxPushButton>("IDS_LEAD_CHANNEL");
    m_pBright = lookUp<qvxPushButton>("IDS_BRIGHT");
    m_pCrunch = lookUp<qvxPushButton>("IDS_CRUNCH");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pPre = lookUp<qvxControl>("IDS_PRE");
    m_pPost = lookUp<qvxControl>("IDS_POST");
    // Resonance and presence are handled by the family frame's helper instead of by lookups here;
    // showPowerKnobs is its counterpart in the reflect.
    lookUpPowerKnobs(true);
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pLedChannel = lookUp<qvxStaticBitmap>("IDS_LED_CHANNEL");
    m_pSayChannel = lookUp<qvxStaticText>("IDS_SAY_CHANNEL");
    return loaded;
}

void amp_tolvikHexanplus_gui::OnReflectPresetOnGUI()
{
    bool b = false;
    showPressed(m_pBright, amp_tolvikHexanplusIds::kBright, b);
    showPressed(m_pCrunch, amp_tolvikHexanplusIds::kCrunch, b);
    // The button is named for lead but the parameter for rhythm, so this call takes an extra true
    // that the other two do not. It stands last of the three because b is copied into rhythm next;
    // moved above the crunch row, rhythm would hold the crunch state.
    showPressed(m_pLeadChannel, amp_tolvikHexanplusIds::kRhythmChannel, b, true);
    const bool rhythm = b;

    // The label is set directly on the member, so the null of a skin without this caption has to
    // be tested here.
    if (m_pSayChannel)
        m_pSayChannel->setLabel(rhythm ? "RYTHM" : "LEAD");
    showLamp(m_pLedChannel, rhythm ? "skins/Hexan_green_on.png" : "skins/Hexan_red_on.png");

    float f = 0.0f;
    showFloat(m_pPre, amp_tolvikHexanplusIds::kPre, f);
    showFloat(m_pPost, amp_tolvikHexanplusIds::kPost, f);
    showFloat(m_pBass, amp_tolvikHexanplusIds::kAmpBass, f);
    showFloat(m_pMid, amp_tolvikHexanplusIds::kAmpMid, f);
    showFloat(m_pTreble, amp_tolvikHexanplusIds::kAmpTreble, f);
    showPowerKnobs(f);
    showFloat(m_pOutputAdjust, amp_tolvikHexanplusIds::kOutputAdjust, f);

    const bool on = moduleIsActive();
    // The channel button depends on the module alone. Greyed on the lead channel like the two
    // below, it would leave no way back to rhythm from this panel.
    enableIf(m_pLeadChannel, on);
    // On the rhythm channel of an active module this is true && true; on the lead channel it is
    // true && false, and the button is greyed though its state is still shown.
    enableIf(m_pBright, on && rhythm);
    enableIf(m_pCrunch, on && rhythm);
    // Bright and crunch are left out of this list on purpose of order: it runs after their rows
    // and would enable them again on the lead channel.
    enableAll({m_pPre, m_pPost, m_pBass, m_pMid, m_pTreble, m_pResonance, m_pPresence, m_pOutputAdjust, m_pLedChannel},
              on);
    // The captions are not members: found anew, and a skin without them
    // simply has none to grey.
    if (hasFace()) {
        // The captions take the same condition as their buttons, so the two grey together.
        enableIf(FindWindow(XRCID("IDS_LABEL_CRUNCH")), on && rhythm);
        enableIf(FindWindow(XRCID("IDS_LABEL_BRIGHT")), on && rhythm);
    }
}

void amp_tolvikHexanplus_gui::OnButtonLeadChannel(wxCommandEvent&)
{
    // The toggle must reach the module before the reflect reads the channel back; the reflect then
    // changes the caption, the lamp and the greying along with the knobs.
    sendToggle(m_pLeadChannel, amp_tolvikHexanplusIds::kRhythmChannel, true, true);
    OnReflectPresetOnGUI();
}

void amp_tolvikHexanplus_gui::OnButtonBright(wxCommandEvent&)
{
    // This parameter has the same sense as its button, so it does without the true flags of the
    // channel toggle. The reflect then shows the state the module holds.
    sendToggle(m_pBright, amp_tolvikHexanplusIds::kBright, false, false);
    OnReflectPresetOnGUI();
}

void amp_tolvikHexanplus_gui::OnButtonCrunch(wxCommandEvent&)
{
    sendToggle(m_pCrunch, amp_tolvikHexanplusIds::kCrunch, false, false);
    OnReflectPresetOnGUI();
}
