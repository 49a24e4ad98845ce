/*
 * Ties nine knobs to nine parameters of the effect module, in both directions. Building the panel
 * fills the control pointers that the rest relies on. After that, a reflect reads each parameter
 * and shows it on its knob, while a scroll event on a knob reaches a handler that sends that knob
 * under the same parameter id. The class stores no values of its own, so a knob and its id have to
 * stay paired in both paths.
 */
#include "CorvaneTrionGui/panels/effects/fx_volume_gui.h"

#include "CorvaneTrion/params/ids/fx_volumeIds.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// Each string must match a control's name in the XRC resource, or its handler stays silent. Events
// without an entry here go on to the table of qvxModulePanel.
wxBEGIN_EVENT_TABLE(fx_volume_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_DEPTH1"), fx_volume_gui::OnKnobDepth1)
    EVT_COMMAND_SCROLL(XRCID("IDS_COLORING_AMOUNT1"), fx_volume_gui::OnKnobColoringAmount1)
    EVT_COMMAND_SCROLL(XRCID("IDS_DEPTH2"), fx_volume_gui::OnKnobDepth2)
    EVT_COMMAND_SCROLL(XRCID("IDS_COLORING_AMOUNT2"), fx_volume_gui::OnKnobColoringAmount2)
    EVT_COMMAND_SCROLL(XRCID("IDS_ENHANCER_FREQ"), fx_volume_gui::OnKnobEnhancerFreq)
    EVT_COMMAND_SCROLL(XRCID("IDS_ENHANCER_DELAY"), fx_volume_gui::OnKnobEnhancerDelay)
    EVT_COMMAND_SCROLL(XRCID("IDS_MIX"), fx_volume_gui::OnKnobMix)
    EVT_COMMAND_SCROLL(XRCID("IDS_REVERB_LENGTH"), fx_volume_gui::OnKnobReverbLength)
    EVT_COMMAND_SCROLL(XRCID("IDS_REVERB_AMOUNT"), fx_volume_gui::OnKnobReverbAmount)
wxEND_EVENT_TABLE()

bool fx_volume_gui::OnCreatePanelAndControls()
{
    // The face comes first because the lookups search for its controls. A failed load does not cut
    // the method short: the result is kept and returned after the lookups.
    const bool loaded = loadFace("IDS_FX_VOLUME_GUI");
    m_pDepth1 = lookUp<qvxControl>("IDS_DEPTH1");
    m_pColoringAmount1 = lookUp<qvxControl>("IDS_COLORING_AMOUNT1");
    m_pDepth2 = lookUp<qvxControl>("IDS_DEPTH2");
    m_pColoringAmount2 = lookUp<qvxControl>("IDS_COLORING_AMOUNT2");
    m_pEnhancerFreq = lookUp<qvxControl>("IDS_ENHANCER_FREQ");
    m_pEnhancerDelay = lookUp<qvxControl>("IDS_ENHANCER_DELAY");
    m_pMix = lookUp<qvxControl>("IDS_MIX");
    m_pReverbLength = lookUp<qvxControl>("IDS_REVERB_LENGTH");
    m_pReverbAmount = lookUp<qvxControl>("IDS_REVERB_AMOUNT");
    return loaded;
}

void fx_volume_gui::OnReflectPresetOnGUI()
{
    // The variable is handed from call to call without a reset, so this line sets the starting 0
    // for the first knob alone.
    float value = 0.0f;
    showFloat(m_pDepth1, fx_volumeIds::kDepth1, value);
    showFloat(m_pColoringAmount1, fx_volumeIds::kColoringAmount1, value);
    showFloat(m_pDepth2, fx_volumeIds::kDepth2, value);
    showFloat(m_pColoringAmount2, fx_volumeIds::kColoringAmount2, value);
    showFloat(m_pEnhancerFreq, fx_volumeIds::kEnhancerFrequency, value);
    showFloat(m_pEnhancerDelay, fx_volumeIds::kEnhancerDelay, value);
    showFloat(m_pMix, fx_volumeIds::kMix, value);
    showFloat(m_pReverbLength, fx_volumeIds::kReverbLength, value);
    showFloat(m_pReverbAmount, fx_volumeIds::kReverbAmount, value);
}

void fx_volume_gui::OnKnobDepth1(wxScrollEvent&)
{
    sendKnob(m_pDepth1, fx_volumeIds::kDepth1);
}

void fx_volume_gui::OnKnobColoringAmount1(wxScrollEvent&)
{
    sendKnob(m_pColoringAmount1, fx_volumeIds::kColoringAmount1);
}

void fx_volume_gui::OnKnobDepth2(wxScrollEvent&)
{
    sendKnob(m_pDepth2, fx_volumeIds::kDepth2);
}

void fx_volume_gui::OnKnobColoringAmount2(wxScrollEvent&)
{
    sendKnob(m_pColoringAmount2, fx_volumeIds::kColoringAmount2);
}

// EVT_COMMAND_SCROLL covers the whole family of scroll events, so a single drag can run a handler
// like this one many times.
void fx_volume_gui::OnKnobEnhancerFreq(wxScrollEvent&)
{
    sendKnob(m_pEnhancerFreq, fx_volumeIds::kEnhancerFrequency);
}

void fx_volume_gui::OnKnobEnhancerDelay(wxScrollEvent&)
{
    sendKnob(m_pEnhancerDelay, fx_volumeIds::kEnhancerDelay);
}

void fx_volume_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, fx_volumeIds::kMix);
}

void fx_volume_gui::OnKnobReverbLength(wxScrollEvent&)
{
    sendKnob(m_pReverbLength, fx_volumeIds::kReverbLength);
}

void fx_volume_gui::OnKnobReverbAmount(wxScrollEvent&)
{
    sendKnob(m_pReverbAmount, fx_volumeIds::kReverbAmount);
}
