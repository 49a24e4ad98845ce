// The panel registry: which module kinds have a skinned panel of their own,
// and the one place that makes it. The rack's main panel asks it first for
// every module and falls back to its name plate when it answers null, so
// module libraries never link a panel.
//
// GUI thread only (the rack calls it holding the engine lock).
#pragma once

#include <wx/gdicmn.h>

#include <string>
#include <vector>

class qvxModulePanel;
class wxWindow;
class Xi_miscCoreAccess;
class Xi_miscNativeAccess;

// A new panel for the module's kind (getModuleName), a child of parent at
// position; null when the kind has no panel of its own or the skin's panel
// files could not be read (logged). The caller owns the window.
qvxModulePanel* CvxMakeModulePanel(Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, wxWindow* parent,
                                   const wxPoint& position);
// A new panel of the kind with no module or engine behind it, for reading
// its face (its controls send their values nowhere); null as above.
qvxModulePanel* CvxMakeKindPanel(const std::string& kind, wxWindow* parent, const wxPoint& position);
// The kinds that have a panel, in table order.
std::vector<std::string> CvxPanelKinds();
// Reads every "skins/panels_*.xrc" of the data folder into the process's
// resource object, once per data folder (a new folder's files replace the
// old one's). False, with a log line, when none could be read; a broken
// file is logged and left out.
bool CvxLoadPanelSkins();
// Takes the files read out of the resource object again; the next panel
// reads them anew. For a data folder about to go.
void CvxForgetPanelSkins();
