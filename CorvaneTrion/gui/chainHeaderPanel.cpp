/*
 * Passes its four constructor arguments on to qvxModulePanel and adds no state or behaviour of its
 * own.
 */
#include "CorvaneTrion/gui/chainHeaderPanel.h"

chainHeaderPanel::chainHeaderPanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                                   const wxPoint& position)
    : qvxModulePanel(parent, module, engine, position)
{
}

chainHeaderPanel::~chainHeaderPanel() = default;
