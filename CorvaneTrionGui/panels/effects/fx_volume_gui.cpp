#include "CorvaneTrionGui/panels/effects/fx_volume_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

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
    float value = 0.0f;
    showFloat(m_pDepth1, 144, value);
    showFloat(m_pColoringAmount1, 163, value);
    showFloat(m_pDepth2, 165, value);
    showFloat(m_pColoringAmount2, 164, value);
    showFloat(m_pEnhancerFreq, 127, value);
    showFloat(m_pEnhancerDelay, 128, value);
    showFloat(m_pMix, 141, value);
    showFloat(m_pReverbLength, 24, value);
    showFloat(m_pReverbAmount, 162, value);
}

void fx_volume_gui::OnKnobDepth1(wxScrollEvent&)
{
    sendKnob(m_pDepth1, 144);
}

void fx_volume_gui::OnKnobColoringAmount1(wxScrollEvent&)
{
    sendKnob(m_pColoringAmount1, 163);
}

void fx_volume_gui::OnKnobDepth2(wxScrollEvent&)
{
    sendKnob(m_pDepth2, 165);
}

void fx_volume_gui::OnKnobColoringAmount2(wxScrollEvent&)
{
    sendKnob(m_pColoringAmount2, 164);
}

void fx_volume_gui::OnKnobEnhancerFreq(wxScrollEvent&)
{
    sendKnob(m_pEnhancerFreq, 127);
}

void fx_volume_gui::OnKnobEnhancerDelay(wxScrollEvent&)
{
    sendKnob(m_pEnhancerDelay, 128);
}

void fx_volume_gui::OnKnobMix(wxScrollEvent&)
{
    sendKnob(m_pMix, 141);
}

void fx_volume_gui::OnKnobReverbLength(wxScrollEvent&)
{
    sendKnob(m_pReverbLength, 24);
}

void fx_volume_gui::OnKnobReverbAmount(wxScrollEvent&)
{
    sendKnob(m_pReverbAmount, 162);
}
