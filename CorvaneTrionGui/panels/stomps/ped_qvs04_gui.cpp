/*
 * Carries five knob values between the panel and its module. The face is loaded and its controls
 * looked up once; then presets flow to the knobs in OnReflectPresetOnGUI, and knob movements flow
 * back, one handler for each parameter.
 */
#include "CorvaneTrionGui/panels/stomps/ped_qvs04_gui.h"

#include "CorvaneTrion/params/ids/ped_qvs04Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(ped_qvs04_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRE_GAIN"), ped_qvs04_gui::OnKnobPreGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_POST_GAIN"), ped_qvs04_gui::OnKnobPostGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_LEVEL"), ped_qvs04_gui::OnKnobLevel)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIX"), ped_qvs04_gui::OnKnobMix)
    EVT_COMMAND_SCROLL(XRCID("IDS_FEEDBACK"), ped_qvs04_gui::OnKnobFeedback)
wxEND_EVENT_TABLE()

bool ped_qvs04_gui::OnCreatePanelAndControls()
{
    // The face comes first, because the lookups below search for controls that loading it creates.
    const bool loaded = loadFace("IDS_PED_QVS04_GUI");
    m_pPreGain = lookUp<qvxControl>("IDS_PRE_GAIN");
    m_pPostGain = lookUp<qvxControl>("IDS_POST_GAIN");
    m_pLevel = lookUp<qvxControl>("IDS_LEVEL");
    m_pMix = lookUp<qvxControl>("IDS_MIX");
    m_pFeedback = lookUp<qvxControl>("IDS_FEEDBACK");
    return loaded;
}

// Until OnCreatePanelAndControls has run, the pointers passed here are still null.
void ped_qvs04_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pPreGain, ped_qvs04Ids::kPreGain, value);
    showFloat(m_pPostGain, ped_qvs04Ids::kPostGain, value);
    showFloat(m_pLevel, ped_qvs04Ids::kLevel, value);
    showFloat(m_pMix, ped_qvs04Ids::kMix, value);
    showFloat(m_pFeedback, ped_qvs04Ids::kFeedback, value);
}

// A new knob needs the same chain as this one: a table entry, a lookup, a showFloat line and a
// handler, all naming the same parameter.
void ped_qvs04_gui::OnKnobPreGain(wxScrollEvent&)
{
    sendKnob(m_pPreGain, ped_qvs04Ids::kPreGain);
}

void ped_qvs04_gui::OnKnobPostGain(wxScrollEvent&)
{
    sendKnob(m_pPostGain, ped_qvs04Ids::kPostGain);
}

void ped_qvs04_gui::OnKnobLevel(wxScrollEvent&)
{
    sendKnob(m_pLevel, ped_qvs04Ids::kLevel);
}

void ped_qvs04_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, ped_qvs04Ids::kMix);
}

void ped_qvs04_gui::OnKnobFeedback(wxScrollEvent&)
{
    sendKnob(m_pFeedback, ped_qvs04Ids::kFeedback);
}
