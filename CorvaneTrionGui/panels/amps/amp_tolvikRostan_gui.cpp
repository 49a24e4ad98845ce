/*
 * Creates the inherited Rostan face under this amplifier's own resource name.
 */
#include "CorvaneTrionGui/panels/amps/amp_tolvikRostan_gui.h"

bool amp_tolvikRostan_gui::OnCreatePanelAndControls()
{
    return createFace("IDS_AMP_TOLVIKROSTAN_GUI");
}
