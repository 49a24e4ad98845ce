/*
 * Ties nine knobs to the module's parameters. A scroll reaches a one-line handler in the header
 * that sends the knob's value, and nothing is redrawn in return. The opposite direction is
 * OnReflectPresetOnGUI, which fetches the values and sets the knobs, and which OnEnableDisable
 * calls as its last step. The XRC names in the event table and in the lookups must agree.
 */
#include "CorvaneTrionGui/panels/amps/amp_09_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_09_gui, qvxPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), amp_09_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), amp_09_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_TONECUT"), amp_09_gui::OnKnobTonecut)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREMOLO_SPEED"), amp_09_gui::OnKnobTremoloSpeed)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREMOLO_DEPTH"), amp_09_gui::OnKnobTremoloDepth)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), amp_09_gui::OnKnobGain1)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN2"), amp_09_gui::OnKnobGain2)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN3"), amp_09_gui::OnKnobGain3)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_09_gui::OnKnobOutput)
wxEND_EVENT_TABLE()
// clang-format on

void amp_09_gui::OnEnableDisable()
{
    // Enabling first, values second: the knobs are refreshed from the module after their state has
    // changed.
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

bool amp_09_gui::OnCreatePanelAndControls()
{
    // A failed load does not cut the lookups short; it is only reported at the end through the
    // return value.
    const bool loaded = loadFace("IDS_AMP_09_GUI");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pTonecut = lookUp<qvxControl>("IDS_TONECUT");
    m_pTremoloSpeed = lookUp<qvxControl>("IDS_TREMOLO_SPEED");
    m_pTremoloDepth = lookUp<qvxControl>("IDS_TREMOLO_DEPTH");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pGain2 = lookUp<qvxControl>("IDS_GAIN2");
    m_pGain3 = lookUp<qvxControl>("IDS_GAIN3");
    return loaded;
}

void amp_09_gui::getButtonPosition(wxPoint& position)
{
    // The base supplies x as well, so it has to run before y is set to this panel's own row.
    qvxPanelFrame::getButtonPosition(position);
    position.y = 55;
}

void amp_09_gui::OnReflectPresetOnGUI()
{
    // Without a face the method ends before any parameter is asked for.
    if (!hasFace())
        return;
    float v = 0.0f;
    showFloat(m_pGain1, amp_09Ids::kGain1, v);
    showFloat(m_pGain2, amp_09Ids::kGain2, v);
    showFloat(m_pGain3, amp_09Ids::kGain3, v);
    showFloat(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust, v);
    showFloat(m_pBass, qvxcGenericAmpIds::kAmpBass, v);
    showFloat(m_pTreble, qvxcGenericAmpIds::kAmpTreble, v);
    // This reads the same presence id that OnKnobTonecut sends, so the knob comes back to the
    // value it set; a separate tone cut id here would break that round trip.
    showFloat(m_pTonecut, qvxcGenericAmpIds::kAmpPresence, v);
    showFloat(m_pTremoloSpeed, amp_09Ids::kTremoloSpeed, v);
    showFloat(m_pTremoloDepth, amp_09Ids::kTremoloDepth, v);
}
