#include "CorvaneTrionGui/panels/modulation/chorus_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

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
    float value = 0.0f;
    showFloat(m_pDelay, 140, value);
    showFloat(m_pMix, 141, value);
    showFloat(m_pFeedback, 142, value);
    showFloat(m_pSpeed, 143, value);
    showFloat(m_pDepth, 144, value);
    showFloat(m_pWidth, 145, value);
    showFloat(m_pColoring, 146, value);
}

void chorus_gui::OnKnobDelay(wxScrollEvent&)
{
    sendKnob(m_pDelay, 140);
}

void chorus_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, 141);
}

void chorus_gui::OnKnobFeedback(wxScrollEvent&)
{
    sendKnob(m_pFeedback, 142);
}

void chorus_gui::OnKnobSpeed(wxScrollEvent&)
{
    sendKnob(m_pSpeed, 143);
}

void chorus_gui::OnKnobDepth(wxScrollEvent&)
{
    sendKnob(m_pDepth, 144);
}

void chorus_gui::OnKnobWidth(wxScrollEvent&)
{
    sendKnob(m_pWidth, 145);
}

void chorus_gui::OnKnobColoring(wxScrollEvent&)
{
    sendKnob(m_pColoring, 146);
}
