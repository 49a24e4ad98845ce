/*
 * Ties eight knobs to the module's parameters, in both directions. Scrolls are sent on by the
 * handlers in the header, and OnReflectPresetOnGUI brings the module's values back to the knobs,
 * also at the end of an enable change. The pairing of knob and id is written twice, once for each
 * direction, and the two must stay the same.
 */
#include "CorvaneTrionGui/panels/amps/amp_10_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_10_gui, qvxPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), amp_10_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), amp_10_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), amp_10_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), amp_10_gui::OnKnobGain1)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN2"), amp_10_gui::OnKnobGain2)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), amp_10_gui::OnKnobPresence)
    EVT_COMMAND_SCROLL(XRCID("IDS_MASTER"), amp_10_gui::OnKnobMaster)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_10_gui::OnKnobOutput)
wxEND_EVENT_TABLE()
// clang-format on

void amp_10_gui::OnEnableDisable()
{
    // The reflect runs last so that the knobs are redrawn from the module after the enabling is
    // done.
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

bool amp_10_gui::OnCreatePanelAndControls()
{
    // The lookups need the face in place, so the load leads and its result is held until every
    // member has been assigned.
    const bool loaded = loadFace("IDS_AMP_10_GUI");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pGain2 = lookUp<qvxControl>("IDS_GAIN2");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    m_pMaster = lookUp<qvxControl>("IDS_MASTER");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    return loaded;
}

void amp_10_gui::getButtonPosition(wxPoint& position)
{
    // Calling the base after the assignment could lose the 57, and leaving it out would lose the
    // base's x.
    qvxPanelFrame::getButtonPosition(position);
    position.y = 57;
}

void amp_10_gui::OnReflectPresetOnGUI()
{
    if (!hasFace())
        return;
    float v = 0.0f;
    showFloat(m_pGain1, amp_10Ids::kGain1, v);
    showFloat(m_pGain2, amp_10Ids::kGain2, v);
    // The master knob has no id of its own name: it shows kDrive, the id OnKnobMaster sends.
    showFloat(m_pMaster, amp_10Ids::kDrive, v);
    showFloat(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust, v);
    // These four rows use the stock ids, as the handlers do; a change to the kAmp ids belongs in
    // both places.
    showFloat(m_pBass, qvxcGenericAmpIds::kBass, v);
    showFloat(m_pTreble, qvxcGenericAmpIds::kTreble, v);
    showFloat(m_pMid, qvxcGenericAmpIds::kMid, v);
    showFloat(m_pPresence, qvxcGenericAmpIds::kPresence, v);
}
