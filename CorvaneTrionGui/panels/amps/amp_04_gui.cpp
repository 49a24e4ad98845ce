/*
 * Ties six knobs and a clean switch to the amplifier's parameters, and shifts the place of the
 * header buttons. The controls are looked up once the face is loaded, user moves then arrive
 * through the event table, and OnReflectPresetOnGUI carries values the other way.
 */
#include "CorvaneTrionGui/panels/amps/amp_04_gui.h"

#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"

#include <wx/xrc/xmlres.h>

// clang-format off
wxBEGIN_EVENT_TABLE(amp_04_gui, qvxPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), amp_04_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_MID"), amp_04_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), amp_04_gui::OnKnobTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), amp_04_gui::OnKnobGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), amp_04_gui::OnKnobOutput)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), amp_04_gui::OnKnobDrive)
    EVT_COMMAND_SCROLL(XRCID("IDS_CLEANSWITCH"), amp_04_gui::OnSwitchClean)
wxEND_EVENT_TABLE()
// clang-format on

bool amp_04_gui::OnCreatePanelAndControls()
{
    // Comes first, as the lookups below search the loaded face. A failed load is reported only
    // after all pointers are assigned.
    const bool loaded = loadFace("IDS_AMP_04_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqMid = lookUp<qvxControl>("IDS_EQ_MID");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pDrive = lookUp<qvxControl>("IDS_DRIVE");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pCleanSwitch = lookUp<qvxControl>("IDS_CLEANSWITCH");
    return loaded;
}

void amp_04_gui::getButtonPosition(wxPoint& position)
{
    // The frame's position is needed first because the next line only adds to it: a y of 10
    // becomes 16, and x is left alone.
    qvxPanelFrame::getButtonPosition(position);
    position.y += 6;
}

void amp_04_gui::OnReflectPresetOnGUI()
{
    if (!hasFace())
        return;
    float v = 0.0f;
    showFloat(m_pGain1, amp_04Ids::kGain1, v);
    showFloat(m_pEqBass, qvxcGenericAmpIds::kAmpBass, v);
    showFloat(m_pEqMid, qvxcGenericAmpIds::kAmpMid, v);
    showFloat(m_pEqTreble, qvxcGenericAmpIds::kAmpTreble, v);
    showFloat(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust, v);
    showFloat(m_pDrive, amp_04Ids::kDrive, v);
    // Gives the switch a defined value to start from, the one shown as position 0.
    bool clean = true;
    getParameterBool(amp_04Ids::kCleanSwitch, clean);
    // Tested here because showWhole is given the control itself, and a null pointer must not be
    // dereferenced. The position runs against the bool: true shows 0, false shows 1.
    if (m_pCleanSwitch)
        showWhole(*m_pCleanSwitch, clean ? 0 : 1);
}
