// What the core layer asks of a display, answered once a GUI runs: the
// message box, whether Shift is held and the screen's metrics. The programs
// and the plug-in call qvxInstallGuiHooks on the GUI thread once wxWidgets is
// up, and qvxRemoveGuiHooks before it shuts down; until then, and after, the
// core's no-display behaviour holds (boxes to the log and standard error with
// the default answer, Shift never held, a 1024-pixel screen assumed).
#pragma once

void qvxInstallGuiHooks();
void qvxRemoveGuiHooks();
