// What the player reads for a parameter the MIDI map lists: the words the
// module's panel prints beside the control that sets it, where the product
// has told them (a finder installed by the layer that knows the panels),
// else the parameter's stock name. The stock names stay the host's names of
// the parameters; only what the player reads changes. GUI thread.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>

// The caption of parameter id of a module of kind; empty: the panel prints
// none for it.
using qvxCaptionFinder = wxString (*)(const std::string& kind, int32_t parameter);
// Null: no finder, every entry reads as its stock name.
void qvxSetCaptionFinder(qvxCaptionFinder finder);

// The caption where there is one, else stockName.
wxString qvxParameterCaption(const std::string& kind, int32_t parameter, const wxString& stockName);
