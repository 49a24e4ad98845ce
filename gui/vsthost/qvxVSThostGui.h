// Installs the VST host's windows: after this, the vsthost module can open
// its plug-in's editor window and the plug-in manager. The product's GUI
// calls it once at start-up, on the GUI thread.
#pragma once

void qvxInstallVSThostGui();
