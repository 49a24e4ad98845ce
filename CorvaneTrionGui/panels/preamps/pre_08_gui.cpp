/*
 * Connects six knobs, presence among them, to their parameters. The event table routes a scroll to
 * the handler for that knob, which sends the parameter; the reflect shows the six parameters on
 * the knobs again. Both reach the controls through the pointers filled in
 * OnCreatePanelAndControls, which therefore comes first.
 */
#include "CorvaneTrionGui/panels/preamps/pre_08_gui.h"

#include "CorvaneTrion/params/ids/pre_08Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// A new knob needs an entry here, a lookup in OnCreatePanelAndControls, a line in the reflect and
// a handler; without the entry its scrolls go on to the table of qvxModulePanel.
wxBEGIN_EVENT_TABLE(pre_08_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_BASS"), pre_08_gui::OnKnobEqBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_MID"), pre_08_gui::OnKnobEqMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_EQ_TREBLE"), pre_08_gui::OnKnobEqTreble)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN1"), pre_08_gui::OnKnobGain1)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), pre_08_gui::OnKnobPresence)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), pre_08_gui::OnKnobOutputAdjust)
wxEND_EVENT_TABLE()

bool pre_08_gui::OnCreatePanelAndControls()
{
    // A failed load does not stop the lookups; it is reported once they are done.
    const bool loaded = loadFace("IDS_PRE_08_GUI");
    m_pEqBass = lookUp<qvxControl>("IDS_EQ_BASS");
    m_pEqMid = lookUp<qvxControl>("IDS_EQ_MID");
    m_pEqTreble = lookUp<qvxControl>("IDS_EQ_TREBLE");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pGain1 = lookUp<qvxControl>("IDS_GAIN1");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    return loaded;
}

void pre_08_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pGain1, pre_08Ids::kGain1, value);
    showFloat(m_pEqBass, pre_08Ids::kAmpBass, value);
    showFloat(m_pEqMid, pre_08Ids::kAmpMid, value);
    showFloat(m_pEqTreble, pre_08Ids::kAmpTreble, value);
    showFloat(m_pOutputAdjust, pre_08Ids::kPreampOutputLevel, value);
    showFloat(m_pPresence, pre_08Ids::kAmpPresence, value);
}

void pre_08_gui::OnKnobEqBass(wxScrollEvent&)
{
    sendKnob(m_pEqBass, pre_08Ids::kAmpBass);
}

void pre_08_gui::OnKnobEqMid(wxScrollEvent&)
{
    sendKnob(m_pEqMid, pre_08Ids::kAmpMid);
}

void pre_08_gui::OnKnobEqTreble(wxScrollEvent&)
{
    sendKnob(m_pEqTreble, pre_08Ids::kAmpTreble);
}

void pre_08_gui::OnKnobGain1(wxScrollEvent&)
{
    sendKnob(m_pGain1, pre_08Ids::kGain1);
}

void pre_08_gui::OnKnobPresence(wxScrollEvent&)
{
    sendKnob(m_pPresence, pre_08Ids::kAmpPresence);
}

void pre_08_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, pre_08Ids::kPreampOutputLevel);
}
