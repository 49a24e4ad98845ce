/*
 * Ties each control of the panel to a numeric parameter id in both directions. A moved knob or
 * pressed button reaches its handler through the event table, and the handler sends the control's
 * value under that id; OnReflectPresetOnGUI reads the same ids back into the controls. An id
 * changed in one place must be changed in the other, or the panel shows one parameter and edits
 * another.
 */
#include "CorvaneTrion/panels/effects/compressor_tube_gui.h"

#include "primitives/qvxControl/qvxControl.h"
#include "primitives/qvxPushButton/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// The names here must match those looked up in OnCreatePanelAndControls. Events without an entry
// go on to the table of qvxGainMeterPanel.
wxBEGIN_EVENT_TABLE(compressor_tube_gui, qvxGainMeterPanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_COMPRESSION"), compressor_tube_gui::OnKnobCompression)
    EVT_COMMAND_SCROLL(XRCID("IDS_THRESHOLD"), compressor_tube_gui::OnKnobThreshold)
    EVT_COMMAND_SCROLL(XRCID("IDS_ATTACK"), compressor_tube_gui::OnKnobAttack)
    EVT_COMMAND_SCROLL(XRCID("IDS_RELEASE"), compressor_tube_gui::OnKnobRelease)
    EVT_COMMAND_SCROLL(XRCID("IDS_VOLUME"), compressor_tube_gui::OnKnobVolume)
    EVT_COMMAND_SCROLL(XRCID("IDS_SATURATION"), compressor_tube_gui::OnKnobSaturation)
    EVT_BUTTON(XRCID("IDS_BASSCUT"), compressor_tube_gui::OnButtonBasscut)
wxEND_EVENT_TABLE()

bool compressor_tube_gui::OnCreatePanelAndControls()
{
    // The face is loaded before the lookups, since they search for controls that it creates. Its
    // result is kept and returned only after them.
    const bool loaded = loadFace("IDS_COMPRESSOR_TUBE_GUI");
    m_pCompression = lookUp<qvxControl>("IDS_COMPRESSION");
    m_pThreshold = lookUp<qvxControl>("IDS_THRESHOLD");
    m_pAttack = lookUp<qvxControl>("IDS_ATTACK");
    m_pRelease = lookUp<qvxControl>("IDS_RELEASE");
    m_pVolume = lookUp<qvxControl>("IDS_VOLUME");
    m_pSaturation = lookUp<qvxControl>("IDS_SATURATION");
    m_pBasscut = lookUp<qvxPushButton>("IDS_BASSCUT");
    lookUpMeter();
    return loaded;
}

void compressor_tube_gui::OnReflectPresetOnGUI()
{
    // One scratch variable serves all the knobs in turn; nothing reads it after the last call.
    float value = 0.0f;
    showFloat(m_pCompression, 110, value);
    showFloat(m_pThreshold, 111, value);
    showFloat(m_pAttack, 206, value);
    showFloat(m_pRelease, 207, value);
    showFloat(m_pVolume, 113, value);
    showFloat(m_pSaturation, 208, value);
    bool basscut = true;
    showPressed(m_pBasscut, 19, basscut);
}

void compressor_tube_gui::OnKnobCompression(wxScrollEvent&)
{
    sendKnob(m_pCompression, 110);
}

void compressor_tube_gui::OnKnobThreshold(wxScrollEvent&)
{
    sendKnob(m_pThreshold, 111);
}

void compressor_tube_gui::OnKnobAttack(wxScrollEvent&)
{
    sendKnob(m_pAttack, 206);
}

void compressor_tube_gui::OnKnobRelease(wxScrollEvent&)
{
    sendKnob(m_pRelease, 207);
}

void compressor_tube_gui::OnKnobVolume(wxScrollEvent&)
{
    sendKnob(m_pVolume, 113);
}

void compressor_tube_gui::OnKnobSaturation(wxScrollEvent&)
{
    sendKnob(m_pSaturation, 208);
}

void compressor_tube_gui::OnButtonBasscut(wxCommandEvent&)
{
    sendToggle(m_pBasscut, 19, false, true);
}
