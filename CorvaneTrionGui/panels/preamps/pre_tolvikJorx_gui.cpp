/*
 * Creates the panel through the inherited createFace, then looks up its two channel lamps; fat
 * switch scrolls end in switchFat.
 */
#include "CorvaneTrionGui/panels/preamps/pre_tolvikJorx_gui.h"

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// The frame binds every other control.
wxBEGIN_EVENT_TABLE(pre_tolvikJorx_gui, qvxJorxPanelFrame)
    EVT_COMMAND_SCROLL(XRCID("IDS_FAT_SWITCH"), pre_tolvikJorx_gui::OnKnobFatSwitch)
wxEND_EVENT_TABLE()

bool pre_tolvikJorx_gui::OnCreatePanelAndControls()
{
    const bool loaded = createFace("IDS_PRE_TOLVIKJorx_GUI", false);
    // The lookup goes by this exact text, so RYTHM has to stay spelled as in the resource.
    m_pLedRythm = lookUp<qvxControl>("IDS_LED_RYTHM");
    m_pLedLead = lookUp<qvxControl>("IDS_LED_LEAD");
    return loaded;
}
