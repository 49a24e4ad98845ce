/*
 * Connects the chorus face to the module's parameters. Creation loads the face and stores a
 * pointer to each knob; from then on a scroll event sends the one knob it belongs to, while a
 * preset refresh goes through all seven in the other direction. Both directions name the same
 * pointer and parameter id for a knob, and the two have to be changed together.
 */
#include "CorvaneTrionGui/panels/modulation/chorus_gui.h"

#include "CorvaneTrion/params/ids/chorusIds.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// Rows are matched by XRC id, and an event that matches none is looked up next in the table of
// qvxModulePanel.
wxBEGIN_EVENT_TABLE(chorus_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_DELAY"), chorus_gui::OnKnobDelay)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIX"), chorus_gui::OnKnobMix)
    EVT_COMMAND_SCROLL(XRCID("IDS_FEEDBACK"), chorus_gui::OnKnobFeedback)
    EVT_COMMAND_SCROLL(XRCID("IDS_SPEED"), chorus_gui::OnKnobSpeed)
    EVT_COMMAND_SCROLL(XRCID("IDS_DEPTH"), chorus_gui::OnKnobDepth)
    EVT_COMMAND_SCROLL(XRCID("IDS_WIDTH"), chorus_gui::OnKnobWidth)
    EVT_COMMAND_SCROLL(XRCID("IDS_COLORING"), chorus_gui::OnKnobColoring)
wxEND_EVENT_TABLE()

bool chorus_gui::OnCreatePanelAndControls()
{
    // The face has to be loaded before the lookups, as the controls come from it. Only the load
    // decides the result.
    const bool loaded = loadFace("IDS_CHORUS_GUI");
    m_pDelay = lookUp<qvxControl>("IDS_DELAY");
    m_pMix = lookUp<qvxControl>("IDS_MIX");
    m_pFeedback = lookUp<qvxControl>("IDS_FEEDBACK");
    m_pSpeed = lookUp<qvxControl>("IDS_SPEED");
    m_pDepth = lookUp<qvxControl>("IDS_DEPTH");
    m_pWidth = lookUp<qvxControl>("IDS_WIDTH");
    m_pColoring = lookUp<qvxControl>("IDS_COLORING");
    return loaded;
}

void chorus_gui::OnReflectPresetOnGUI()
{
    // One scratch variable serves all the reads; nothing uses it after the last one.
    float value = 0.0f;
    showFloat(m_pDelay, chorusIds::kDelay, value);
    showFloat(m_pMix, chorusIds::kMix, value);
    showFloat(m_pFeedback, chorusIds::kFeedback, value);
    showFloat(m_pSpeed, chorusIds::kSpeed, value);
    showFloat(m_pDepth, chorusIds::kDepth, value);
    showFloat(m_pWidth, chorusIds::kStereoWidth, value);
    showFloat(m_pColoring, chorusIds::kFilterColoring, value);
}

void chorus_gui::OnKnobDelay(wxScrollEvent&)
{
    sendKnob(m_pDelay, chorusIds::kDelay);
}

void chorus_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, chorusIds::kMix);
}

void chorus_gui::OnKnobFeedback(wxScrollEvent&)
{
    sendKnob(m_pFeedback, chorusIds::kFeedback);
}

void chorus_gui::OnKnobSpeed(wxScrollEvent&)
{
    sendKnob(m_pSpeed, chorusIds::kSpeed);
}

void chorus_gui::OnKnobDepth(wxScrollEvent&)
{
    sendKnob(m_pDepth, chorusIds::kDepth);
}

void chorus_gui::OnKnobWidth(wxScrollEvent&)
{
    // The knob called width on the face drives kStereoWidth, as in the refresh.
    sendKnob(m_pWidth, chorusIds::kStereoWidth);
}

void chorus_gui::OnKnobColoring(wxScrollEvent&)
{
    sendKnob(m_pColoring, chorusIds::kFilterColoring);
}
