/*
 * Ties the tremolo's knobs and mode buttons to its parameters in both directions. The create step
 * fills the control pointers, the reflect puts the stored parameters on the controls, and each
 * scroll or click handler sends one setting back. The up and down times also depend on the tube
 * switch and on whether the module is active. That rule is applied in the reflect and again in the
 * two mode handlers, so a change to it belongs in all three.
 */
#include "CorvaneTrionGui/panels/modulation/fx_tremolo_gui.h"

#include "CorvaneTrion/params/ids/fx_tremoloIds.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(fx_tremolo_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_SPEED"), fx_tremolo_gui::OnKnobSpeed)
    EVT_COMMAND_SCROLL(XRCID("IDS_DEPTH"), fx_tremolo_gui::OnKnobDepth)
    EVT_COMMAND_SCROLL(XRCID("IDS_UP"), fx_tremolo_gui::OnKnobUp)
    EVT_COMMAND_SCROLL(XRCID("IDS_DOWN"), fx_tremolo_gui::OnKnobDown)
    EVT_BUTTON(XRCID("IDS_TUBE"), fx_tremolo_gui::OnButtonTube)
    EVT_BUTTON(XRCID("IDS_DIGITAL"), fx_tremolo_gui::OnButtonDigital)
wxEND_EVENT_TABLE()

bool fx_tremolo_gui::OnCreatePanelAndControls()
{
    // The face is loaded first because the look-ups search for controls by their names in it. The
    // result tells only whether the face loaded, not whether each control was found.
    const bool loaded = loadFace("IDS_FX_TREMOLO_GUI");
    m_pSpeed = lookUp<qvxControl>("IDS_SPEED");
    m_pDepth = lookUp<qvxControl>("IDS_DEPTH");
    m_pUp = lookUp<qvxControl>("IDS_UP");
    m_pDown = lookUp<qvxControl>("IDS_DOWN");
    m_pTube = lookUp<qvxPushButton>("IDS_TUBE");
    m_pDigital = lookUp<qvxPushButton>("IDS_DIGITAL");
    return loaded;
}

void fx_tremolo_gui::OnEnableDisable()
{
    // The base frees every control of an active module; the reflect then
    // greys the two digital-mode times again while the tube mode is chosen.
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void fx_tremolo_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pSpeed, fx_tremoloIds::kTremoloSpeed, value);
    showFloat(m_pDepth, fx_tremoloIds::kTremoloDepth, value);
    showFloat(m_pUp, fx_tremoloIds::kSpeedUp, value);
    showFloat(m_pDown, fx_tremoloIds::kSpeedDown, value);
    bool tube = true;
    getParameterBool(fx_tremoloIds::kTubeSwitch, tube);
    // With an active module, tube true gives false and greys the time, while tube false gives true
    // and frees it. An inactive module gives false in both modes.
    enableIf(m_pUp, moduleIsActive() && !tube);
    enableIf(m_pDown, moduleIsActive() && !tube);
    if (m_pTube)
        m_pTube->setPressed(tube, false);
    if (m_pDigital)
        m_pDigital->setPressed(!tube, false);
}

void fx_tremolo_gui::OnKnobSpeed(wxScrollEvent&)
{
    sendKnob(m_pSpeed, fx_tremoloIds::kTremoloSpeed);
}

void fx_tremolo_gui::OnKnobDepth(wxScrollEvent&)
{
    sendKnob(m_pDepth, fx_tremoloIds::kTremoloDepth);
}

void fx_tremolo_gui::OnKnobUp(wxScrollEvent&)
{
    sendKnob(m_pUp, fx_tremoloIds::kSpeedUp, false);
}

void fx_tremolo_gui::OnKnobDown(wxScrollEvent&)
{
    sendKnob(m_pDown, fx_tremoloIds::kSpeedDown, false);
}

void fx_tremolo_gui::OnButtonTube(wxCommandEvent&)
{
    enableIf(m_pUp, false);
    enableIf(m_pDown, false);
    sendRadio(m_pTube, fx_tremoloIds::kTubeSwitch, true, false);
}

void fx_tremolo_gui::OnButtonDigital(wxCommandEvent&)
{
    // The click asks moduleIsActive instead of passing true, so choosing the digital mode cannot
    // free the times of an inactive module.
    enableIf(m_pUp, moduleIsActive());
    enableIf(m_pDown, moduleIsActive());
    sendRadio(m_pDigital, fx_tremoloIds::kTubeSwitch, false, false);
}
