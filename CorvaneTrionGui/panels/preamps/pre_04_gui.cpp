/*
 * Moves four knob values and one switch between the panel and the module. The knobs go as floats
 * through showFloat and sendKnob; the switch is a bool, read with getParameterBool and sent with
 * sendSwitch. OnEnableDisable finishes by running the reflect, so both kinds are shown afresh
 * after it.
 */
#include "CorvaneTrionGui/panels/preamps/pre_04_gui.h"

#include "CorvaneTrion/params/ids/pre_04Ids.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(pre_04_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), pre_04_gui::OnKnobEqBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), pre_04_gui::OnKnobEqTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), pre_04_gui::OnKnobGain1)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), pre_04_gui::OnKnobOutputAdjust)
    EVT_COMMAND_SCROLL(XRCID("IDS_DEEPSWITCH"), pre_04_gui::OnKnobDeepswitch)
wxEND_EVENT_TABLE()

bool pre_04_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_PRE_04_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pDeepswitch = lookUp<qvxControl>("IDS_DEEPSWITCH");
    return loaded;
}

void pre_04_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void pre_04_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pGain1, pre_04Ids::kGain1, value);
    showFloat(m_pEqBass, pre_04Ids::kAmpBass, value);
    showFloat(m_pEqTreble, pre_04Ids::kAmpTreble, value);
    showFloat(m_pOutputAdjust, pre_04Ids::kPreampOutputLevel, value);
    // Starting from true means that a read which leaves the variable untouched shows the switch at
    // position 0.
    bool on = true;
    getParameterBool(pre_04Ids::kDeepSwitch, on);
    // Position runs opposite to the bool: true gives 0, false gives 1. The check is needed because
    // the pointer is dereferenced here, and it is null until the panel has been created.
    if (m_pDeepswitch)
        showWhole(*m_pDeepswitch, on ? 0 : 1);
}

void pre_04_gui::OnKnobEqBass(wxScrollEvent&)
{
    sendKnob(m_pEqBass, pre_04Ids::kAmpBass);
}

void pre_04_gui::OnKnobEqTreble(wxScrollEvent&)
{
    sendKnob(m_pEqTreble, pre_04Ids::kAmpTreble);
}

void pre_04_gui::OnKnobGain1(wxScrollEvent&)
{
    sendKnob(m_pGain1, pre_04Ids::kGain1);
}

void pre_04_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_04Ids::kPreampOutputLevel);
}

void pre_04_gui::OnKnobDeepswitch(wxScrollEvent&)
{
    sendSwitch(m_pDeepswitch, pre_04Ids::kDeepSwitch);
}
