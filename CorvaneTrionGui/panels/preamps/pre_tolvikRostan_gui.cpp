/*
 * Has the inherited createFace build the panel from its named resource.
 */
#include "CorvaneTrionGui/panels/preamps/pre_tolvikRostan_gui.h"

bool pre_tolvikRostan_gui::OnCreatePanelAndControls()
{
    return createFace("IDS_PRE_TOLVIKROSTAN_GUI");
}
