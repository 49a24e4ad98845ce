// The words the product's panels print beside their controls, by module kind
// and the parameter id each control sets: what the MIDI map shows the player
// in place of the stock names. Kinds and ids without a row read as their
// stock names. GUI thread.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>

// Empty where the kind's panel prints nothing for the id.
wxString cvxPanelCaption(const std::string& kind, int32_t parameter);
// Makes the MIDI map (and whatever else names map entries) read them.
void cvxInstallPanelCaptions();
