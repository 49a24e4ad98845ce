/*
 * Connects a panel of knobs and voicing buttons to the module's parameters. A knob scroll sends
 * one value and ends there, while a voicing press goes through sendVoicing, which sends and then
 * runs OnReflectPresetOnGUI. That reflect sets the values, the button states and the greying
 * together, so a press and an enable change end in the same picture.
 */
#include "CorvaneTrionGui/panels/amps/amp_07_gui.h"

#include "widgets/controls/qvxControl.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_07_gui, qvxPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), amp_07_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_MID"), amp_07_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), amp_07_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), amp_07_gui::OnKnobGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), amp_07_gui::OnKnobPresence)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_07_gui::OnKnobOutput)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), amp_07_gui::OnKnobDrive)
    EVT_BUTTON(XRCID("IDS_OR_NORM"), amp_07_gui::OnButtonOrNorm)
    EVT_BUTTON(XRCID("IDS_OR_CLN"), amp_07_gui::OnButtonOrCln)
    EVT_BUTTON(XRCID("IDS_OR_MOD"), amp_07_gui::OnButtonOrMod)
    EVT_BUTTON(XRCID("IDS_RED_NORM"), amp_07_gui::OnButtonRedNorm)
    EVT_BUTTON(XRCID("IDS_RED_VINT"), amp_07_gui::OnButtonRedVint)
wxEND_EVENT_TABLE()
// clang-format on

bool amp_07_gui::OnCreatePanelAndControls()
{
    // Loading comes before the lookups because they search the loaded face by name. A new control
    // needs a row here, one in the event table and two in the reflect, for its value and its
    // greying.
    const bool loaded = loadFace("IDS_AMP_07_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqMid = lookUp<qvxControl>("IDS_EQ_MID");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pDrive = lookUp<qvxControl>("IDS_DRIVE");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    m_pOrNorm = lookUp<qvxPushButton>("IDS_OR_NORM");
    m_pOrCln = lookUp<qvxPushButton>("IDS_OR_CLN");
    m_pOrMod = lookUp<qvxPushButton>("IDS_OR_MOD");
    m_pRedNorm = lookUp<qvxPushButton>("IDS_RED_NORM");
    m_pRedVint = lookUp<qvxPushButton>("IDS_RED_VINT");
    return loaded;
}

void amp_07_gui::getButtonPosition(wxPoint& position)
{
    // The base call goes first and only y is replaced, so x still follows the base; in the other
    // order the base could overwrite the 63.
    qvxPanelFrame::getButtonPosition(position);
    position.y = 63;
}

void amp_07_gui::sendVoicing(qvxPushButton* b, int32_t id)
{
    sendToggle(b, id, false, true);
    // The reflect has to follow the send, since it reads the voicing back from the module. It also
    // brings the other four buttons into line: after a change from voicing 0 to 1, IDS_OR_NORM is
    // shown from its own parameter again.
    OnReflectPresetOnGUI();
}

void amp_07_gui::OnReflectPresetOnGUI()
{
    if (!hasFace())
        return;
    float v = 0.0f;
    showFloat(m_pGain1, amp_07Ids::kGain1, v);
    showFloat(m_pEqBass, qvxcGenericAmpIds::kAmpBass, v);
    showFloat(m_pEqMid, qvxcGenericAmpIds::kAmpMid, v);
    showFloat(m_pEqTreble, qvxcGenericAmpIds::kAmpTreble, v);
    showFloat(m_pPresence, qvxcGenericAmpIds::kAmpPresence, v);
    showFloat(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust, v);
    showFloat(m_pDrive, amp_07Ids::kDrive, v);

    bool pressed = true;
    showPressed(m_pOrNorm, amp_07Ids::kOrangeNormal, pressed);
    showPressed(m_pOrCln, amp_07Ids::kOrangeClean, pressed);
    showPressed(m_pOrMod, amp_07Ids::kOrangeModern, pressed);
    // pressed is reused by the next two calls, so the modern state is copied here. Taken after the
    // red rows it would hold the vintage state: voicing 4 would grey presence and voicing 2 would
    // leave it live.
    const bool modern = pressed;
    showPressed(m_pRedNorm, amp_07Ids::kRedNormal, pressed);
    showPressed(m_pRedVint, amp_07Ids::kRedVintage, pressed);

    // OnEnableDisable does nothing but call this method, so a control without a row below would
    // not follow the module's on and off state.
    const bool on = moduleIsActive();
    enableIf(m_pGain1, on);
    enableIf(m_pEqBass, on);
    enableIf(m_pEqMid, on);
    enableIf(m_pEqTreble, on);
    // With the module on and voicing 2 chosen this is true && false, so presence is greyed; with
    // voicing 3 it is true && true.
    enableIf(m_pPresence, on && !modern);
    enableIf(m_pDrive, on);
    enableIf(m_pOutputAdjust, on);
    enableIf(m_pOrNorm, on);
    enableIf(m_pOrCln, on);
    enableIf(m_pOrMod, on);
    enableIf(m_pRedNorm, on);
    enableIf(m_pRedVint, on);

    QVX_LOG(QVX_LOG_VERBOSE, "Is Modern: %s", modern ? "Yes" : "No");
}
