/*
 * Connects five knobs of the reverb panel to module parameters and lets three buttons open further
 * pages. The knobs work both ways: a reflect shows the module's values on them, and a scroll event
 * sends the moved knob back under the same id. The buttons have no part in the reflect and send no
 * parameter from here; each passes its own number to openCharacterPage.
 */
#include "CorvaneTrionGui/panels/effects/reverb_2_gui.h"

#include "CorvaneTrion/params/ids/reverb_2Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(reverb_2_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_LENGTH"), reverb_2_gui::OnKnobLength)
    EVT_COMMAND_SCROLL(XRCID("IDS_WET"), reverb_2_gui::OnKnobWet)
    EVT_COMMAND_SCROLL(XRCID("IDS_PREDELAY"), reverb_2_gui::OnKnobPredelay)
    EVT_COMMAND_SCROLL(XRCID("IDS_MODULATION"), reverb_2_gui::OnKnobModulation)
    EVT_COMMAND_SCROLL(XRCID("IDS_DAMPING"), reverb_2_gui::OnKnobDamping)
    EVT_BUTTON(XRCID("IDS_CHAR1"), reverb_2_gui::OnButtonChar1)
    EVT_BUTTON(XRCID("IDS_CHAR2"), reverb_2_gui::OnButtonChar2)
    EVT_BUTTON(XRCID("IDS_CHAR3"), reverb_2_gui::OnButtonChar3)
wxEND_EVENT_TABLE()

bool reverb_2_gui::OnCreatePanelAndControls()
{
    // The character buttons hold no state: they are not looked up.
    const bool loaded = loadFace("IDS_REVERB_2_GUI");
    // These pointers serve both the reflect and the knob handlers, so they are filled here, once
    // the face is loaded.
    m_pLength = lookUp<qvxControl>("IDS_LENGTH");
    m_pWet = lookUp<qvxControl>("IDS_WET");
    m_pPredelay = lookUp<qvxControl>("IDS_PREDELAY");
    m_pModulation = lookUp<qvxControl>("IDS_MODULATION");
    m_pDamping = lookUp<qvxControl>("IDS_DAMPING");
    return loaded;
}

void reverb_2_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pLength, reverb_2Ids::kReverbLength, value);
    showFloat(m_pWet, reverb_2Ids::kReverbAmount, value);
    showFloat(m_pPredelay, reverb_2Ids::kPreDelay, value);
    // The modulation knob goes with kDepth, and OnKnobModulation has to use the same id, or the
    // knob would show one parameter and change another.
    showFloat(m_pModulation, reverb_2Ids::kDepth, value);
    showFloat(m_pDamping, reverb_2Ids::kDamping, value);
}

void reverb_2_gui::OnKnobLength(wxScrollEvent&)
{
    sendKnob(m_pLength, reverb_2Ids::kReverbLength);
}

void reverb_2_gui::OnKnobWet(wxScrollEvent&)
{
    sendKnob(m_pWet, reverb_2Ids::kReverbAmount);
}

void reverb_2_gui::OnKnobPredelay(wxScrollEvent&)
{
    sendKnob(m_pPredelay, reverb_2Ids::kPreDelay);
}

void reverb_2_gui::OnKnobModulation(wxScrollEvent&)
{
    sendKnob(m_pModulation, reverb_2Ids::kDepth);
}

void reverb_2_gui::OnKnobDamping(wxScrollEvent&)
{
    sendKnob(m_pDamping, reverb_2Ids::kDamping);
}

// Pages are numbered from 1, as the buttons are: IDS_CHAR1 opens page 1 and IDS_CHAR3 page 3.
void reverb_2_gui::OnButtonChar1(wxCommandEvent&)
{
    openCharacterPage(1);
}

void reverb_2_gui::OnButtonChar2(wxCommandEvent&)
{
    openCharacterPage(2);
}

void reverb_2_gui::OnButtonChar3(wxCommandEvent&)
{
    openCharacterPage(3);
}
