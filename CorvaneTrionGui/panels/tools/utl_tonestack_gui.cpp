/*
 * Shows three tone parameters on knobs, sends each knob's value back when it is scrolled, and
 * opens the tone-stack page on a button click. The knob pointers are filled in once the face is
 * loaded, and the reflecting and sending methods both work through them.
 */
#include "CorvaneTrionGui/panels/tools/utl_tonestack_gui.h"

#include "CorvaneTrion/params/ids/utl_tonestackIds.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(utl_tonestack_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_BASS"), utl_tonestack_gui::OnKnobBass)
    EVT_COMMAND_SCROLL(XRCID("IDS_MID"), utl_tonestack_gui::OnKnobMid)
    EVT_COMMAND_SCROLL(XRCID("IDS_TREBLE"), utl_tonestack_gui::OnKnobTreble)
    EVT_BUTTON(XRCID("IDS_TONESTACK"), utl_tonestack_gui::OnButtonTonestack)
wxEND_EVENT_TABLE()

bool utl_tonestack_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_UTL_TONESTACK_GUI");
    m_pBass = lookUp<qvxControl>("IDS_BASS");
    m_pMid = lookUp<qvxControl>("IDS_MID");
    m_pTreble = lookUp<qvxControl>("IDS_TREBLE");
    return loaded;
}

void utl_tonestack_gui::OnReflectPresetOnGUI()
{
    // One scratch variable serves all three calls; nothing reads it afterwards.
    float value = 0.0f;
    showFloat(m_pBass, utl_tonestackIds::kBass, value);
    showFloat(m_pMid, utl_tonestackIds::kMid, value);
    showFloat(m_pTreble, utl_tonestackIds::kTreble, value);
}

void utl_tonestack_gui::OnKnobBass(wxScrollEvent&)
{
    sendKnob(m_pBass, utl_tonestackIds::kBass);
}

void utl_tonestack_gui::OnKnobMid(wxScrollEvent&)
{
    sendKnob(m_pMid, utl_tonestackIds::kMid);
}

void utl_tonestack_gui::OnKnobTreble(wxScrollEvent&)
{
    sendKnob(m_pTreble, utl_tonestackIds::kTreble);
}

// The click does nothing when there is no module core or the module is gone, since the page needs
// a live module to edit.
void utl_tonestack_gui::OnButtonTonestack(wxCommandEvent&)
{
    // The page's opener prepares the module again however the page closes,
    // inside one skip of the engine, so the chosen model is built in.
    if (m_pModuleCore && !isModuleGone())
        qvxOpenTweakPage(m_pModuleCore, QVX_PAGE_TONESTACK);
}
