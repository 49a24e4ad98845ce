/*
 * Creates the panel through the inherited createFace and passes on its result.
 */
#include "CorvaneTrionGui/panels/preamps/pre_tolvikHexan_gui.h"

bool pre_tolvikHexan_gui::OnCreatePanelAndControls()
{
    return createFace("IDS_PRE_TOLVIKHexan_GUI", false);
}
