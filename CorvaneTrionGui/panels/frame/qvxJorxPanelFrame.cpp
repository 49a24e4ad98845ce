/*
 * Ties the skin's controls to the module's parameters: createFace binds them, the handlers send
 * what they show, and OnReflectPresetOnGUI reads the parameters back. The channel can be set from
 * the switch, the select areas or the optional buttons, and all of these end in a reflect, so that
 * the switch position and the greying follow what the module holds. The fat switch goes its own
 * way through switchFat, which a derived panel has to call from its own event row.
 */
#include "CorvaneTrionGui/panels/frame/qvxJorxPanelFrame.h"

#include "CorvaneTrion/params/ids/pre_tolvikJorxIds.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// The fat switch's row is each panel's own: the two name its handler apart.
// clang-format off
wxBEGIN_EVENT_TABLE(qvxJorxPanelFrame, qvxTolvikFamilyFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_FIRST_GAIN"), qvxJorxPanelFrame::OnKnobFirstGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_SECOND_GAIN"), qvxJorxPanelFrame::OnKnobSecondGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_MASTER"), qvxJorxPanelFrame::OnKnobMaster)
    EVT_COMMAND_SCROLL(XRCID("IDS_NOISE_GATE"), qvxJorxPanelFrame::OnKnobNoiseGate)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), qvxJorxPanelFrame::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), qvxJorxPanelFrame::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), qvxJorxPanelFrame::OnKnobTreble)
    EVT_BUTTON(XRCID("IDS_HIGH_INPUT"), qvxJorxPanelFrame::OnButtonHighInput)
    EVT_BUTTON(XRCID("IDS_LEAD_CHANNEL"), qvxJorxPanelFrame::OnButtonLeadChannel)
    EVT_BUTTON(XRCID("IDS_BRIGHT"), qvxJorxPanelFrame::OnButtonBright)
    EVT_BUTTON(XRCID("IDS_CRUNCH"), qvxJorxPanelFrame::OnButtonCrunch)
    EVT_BUTTON(XRCID("IDC_SELECT_ULTRA"), qvxJorxPanelFrame::OnButtonSelectUltra)
    EVT_BUTTON(XRCID("IDC_SELECT_CRUNCH"), qvxJorxPanelFrame::OnButtonSelectCrunch)
    EVT_BUTTON(XRCID("IDC_SELECT_CLEAN"), qvxJorxPanelFrame::OnButtonSelectClean)
    EVT_COMMAND_SCROLL(XRCID("IDS_CHANNEL"), qvxJorxPanelFrame::OnKnobChannel)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), qvxJorxPanelFrame::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()
// clang-format on

bool qvxJorxPanelFrame::createFace(const char* resourceId, bool powerKnobs)
{
    const bool loaded = loadFace(resourceId);
    // Optional lookups, because a skin may leave these four out without a log line. The pointers
    // then stay null and the send, show and enable helpers pass over them; the controls looked up
    // with lookUp are logged when absent.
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
    lookUpPowerKnobs(powerKnobs);
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pChannel = lookUp<qvxControl>("IDS_CHANNEL");
    // The two lamps are still null here unless the derived panel has looked them up itself;
    // enableAll skips them until then.
    return loaded;
}

void qvxJorxPanelFrame::OnEnableDisable()
{
    doEnableDisableAllControls();
    // Reflecting has to be last, as it greys the second gain, noise gate and fat switch by channel
    // and not just by module state.
    OnReflectPresetOnGUI();
}

void qvxJorxPanelFrame::OnReflectPresetOnGUI()
{
    bool highInputOff = false;
    // With no answer to this id the holder stays false, and the inversion shows the button pressed
    // after every reflect.
    showPressed(m_pHighInput, pre_tolvikJorxIds::kHighInput, highInputOff, true);

    // Several channels set at once (a stored record may say so): the last
    // write wins, ultra over crunch over clean.
    const bool clean = showChannelSwitch(m_pChannel);

    // False is also what shows when the module gives no answer, which puts the switch at position
    // 1.
    bool fat = false;
    getParameterBool(pre_tolvikJorxIds::kFatSwitch, fat);
    if (m_pFatSwitch)
        showWhole(*m_pFatSwitch, fat ? 0 : 1);

    // The holder passes from knob to knob, so an unanswered id shows the number read before it;
    // the order of these calls matters for that case.
    float value = 0.0f;
    showFloat(m_pFirstGain, pre_tolvikJorxIds::kFirstGain, value);
    showFloat(m_pSecondGain, pre_tolvikJorxIds::kSecondGain, value);
    showFloat(m_pMaster, pre_tolvikJorxIds::kMaster, value);
    showFloat(m_pBass, pre_tolvikJorxIds::kAmpBass, value);
    showFloat(m_pMid, pre_tolvikJorxIds::kAmpMid, value);
    showFloat(m_pTreble, pre_tolvikJorxIds::kAmpTreble, value);
    showPowerKnobs(value);
    showFloat(m_pOutputAdjust, pre_tolvikJorxIds::kPowerampOutputLevel, value);
    showFloat(m_pNoiseGate, pre_tolvikJorxIds::kNoiseGate, value);

    const bool active = moduleIsActive();
    enableAll({m_pHighInput, m_pLeadChannel, m_pBright, m_pCrunch, m_pFirstGain}, active);
    // clean is the parameter as showChannelSwitch read it, so this greying works even when the
    // skin has no channel switch. On an active module, clean true disables these three and false
    // enables them.
    enableAll({m_pSecondGain, m_pNoiseGate, m_pFatSwitch}, active && !clean);
    enableAll({m_pMaster, m_pBass, m_pMid, m_pTreble, m_pResonance, m_pPresence, m_pOutputAdjust, m_pChannel,
               m_pLedRythm, m_pLedLead},
              active);
}

