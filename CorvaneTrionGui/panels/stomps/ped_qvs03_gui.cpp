/*
 * Ties six knobs to the parameters of one module. The control pointers filled in
 * OnCreatePanelAndControls are the shared state: OnReflectPresetOnGUI uses them to show the stored
 * values, the scroll handlers to send the moved knob's value. Creation therefore has to come
 * before both.
 */
#include "CorvaneTrionGui/panels/stomps/ped_qvs03_gui.h"

#include "CorvaneTrion/params/ids/ped_qvs03Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// The XRCID names tie a scroll event to its handler; a name that differs from the face's resource
// would leave that knob moving without sending anything.
wxBEGIN_EVENT_TABLE(ped_qvs03_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_GAIN"), ped_qvs03_gui::OnKnobGain)
    EVT_COMMAND_SCROLL(XRCID("IDS_TURBO"), ped_qvs03_gui::OnKnobTurbo)
    EVT_COMMAND_SCROLL(XRCID("IDS_SAG"), ped_qvs03_gui::OnKnobSag)
    EVT_COMMAND_SCROLL(XRCID("IDS_TONE"), ped_qvs03_gui::OnKnobTone)
    EVT_COMMAND_SCROLL(XRCID("IDS_LEVEL"), ped_qvs03_gui::OnKnobLevel)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIX"), ped_qvs03_gui::OnKnobMix)
wxEND_EVENT_TABLE()

bool ped_qvs03_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_PED_QVS03_GUI");
    m_pGain = lookUp<qvxControl>("IDS_GAIN");
    m_pTurbo = lookUp<qvxControl>("IDS_TURBO");
    m_pSag = lookUp<qvxControl>("IDS_SAG");
    m_pTone = lookUp<qvxControl>("IDS_TONE");
    m_pLevel = lookUp<qvxControl>("IDS_LEVEL");
    m_pMix = lookUp<qvxControl>("IDS_MIX");
    // This reports the loading of the face alone: the lookups above do not change it.
    return loaded;
}

void ped_qvs03_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pGain, ped_qvs03Ids::kGain, value);
    showFloat(m_pTurbo, ped_qvs03Ids::kTurbo, value);
    showFloat(m_pSag, ped_qvs03Ids::kSag, value);
    showFloat(m_pTone, ped_qvs03Ids::kTone, value);
    showFloat(m_pLevel, ped_qvs03Ids::kLevel, value);
    showFloat(m_pMix, ped_qvs03Ids::kMix, value);
}

// The event's own position is ignored; sendKnob gets the control itself, as in the handlers below.
void ped_qvs03_gui::OnKnobGain(wxScrollEvent&)
{
    sendKnob(m_pGain, ped_qvs03Ids::kGain);
}

void ped_qvs03_gui::OnKnobTurbo(wxScrollEvent&)
{
    sendKnob(m_pTurbo, ped_qvs03Ids::kTurbo);
}

void ped_qvs03_gui::OnKnobSag(wxScrollEvent&)
{
    sendKnob(m_pSag, ped_qvs03Ids::kSag);
}

void ped_qvs03_gui::OnKnobTone(wxScrollEvent&)
{
    sendKnob(m_pTone, ped_qvs03Ids::kTone);
}

void ped_qvs03_gui::OnKnobLevel(wxScrollEvent&)
{
    sendKnob(m_pLevel, ped_qvs03Ids::kLevel);
}

void ped_qvs03_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, ped_qvs03Ids::kMix);
}
