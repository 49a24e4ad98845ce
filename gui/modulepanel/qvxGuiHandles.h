// The GUI's side of the engine's handles: a window, a menu bar or a module
// panel given to the engine as a handle, and the handle opened again as what
// it was made from. A handle is always made from the exact type it is opened
// as, so the round trip through the engine gives back the same pointer.
#pragma once

#include "base/core/qvxGuiHandle.h"

class wxWindow;
class wxMenuBar;
class qvxModulePanel;

inline qvxWindowHandle qvxWindowHandleOf(wxWindow* window) { return qvxWindowHandle(static_cast<void*>(window)); }
inline wxWindow* qvxWindowOf(qvxWindowHandle handle) { return static_cast<wxWindow*>(handle.object()); }

inline qvxMenuBarHandle qvxMenuBarHandleOf(wxMenuBar* bar) { return qvxMenuBarHandle(static_cast<void*>(bar)); }
inline wxMenuBar* qvxMenuBarOf(qvxMenuBarHandle handle) { return static_cast<wxMenuBar*>(handle.object()); }

inline qvxPanelHandle qvxPanelHandleOf(qvxModulePanel* panel) { return qvxPanelHandle(static_cast<void*>(panel)); }
inline qvxModulePanel* qvxPanelOf(qvxPanelHandle handle) { return static_cast<qvxModulePanel*>(handle.object()); }
