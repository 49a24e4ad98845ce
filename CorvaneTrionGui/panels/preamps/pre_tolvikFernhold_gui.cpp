/*
 * Builds the panel by handing its resource name to the inherited createFace.
 */
#include "CorvaneTrionGui/panels/preamps/pre_tolvikFernhold_gui.h"

bool pre_tolvikFernhold_gui::OnCreatePanelAndControls()
{
    return createFace("IDS_PRE_TOLVIKFERNHOLD_GUI", false);
}
