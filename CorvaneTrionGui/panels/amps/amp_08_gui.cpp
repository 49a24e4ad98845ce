/*
 * Shows and sends the settings of a panel whose channel switch decides which other controls are
 * live. The switches are qvxControls and arrive as scroll events, just as the knobs do. Most
 * scrolls only send their value, but the channel switch sends and then runs OnReflectPresetOnGUI,
 * which reads the channel back from the module and derives the greying from it. An enable change
 * ends in that same reflect.
 */
#include "CorvaneTrionGui/panels/amps/amp_08_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_08_gui, qvxPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), amp_08_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_MID"), amp_08_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), amp_08_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), amp_08_gui::OnKnobGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_08_gui::OnKnobOutput)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), amp_08_gui::OnKnobDrive)
    EVT_COMMAND_SCROLL(XRCID("IDS_CHANNELSWITCH"), amp_08_gui::OnSwitchChannel)
    EVT_COMMAND_SCROLL(XRCID("IDS_DEEPSWITCH"), amp_08_gui::OnSwitchDeep)
    EVT_COMMAND_SCROLL(XRCID("IDS_BRIGHTSWITCH"), amp_08_gui::OnSwitchBright)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// The switches show exactly 0 for true and 1 for false, locked or not: a
// switch's reading floors its value, so both land on their position.
void showSwitch(qvxControl* c, bool on)
{
    if (c)
        c->setValue(on ? 0.0f : 1.0f);
}

}  // namespace

void amp_08_gui::OnEnableDisable()
{
    // The general enabling has to come first. The reflect then greys the deep switch, the bright
    // switch and the mid knob by channel, and enabling done after it could light one that the
    // channel does not use.
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

bool amp_08_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_AMP_08_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqMid = lookUp<qvxControl>("IDS_EQ_MID");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pDrive = lookUp<qvxControl>("IDS_DRIVE");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pChannelSwitch = lookUp<qvxControl>("IDS_CHANNELSWITCH");
    m_pDeepSwitch = lookUp<qvxControl>("IDS_DEEPSWITCH");
    m_pBrightSwitch = lookUp<qvxControl>("IDS_BRIGHTSWITCH");
    return loaded;
}

void amp_08_gui::getButtonPosition(wxPoint& position)
{
    // Only y belongs to this panel, so the base fills in the position before it is changed.
    qvxPanelFrame::getButtonPosition(position);
    position.y = 52;
}

void amp_08_gui::OnSwitchChannel(wxScrollEvent&)
{
    // The send must precede the reflect, which asks the module for the channel; the other way
    // round the panel would show the old channel and put the switch back.
    sendSwitch(m_pChannelSwitch, amp_08Ids::kChannelSwitch);
    // The gain and tone knobs belong to the channel: show the new one's.
    OnReflectPresetOnGUI();
}

void amp_08_gui::OnReflectPresetOnGUI()
{
    if (!hasFace())
        return;
    float v = 0.0f;
    showFloat(m_pGain1, amp_08Ids::kGain1, v);
    showFloat(m_pEqBass, qvxcGenericAmpIds::kAmpBass, v);
    showFloat(m_pEqMid, qvxcGenericAmpIds::kAmpMid, v);
    showFloat(m_pEqTreble, qvxcGenericAmpIds::kAmpTreble, v);
    showFloat(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust, v);
    showFloat(m_pDrive, amp_08Ids::kDrive, v);

    // on is reused for the deep and bright reads further down, so the channel is copied into
    // guitar before they overwrite it.
    bool on = true;
    getParameterBool(amp_08Ids::kChannelSwitch, on);
    const bool guitar = on;
    showSwitch(m_pChannelSwitch, guitar);

    const bool active = moduleIsActive();
    // With the module active and guitar true, deep is greyed while bright and mid are live; with
    // guitar false it is the reverse. With the module inactive all three are greyed.
    enableIf(m_pDeepSwitch, active && !guitar);
    enableIf(m_pBrightSwitch, active && guitar);
    enableIf(m_pEqMid, active && guitar);

    // Both switches are shown whichever channel is chosen, so the greyed one still displays the
    // state the module holds for it.
    getParameterBool(amp_08Ids::kDeepSwitch, on);
    showSwitch(m_pDeepSwitch, on);
    getParameterBool(amp_08Ids::kBrightSwitch, on);
    showSwitch(m_pBrightSwitch, on);
}
