/*
 * Connects the panel's eleven knobs to their parameters in both directions.
 * OnCreatePanelAndControls loads the face and finds the knobs by XRC id, which must happen before
 * anything is shown or sent. After that, a scroll event goes through the event table to a handler
 * that sends one knob's parameter, and OnReflectPresetOnGUI shows the current parameters on the
 * knobs.
 */
#include "CorvaneTrionGui/panels/amps/amp_01_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_01_gui, qvxPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), amp_01_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_MID"), amp_01_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), amp_01_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), amp_01_gui::OnKnobGain1)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN2"), amp_01_gui::OnKnobGain2)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN3"), amp_01_gui::OnKnobGain3)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_01_gui::OnKnobOutput)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), amp_01_gui::OnKnobDrive)
    EVT_COMMAND_SCROLL(XRCID("IDS_BLEND1"), amp_01_gui::OnKnobBlend1)
    EVT_COMMAND_SCROLL(XRCID("IDS_BLEND2"), amp_01_gui::OnKnobBlend2)
    EVT_COMMAND_SCROLL(XRCID("IDS_BLEND3"), amp_01_gui::OnKnobBlend3)
wxEND_EVENT_TABLE()
// clang-format on

bool amp_01_gui::OnCreatePanelAndControls()
{
    // The face has to be loaded before its controls can be looked up. The result is kept so that
    // the lookups still run and every pointer is assigned before it is returned.
    const bool loaded = loadFace("IDS_AMP_01_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqMid = lookUp<qvxControl>("IDS_EQ_MID");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pDrive = lookUp<qvxControl>("IDS_DRIVE");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pGain2 = lookUp<qvxControl>("IDS_GAIN2");
    m_pGain3 = lookUp<qvxControl>("IDS_GAIN3");
    m_pBlend1 = lookUp<qvxControl>("IDS_BLEND1");
    m_pBlend2 = lookUp<qvxControl>("IDS_BLEND2");
    m_pBlend3 = lookUp<qvxControl>("IDS_BLEND3");
    return loaded;
}

void amp_01_gui::OnReflectPresetOnGUI()
{
    // Without a face there is nothing to show the values on.
    if (!hasFace())
        return;
    float v = 0.0f;
    // Each knob is paired with the same id its handler in the class sends. Change both together,
    // or the knob would show one parameter and set another.
    showFloat(m_pGain1, amp_01Ids::kGain1, v);
    showFloat(m_pGain2, amp_01Ids::kGain2, v);
    showFloat(m_pGain3, amp_01Ids::kGain3, v);
    showFloat(m_pEqBass, qvxcGenericAmpIds::kAmpBass, v);
    showFloat(m_pEqMid, qvxcGenericAmpIds::kAmpMid, v);
    showFloat(m_pEqTreble, qvxcGenericAmpIds::kAmpTreble, v);
    showFloat(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust, v);
    showFloat(m_pDrive, amp_01Ids::kDrive, v);
    showFloat(m_pBlend1, amp_01Ids::kBlend1, v);
    showFloat(m_pBlend2, amp_01Ids::kBlend2, v);
    showFloat(m_pBlend3, amp_01Ids::kBlend3, v);
}