void qvxJorxPanelFrame::OnKnobFirstGain(wxScrollEvent&)
{
    // Knob handlers send with host notice, sendKnob's default, and skip the reflect: no other
    // control's state depends on a knob.
    sendKnob(m_pFirstGain, pre_tolvikJorxIds::kFirstGain);
}

void qvxJorxPanelFrame::OnKnobSecondGain(wxScrollEvent&)
{
    sendKnob(m_pSecondGain, pre_tolvikJorxIds::kSecondGain);
}

void qvxJorxPanelFrame::OnKnobMaster(wxScrollEvent&)
{
    sendKnob(m_pMaster, pre_tolvikJorxIds::kMaster);
}

void qvxJorxPanelFrame::OnKnobNoiseGate(wxScrollEvent&)
{
    sendKnob(m_pNoiseGate, pre_tolvikJorxIds::kNoiseGate);
}

void qvxJorxPanelFrame::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, pre_tolvikJorxIds::kAmpBass);
}

void qvxJorxPanelFrame::OnKnobMid(wxScrollEvent&)
{
    sendKnob(m_pMid, pre_tolvikJorxIds::kAmpMid);
}

void qvxJorxPanelFrame::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, pre_tolvikJorxIds::kAmpTreble);
}

void qvxJorxPanelFrame::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_tolvikJorxIds::kPowerampOutputLevel);
}

void qvxJorxPanelFrame::sendButton(qvxPushButton* b, int32_t id, bool inverted, bool notify)
{
    // Send first, then reflect: the module may have changed more than this one bool, for a channel
    // bool can move the switch and the greying. Reflecting earlier would show the old state.
    sendToggle(b, id, inverted, notify);
    OnReflectPresetOnGUI();
}

// The Hexan panel's four buttons on the Hexan's ids: here the last three
// reach the channel bools, and nothing answers the input switch.
void qvxJorxPanelFrame::OnButtonHighInput(wxCommandEvent&)
{
    sendButton(m_pHighInput, pre_tolvikJorxIds::kHighInput, true, true);
}

void qvxJorxPanelFrame::OnButtonLeadChannel(wxCommandEvent&)
{
    sendButton(m_pLeadChannel, pre_tolvikJorxIds::kSelectUltra, true, true);
}

void qvxJorxPanelFrame::OnButtonBright(wxCommandEvent&)
{
    sendButton(m_pBright, pre_tolvikJorxIds::kSelectCrunch, false, false);
}

void qvxJorxPanelFrame::OnButtonCrunch(wxCommandEvent&)
{
    sendButton(m_pCrunch, pre_tolvikJorxIds::kSelectClean, false, false);
}

void qvxJorxPanelFrame::OnButtonSelectUltra(wxCommandEvent&)
{
    // Sets the channel to true on every click, so clicking the area of the channel already chosen
    // does not turn it off.
    selectChannel(pre_tolvikJorxIds::kSelectUltra);
}

void qvxJorxPanelFrame::OnButtonSelectCrunch(wxCommandEvent&)
{
    selectChannel(pre_tolvikJorxIds::kSelectCrunch);
}

void qvxJorxPanelFrame::OnButtonSelectClean(wxCommandEvent&)
{
    selectChannel(pre_tolvikJorxIds::kSelectClean);
}

void qvxJorxPanelFrame::OnKnobChannel(wxScrollEvent&)
{
    // Reads the switch's position and sets that channel; the reflect inside then moves the switch
    // to what the module really holds.
    switchChannel(m_pChannel);
}

void qvxJorxPanelFrame::switchFat()
{
    if (!m_pFatSwitch)
        return;
    // Starts as true, unlike in the reflect: if the module gives no answer, position 0 counts as
    // unchanged and sends nothing, while position 1 sends false.
    bool fat = true;
    getParameterBool(pre_tolvikJorxIds::kFatSwitch, fat);
    // Position 0 means on. With fat on, a move to 1 gives wanted false and is sent; a further
    // event at 1 finds fat false and stops here. Scroll events repeat during a drag, and this
    // check keeps the repeats from being sent.
    const bool wanted = wholeReading(*m_pFatSwitch) == 0.0f;
    if (wanted == fat)
        return;
    setParameterBool(pre_tolvikJorxIds::kFatSwitch, wanted, false);
    OnReflectPresetOnGUI();
}
