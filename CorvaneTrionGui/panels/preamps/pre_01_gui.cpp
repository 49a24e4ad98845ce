/*
 * Ties five knobs to five parameters of the module, in both directions. OnCreatePanelAndControls
 * loads the panel resource and keeps a pointer to each knob; a scroll event then sends that knob's
 * parameter through sendKnob, and OnReflectPresetOnGUI goes the other way through showFloat.
 * Creation has to come first, as the pointers are null until then.
 */
#include "CorvaneTrionGui/panels/preamps/pre_01_gui.h"

#include "CorvaneTrion/params/ids/pre_01Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(pre_01_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), pre_01_gui::OnKnobEqBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_MID"), pre_01_gui::OnKnobEqMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), pre_01_gui::OnKnobEqTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN"), pre_01_gui::OnKnobGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), pre_01_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool pre_01_gui::OnCreatePanelAndControls()
{
    // The result is held so that the lookups can run before it is returned; they run even when the
    // load fails, and a knob that is not found does not change the answer.
    const bool loaded = loadFace("IDS_PRE_01_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqMid = lookUp<qvxControl>("IDS_EQ_MID");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pGain = lookUp<qvxControl>("IDS_GAIN");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    return loaded;
}

void pre_01_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pGain, pre_01Ids::kGain, value);
    showFloat(m_pEqBass, pre_01Ids::kAmpBass, value);
    showFloat(m_pEqMid, pre_01Ids::kAmpMid, value);
    showFloat(m_pEqTreble, pre_01Ids::kAmpTreble, value);
    showFloat(m_pOutputAdjust, pre_01Ids::kPreampOutputLevel, value);
}

void pre_01_gui::OnKnobEqBass(wxScrollEvent&)
{
    sendKnob(m_pEqBass, pre_01Ids::kAmpBass);
}

void pre_01_gui::OnKnobEqMid(wxScrollEvent&)
{
    sendKnob(m_pEqMid, pre_01Ids::kAmpMid);
}

void pre_01_gui::OnKnobEqTreble(wxScrollEvent&)
{
    sendKnob(m_pEqTreble, pre_01Ids::kAmpTreble);
}

void pre_01_gui::OnKnobGain(wxScrollEvent&)
{
    sendKnob(m_pGain, pre_01Ids::kGain);
}

void pre_01_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_01Ids::kPreampOutputLevel);
}
