/*
 * Links five compressor knobs to their parameters in both directions and leaves the gain reduction
 * meter to the base panel. Creation loads the face, finds the knobs and then the meter; each knob
 * handler sends one value, and the reflection shows all five again.
 */
#include "CorvaneTrionGui/panels/dynamics/compressor2_gui.h"

#include "CorvaneTrion/params/ids/compressor2Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// The base panel reads its meter through a fixed id. If the two ids drift apart the build stops
// here, instead of the meter showing some other parameter.
static_assert(compressor2Ids::kGainReduction == qvxGainMeterPanel::kReadingId);

wxBEGIN_EVENT_TABLE(compressor2_gui, qvxGainMeterPanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_COMPRESSION"), compressor2_gui::OnKnobCompression)
    EVT_COMMAND_SCROLL(XRCID("IDS_THRESHOLD"), compressor2_gui::OnKnobThreshold)
    EVT_COMMAND_SCROLL(XRCID("IDS_ATTACK"), compressor2_gui::OnKnobAttack)
    EVT_COMMAND_SCROLL(XRCID("IDS_RELEASE"), compressor2_gui::OnKnobRelease)
    EVT_COMMAND_SCROLL(XRCID("IDS_VOLUME"), compressor2_gui::OnKnobVolume)
wxEND_EVENT_TABLE()

bool compressor2_gui::OnCreatePanelAndControls()
{
    return createKnobs("IDS_COMPRESSOR2_GUI");
}

// Only the face's name varies; the control names are fixed, so a face passed in must use these
// names for its knobs to be found.
bool compressor2_gui::createKnobs(const char* face)
{
    const bool loaded = loadFace(face);
    m_pCompression = lookUp<qvxControl>("IDS_COMPRESSION");
    m_pThreshold = lookUp<qvxControl>("IDS_THRESHOLD");
    m_pAttack = lookUp<qvxControl>("IDS_ATTACK");
    m_pRelease = lookUp<qvxControl>("IDS_RELEASE");
    m_pVolume = lookUp<qvxControl>("IDS_VOLUME");
    // Comes after loadFace, like the knob lookups, because the controls are looked up in the
    // loaded face.
    lookUpMeter();
    return loaded;
}

void compressor2_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pCompression, compressor2Ids::kCompression, value);
    showFloat(m_pThreshold, compressor2Ids::kThreshold, value);
    showFloat(m_pAttack, compressor2Ids::kAttack, value);
    showFloat(m_pRelease, compressor2Ids::kRelease, value);
    // The volume knob stands for the output level parameter, here and in OnKnobVolume; the two
    // must keep the same id.
    showFloat(m_pVolume, compressor2Ids::kOutputLevel, value);
}

void compressor2_gui::OnKnobCompression(wxScrollEvent&)
{
    sendKnob(m_pCompression, compressor2Ids::kCompression);
}

void compressor2_gui::OnKnobThreshold(wxScrollEvent&)
{
    sendKnob(m_pThreshold, compressor2Ids::kThreshold);
}

void compressor2_gui::OnKnobAttack(wxScrollEvent&)
{
    sendKnob(m_pAttack, compressor2Ids::kAttack);
}

void compressor2_gui::OnKnobRelease(wxScrollEvent&)
{
    sendKnob(m_pRelease, compressor2Ids::kRelease);
}

void compressor2_gui::OnKnobVolume(wxScrollEvent&)
{
    sendKnob(m_pVolume, compressor2Ids::kOutputLevel);
}
