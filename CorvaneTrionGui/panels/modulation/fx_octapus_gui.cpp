/*
 * Binds four knobs to the levels and the tone settings of the module. Creation loads the face and
 * looks the knobs up, scroll events send them one at a time, and a refresh sets all four from the
 * parameters.
 */
#include "CorvaneTrionGui/panels/modulation/fx_octapus_gui.h"

#include "CorvaneTrion/params/ids/fx_octapusIds.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(fx_octapus_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB1"), fx_octapus_gui::OnKnobDb1)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB_ORIGINAL"), fx_octapus_gui::OnKnobDbOriginal)
    EVT_COMMAND_SCROLL(XRCID("IDS_FREQ"), fx_octapus_gui::OnKnobFreq)
    EVT_COMMAND_SCROLL(XRCID("IDS_Q"), fx_octapus_gui::OnKnobQ)
wxEND_EVENT_TABLE()

bool fx_octapus_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_FX_OCTAPUS_GUI");
    // The control names do not follow the parameter names: IDS_DB1 is the octave level and
    // IDS_DB_ORIGINAL the dry level. Swapping them in only one direction would make a refresh show
    // one level on the other's knob.
    m_pDb1 = lookUp<qvxControl>("IDS_DB1");
    m_pDbOriginal = lookUp<qvxControl>("IDS_DB_ORIGINAL");
    m_pFreq = lookUp<qvxControl>("IDS_FREQ");
    m_pQ = lookUp<qvxControl>("IDS_Q");
    return loaded;
}

void fx_octapus_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pDbOriginal, fx_octapusIds::kDryLevel, value);
    showFloat(m_pDb1, fx_octapusIds::kOctaveLevel, value);
    showFloat(m_pFreq, fx_octapusIds::kToneFrequency, value);
    showFloat(m_pQ, fx_octapusIds::kToneQ, value);
}

void fx_octapus_gui::OnKnobDb1(wxScrollEvent&)
{
    sendKnob(m_pDb1, fx_octapusIds::kOctaveLevel);
}

void fx_octapus_gui::OnKnobDbOriginal(wxScrollEvent&)
{
    sendKnob(m_pDbOriginal, fx_octapusIds::kDryLevel);
}

void fx_octapus_gui::OnKnobFreq(wxScrollEvent&)
{
    sendKnob(m_pFreq, fx_octapusIds::kToneFrequency);
}

void fx_octapus_gui::OnKnobQ(wxScrollEvent&)
{
    sendKnob(m_pQ, fx_octapusIds::kToneQ);
}
