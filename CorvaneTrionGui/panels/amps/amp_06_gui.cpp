/*
 * Puts ten knobs on a panel and keeps them in step with the module's parameters. The event table
 * routes a scroll to its handler by XRC name, and the same names fill the member pointers, so a
 * renamed control has to change in both places and in the skin. Values go out through the knob
 * handlers in the header and come back through OnReflectPresetOnGUI, which also runs after an
 * enable change.
 */
#include "CorvaneTrionGui/panels/amps/amp_06_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_06_gui, qvxPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), amp_06_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_MID"), amp_06_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), amp_06_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), amp_06_gui::OnKnobGain1)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN2"), amp_06_gui::OnKnobGain2)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_06_gui::OnKnobOutput)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), amp_06_gui::OnKnobDrive)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREMOLO_DEPTH"), amp_06_gui::OnKnobTremoloDepth)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREMOLO_SPEED"), amp_06_gui::OnKnobTremoloSpeed)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), amp_06_gui::OnKnobPresence)
wxEND_EVENT_TABLE()
// clang-format on

void amp_06_gui::OnEnableDisable()
{
    // The reflect comes second so that it has the last word on what the knobs show once the
    // enabling has changed.
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

bool amp_06_gui::OnCreatePanelAndControls()
{
    // The result is kept instead of returned at once: the pointers are assigned even when the load
    // fails, and the caller still gets the failure as the return value.
    const bool loaded = loadFace("IDS_AMP_06_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqMid = lookUp<qvxControl>("IDS_EQ_MID");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pDrive = lookUp<qvxControl>("IDS_DRIVE");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pGain2 = lookUp<qvxControl>("IDS_GAIN2");
    m_pTremoloDepth = lookUp<qvxControl>("IDS_TREMOLO_DEPTH");
    m_pTremoloSpeed = lookUp<qvxControl>("IDS_TREMOLO_SPEED");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    return loaded;
}

void amp_06_gui::OnReflectPresetOnGUI()
{
    if (!hasFace())
        return;
    // v is scratch for the calls below. Each row must pair a knob with the id its scroll handler
    // sends, or the knob would show one parameter and change another.
    float v = 0.0f;
    showFloat(m_pGain1, amp_06Ids::kGain1, v);
    showFloat(m_pGain2, amp_06Ids::kGain2, v);
    showFloat(m_pEqBass, qvxcGenericAmpIds::kAmpBass, v);
    showFloat(m_pEqMid, qvxcGenericAmpIds::kAmpMid, v);
    showFloat(m_pEqTreble, qvxcGenericAmpIds::kAmpTreble, v);
    showFloat(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust, v);
    showFloat(m_pDrive, amp_06Ids::kDrive, v);
    showFloat(m_pTremoloDepth, amp_06Ids::kTremoloDepth, v);
    showFloat(m_pTremoloSpeed, amp_06Ids::kTremoloSpeed, v);
    showFloat(m_pPresence, qvxcGenericAmpIds::kAmpPresence, v);
}
