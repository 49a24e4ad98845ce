/*
 * Moves presence, output level and drive between the knobs of power_06 and the module's
 * parameters. The pointers filled at creation serve both the reflect, which reads the parameters,
 * and the scroll handlers, which send them.
 */
#include "CorvaneTrionGui/panels/poweramps/power_06_gui.h"

#include "CorvaneTrion/params/ids/power_06Ids.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(power_06_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_PRESENCE"), power_06_gui::OnKnobPresence)
    EVT_COMMAND_SCROLL(XRCID("IDS_OUTPUT_ADJUST"), power_06_gui::OnKnobOutputAdjust)
    EVT_COMMAND_SCROLL(XRCID("IDS_DRIVE"), power_06_gui::OnKnobDrive)
wxEND_EVENT_TABLE()

bool power_06_gui::OnCreatePanelAndControls()
{
    // Loading the face precedes the look-ups that depend on it, and its success alone is returned.
    const bool loaded = loadFace("IDS_POWER_06_GUI");
    m_pOutputAdjust = lookUp<qvxControl>("IDS_OUTPUT_ADJUST");
    m_pDrive = lookUp<qvxControl>("IDS_DRIVE");
    m_pPresence = lookUp<qvxControl>("IDS_PRESENCE");
    return loaded;
}

void power_06_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    // The id read for a knob must be the one its handler sends, or a reflect would replace the
    // user's setting with another parameter.
    showFloat(m_pPresence, power_06Ids::kPresence, value);
    showFloat(m_pOutputAdjust, power_06Ids::kOutputAdjust, value);
    showFloat(m_pDrive, power_06Ids::kDrive, value);
}

void power_06_gui::OnKnobPresence(wxScrollEvent&)
{
    sendKnob(m_pPresence, power_06Ids::kPresence);
}

void power_06_gui::OnKnobOutputAdjust(wxScrollEvent&)
{
    sendKnob(m_pOutputAdjust, power_06Ids::kOutputAdjust);
}

void power_06_gui::OnKnobDrive(wxScrollEvent&)
{
    sendKnob(m_pDrive, power_06Ids::kDrive);
}
