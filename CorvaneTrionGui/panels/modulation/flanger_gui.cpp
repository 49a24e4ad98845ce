/*
 * Ties the seven flanger knobs to their parameters. Creation loads the face and looks up the
 * knobs, and the event table then routes a scroll to the handler that sends that knob alone.
 * OnReflectPresetOnGUI works the other way and sets the whole face from the module. No knob
 * depends on another here, so the order of the calls within a refresh carries no meaning.
 */
#include "CorvaneTrionGui/panels/modulation/flanger_gui.h"

#include "CorvaneTrion/params/ids/flangerIds.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// The ids in these rows are the names used for the lookups; a name changed in one place only would
// leave a knob that either shows and never sends, or sends from a null pointer.
wxBEGIN_EVENT_TABLE(flanger_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_DELAY"), flanger_gui::OnKnobDelay)
    EVT_COMMAND_SCROLL(XRCID("IDS_FEEDBACK"), flanger_gui::OnKnobFeedback)
    EVT_COMMAND_SCROLL(XRCID("IDS_SPEED"), flanger_gui::OnKnobSpeed)
    EVT_COMMAND_SCROLL(XRCID("IDS_DEPTH"), flanger_gui::OnKnobDepth)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIX"), flanger_gui::OnKnobMix)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIX2"), flanger_gui::OnKnobMix2)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT"), flanger_gui::OnKnobOutput)
wxEND_EVENT_TABLE()

bool flanger_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_FLANGER_GUI");
    m_pDelay = lookUp<qvxControl>("IDS_DELAY");
    m_pFeedback = lookUp<qvxControl>("IDS_FEEDBACK");
    m_pSpeed = lookUp<qvxControl>("IDS_SPEED");
    m_pDepth = lookUp<qvxControl>("IDS_DEPTH");
    // The two mixes are separate controls with separate parameters, IDS_MIX for kMix and IDS_MIX2
    // for kMix2.
    m_pMix = lookUp<qvxControl>("IDS_MIX");
    m_pMix2 = lookUp<qvxControl>("IDS_MIX2");
    m_pOutput = lookUp<qvxControl>("IDS_OUTPUT");
    return loaded;
}

void flanger_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pDelay, flangerIds::kDelay, value);
    showFloat(m_pFeedback, flangerIds::kFeedback, value);
    showFloat(m_pSpeed, flangerIds::kSpeed, value);
    showFloat(m_pDepth, flangerIds::kDepth, value);
    showFloat(m_pMix, flangerIds::kMix, value);
    showFloat(m_pMix2, flangerIds::kMix2, value);
    showFloat(m_pOutput, flangerIds::kOutputLevel, value);
}

void flanger_gui::OnKnobDelay(wxScrollEvent&)
{
    sendKnob(m_pDelay, flangerIds::kDelay);
}

void flanger_gui::OnKnobFeedback(wxScrollEvent&)
{
    sendKnob(m_pFeedback, flangerIds::kFeedback);
}

void flanger_gui::OnKnobSpeed(wxScrollEvent&)
{
    sendKnob(m_pSpeed, flangerIds::kSpeed);
}

void flanger_gui::OnKnobDepth(wxScrollEvent&)
{
    sendKnob(m_pDepth, flangerIds::kDepth);
}

void flanger_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, flangerIds::kMix);
}

void flanger_gui::OnKnobMix2(wxScrollEvent&)
{
    sendKnob(m_pMix2, flangerIds::kMix2);
}

void flanger_gui::OnKnobOutput(wxScrollEvent&)
{
    // The output knob is paired with kOutputLevel both here and in the refresh.
    sendKnob(m_pOutput, flangerIds::kOutputLevel);
}
