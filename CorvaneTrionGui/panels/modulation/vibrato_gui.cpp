/*
 * Connects the vibrato's three knobs and its pair of mode buttons with the module's parameters.
 * Creation looks the controls up, the reflect shows the stored values on them, and the handlers
 * send changes the other way. Both mode buttons write the one kTubeSwitch parameter, so the mode
 * is a single bool and not two separate states.
 */
#include "CorvaneTrionGui/panels/modulation/vibrato_gui.h"

#include "CorvaneTrion/params/ids/vibratoIds.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(vibrato_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_SPEED"), vibrato_gui::OnKnobSpeed)
    EVT_COMMAND_SCROLL(XRCID("IDS_DEPTH"), vibrato_gui::OnKnobDepth)
    EVT_COMMAND_SCROLL(XRCID("IDS_DELAY"), vibrato_gui::OnKnobDelay)
    EVT_BUTTON(XRCID("IDS_TUBE"), vibrato_gui::OnButtonTube)
    EVT_BUTTON(XRCID("IDS_DIGITAL"), vibrato_gui::OnButtonDigital)
wxEND_EVENT_TABLE()

bool vibrato_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_VIBRATO_GUI");
    m_pSpeed = lookUp<qvxControl>("IDS_SPEED");
    m_pDepth = lookUp<qvxControl>("IDS_DEPTH");
    m_pDelay = lookUp<qvxControl>("IDS_DELAY");
    m_pTube = lookUp<qvxPushButton>("IDS_TUBE");
    m_pDigital = lookUp<qvxPushButton>("IDS_DIGITAL");
    return loaded;
}

// The reflect runs after the enabling, so the controls show the stored values again whenever the
// module is switched.
void vibrato_gui::OnEnableDisable()
{
    doEnableDisableAllControls();
    OnReflectPresetOnGUI();
}

void vibrato_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pSpeed, vibratoIds::kSpeed, value);
    showFloat(m_pDepth, vibratoIds::kDepth, value);
    showFloat(m_pDelay, vibratoIds::kDelay, value);
    // Should the read leave tube untouched, the panel shows the tube mode. The digital button gets
    // the negation, so exactly one of the two is set as pressed.
    bool tube = true;
    getParameterBool(vibratoIds::kTubeSwitch, tube);
    if (m_pTube)
        m_pTube->setPressed(tube, false);
    if (m_pDigital)
        m_pDigital->setPressed(!tube, false);
}

void vibrato_gui::OnKnobSpeed(wxScrollEvent&)
{
    sendKnob(m_pSpeed, vibratoIds::kSpeed);
}

void vibrato_gui::OnKnobDepth(wxScrollEvent&)
{
    sendKnob(m_pDepth, vibratoIds::kDepth);
}

void vibrato_gui::OnKnobDelay(wxScrollEvent&)
{
    sendKnob(m_pDelay, vibratoIds::kDelay);
}

void vibrato_gui::OnButtonTube(wxCommandEvent&)
{
    sendRadio(m_pTube, vibratoIds::kTubeSwitch, true, false);
}

void vibrato_gui::OnButtonDigital(wxCommandEvent&)
{
    // The digital button sends false because the parameter asks whether the tube mode is on.
    sendRadio(m_pDigital, vibratoIds::kTubeSwitch, false, false);
}
