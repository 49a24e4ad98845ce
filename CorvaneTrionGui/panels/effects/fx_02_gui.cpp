/*
 * Carries six reverb and echo values between knobs and module parameters, and opens the three
 * character pages. Each knob event sends just its own value, while OnReflectPresetOnGUI reads all
 * six back onto the knobs. Both use the pointers that OnCreatePanelAndControls fills, so that must
 * run first. The character buttons stand apart from this exchange: they send no parameter and only
 * pass on a page number.
 */
#include "CorvaneTrionGui/panels/effects/fx_02_gui.h"

#include "CorvaneTrion/params/ids/fx_02Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(fx_02_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_LENGTH"), fx_02_gui::OnKnobLength)
    EVT_COMMAND_SCROLL(XRCID("IDS_WET"), fx_02_gui::OnKnobWet)
    EVT_COMMAND_SCROLL(XRCID("IDS_PREDELAY"), fx_02_gui::OnKnobPredelay)
    EVT_COMMAND_SCROLL(XRCID("IDS_ECHO_MS"), fx_02_gui::OnKnobEchoMs)
    EVT_COMMAND_SCROLL(XRCID("IDS_ECHO_FEEDBACK"), fx_02_gui::OnKnobEchoFeedback)
    EVT_COMMAND_SCROLL(XRCID("IDS_ECHO_AMOUNT"), fx_02_gui::OnKnobEchoAmount)
    EVT_BUTTON(XRCID("IDS_CHAR1"), fx_02_gui::OnButtonChar1)
    EVT_BUTTON(XRCID("IDS_CHAR2"), fx_02_gui::OnButtonChar2)
    EVT_BUTTON(XRCID("IDS_CHAR3"), fx_02_gui::OnButtonChar3)
wxEND_EVENT_TABLE()

bool fx_02_gui::OnCreatePanelAndControls()
{
    // The character buttons hold no state: they are not looked up.
    const bool loaded = loadFace("IDS_FX_02_GUI");
    // These names must be the ones used in the event table, or a knob would show values without
    // sending them, or the reverse.
    m_pLength = lookUp<qvxControl>("IDS_LENGTH");
    m_pWet = lookUp<qvxControl>("IDS_WET");
    m_pPredelay = lookUp<qvxControl>("IDS_PREDELAY");
    m_pEchoMs = lookUp<qvxControl>("IDS_ECHO_MS");
    m_pEchoFeedback = lookUp<qvxControl>("IDS_ECHO_FEEDBACK");
    m_pEchoAmount = lookUp<qvxControl>("IDS_ECHO_AMOUNT");
    return loaded;
}

void fx_02_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    // Control and parameter names differ in places: the wet knob belongs to kReverbAmount and the
    // echo milliseconds to kEchoTime. Each pairing must be the same here and in the knob's
    // handler.
    showFloat(m_pLength, fx_02Ids::kReverbLength, value);
    showFloat(m_pWet, fx_02Ids::kReverbAmount, value);
    showFloat(m_pPredelay, fx_02Ids::kPreDelay, value);
    showFloat(m_pEchoMs, fx_02Ids::kEchoTime, value);
    showFloat(m_pEchoFeedback, fx_02Ids::kEchoFeedback, value);
    showFloat(m_pEchoAmount, fx_02Ids::kEchoAmount, value);
}

void fx_02_gui::OnKnobLength(wxScrollEvent&)
{
    sendKnob(m_pLength, fx_02Ids::kReverbLength);
}

void fx_02_gui::OnKnobWet(wxScrollEvent&)
{
    sendKnob(m_pWet, fx_02Ids::kReverbAmount);
}

void fx_02_gui::OnKnobPredelay(wxScrollEvent&)
{
    sendKnob(m_pPredelay, fx_02Ids::kPreDelay);
}

void fx_02_gui::OnKnobEchoMs(wxScrollEvent&)
{
    sendKnob(m_pEchoMs, fx_02Ids::kEchoTime);
}

void fx_02_gui::OnKnobEchoFeedback(wxScrollEvent&)
{
    sendKnob(m_pEchoFeedback, fx_02Ids::kEchoFeedback);
}

void fx_02_gui::OnKnobEchoAmount(wxScrollEvent&)
{
    sendKnob(m_pEchoAmount, fx_02Ids::kEchoAmount);
}

void fx_02_gui::OnButtonChar1(wxCommandEvent&)
{
    // The character pages are numbered from 1, matching the button names, not from 0.
    openCharacterPage(1);
}

void fx_02_gui::OnButtonChar2(wxCommandEvent&)
{
    openCharacterPage(2);
}

void fx_02_gui::OnButtonChar3(wxCommandEvent&)
{
    openCharacterPage(3);
}
