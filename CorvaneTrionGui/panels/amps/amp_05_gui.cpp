/*
 * Links six knobs, for gain, tone, drive and output, to the amplifier's parameters, with no switch
 * among them. Loading the face and finding the knobs comes first; from then on scroll events lead
 * to the handlers that send values, and OnReflectPresetOnGUI shows the stored ones.
 */
#include "CorvaneTrionGui/panels/amps/amp_05_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_05_gui, qvxPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), amp_05_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_MID"), amp_05_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), amp_05_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), amp_05_gui::OnKnobGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_05_gui::OnKnobOutput)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), amp_05_gui::OnKnobDrive)
wxEND_EVENT_TABLE()
// clang-format on

bool amp_05_gui::OnCreatePanelAndControls()
{
    // The lookups depend on this load. Its result is returned last, so the pointers are assigned
    // whether or not it succeeded.
    const bool loaded = loadFace("IDS_AMP_05_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqMid = lookUp<qvxControl>("IDS_EQ_MID");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pDrive = lookUp<qvxControl>("IDS_DRIVE");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    return loaded;
}

void amp_05_gui::OnReflectPresetOnGUI()
{
    // A panel whose face is absent skips the whole refresh.
    if (!hasFace())
        return;
    float v = 0.0f;
    showFloat(m_pGain1, amp_05Ids::kGain1, v);
    showFloat(m_pEqBass, qvxcGenericAmpIds::kAmpBass, v);
    showFloat(m_pEqMid, qvxcGenericAmpIds::kAmpMid, v);
    showFloat(m_pEqTreble, qvxcGenericAmpIds::kAmpTreble, v);
    showFloat(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust, v);
    showFloat(m_pDrive, amp_05Ids::kDrive, v);
}
