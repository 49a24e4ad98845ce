/*
 * Adds a saturation knob and a bass-cut switch to the panel of compressor2 and leaves the shared
 * knobs and the meter to that base class. Creation and reflect each run the inherited part first
 * and then handle the two extra controls.
 */
#include "CorvaneTrionGui/panels/dynamics/compressor_tube_gui.h"

#include "CorvaneTrion/params/ids/compressor2Ids.h"
#include "CorvaneTrion/params/ids/compressor_tubeIds.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// compressor2_gui's table serves the five knobs they share, and its meter the
// reading: they must reach the same ids in both modules.
static_assert(compressor_tubeIds::kCompression == compressor2Ids::kCompression &&
              compressor_tubeIds::kThreshold == compressor2Ids::kThreshold &&
              compressor_tubeIds::kAttack == compressor2Ids::kAttack &&
              compressor_tubeIds::kRelease == compressor2Ids::kRelease &&
              compressor_tubeIds::kOutputLevel == compressor2Ids::kOutputLevel &&
              compressor_tubeIds::kGainReduction == compressor2Ids::kGainReduction);

// The chain to compressor2_gui's table is what lets the shared knobs reach their inherited
// handlers; only the two additions are listed here.
wxBEGIN_EVENT_TABLE(compressor_tube_gui, compressor2_gui)
    EVT_COMMAND_SCROLL(XRCID("IDS_SATURATION"), compressor_tube_gui::OnKnobSaturation)
    EVT_BUTTON(XRCID("IDS_BASSCUT"), compressor_tube_gui::OnButtonBasscut)
wxEND_EVENT_TABLE()

bool compressor_tube_gui::OnCreatePanelAndControls()
{
    // createKnobs takes the face's name, so the base's lookups run on this panel's own face. The
    // two lookups below need that face loaded.
    const bool loaded = createKnobs("IDS_COMPRESSOR_TUBE_GUI");
    m_pSaturation = lookUp<qvxControl>("IDS_SATURATION");
    m_pBasscut = lookUp<qvxPushButton>("IDS_BASSCUT");
    return loaded;
}

void compressor_tube_gui::OnReflectPresetOnGUI()
{
    // Without this call a preset change would leave the five shared knobs at their old positions.
    compressor2_gui::OnReflectPresetOnGUI();
    float value = 0.0f;
    showFloat(m_pSaturation, compressor_tubeIds::kSaturation, value);
    bool basscut = true;
    showPressed(m_pBasscut, compressor_tubeIds::kBassCut, basscut);
}

void compressor_tube_gui::OnKnobSaturation(wxScrollEvent&)
{
    sendKnob(m_pSaturation, compressor_tubeIds::kSaturation);
}

void compressor_tube_gui::OnButtonBasscut(wxCommandEvent&)
{
    sendToggle(m_pBasscut, compressor_tubeIds::kBassCut, false, true);
}
