// The words the product's panels print beside their controls, by module kind
// and the parameter id each control sets: what the MIDI map shows the player
// in place of the stock names. Read from the panels themselves (which
// control sends which id, and where it sits) and from the words on their
// faces (painted by the skin generator from cvxModuleFaceTable, or placed as
// the skin's caption texts), so they cannot part from what the player sees.
// Kinds and ids without a caption read as their stock names. GUI thread.
#pragma once

#include "CorvaneTrionGui/main/cvxPanelLayout.h"

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <string>

// Every id the layout's controls send, with the words printed beside it:
// the caption under (or over) the control, led by the caption of its
// group where one stands under the control's own ("ORANGE CHANNEL
// NORMAL"); for an id several buttons share, the group's caption, or
// their captions joined. An id whose control has no words is left out.
std::map<int32_t, wxString> cvxCaptionsOf(const CvxPanelLayout& layout);

// Empty where the kind's panel prints nothing for the id, and for an alias
// row of the generic amplifiers and preamps (their panels' "Amp ..." ids):
// the caption names the row the alias stands for, once. The first call for
// a kind reads its panel; later ones answer from what that found.
wxString cvxPanelCaption(const std::string& kind, int32_t parameter);
// Makes the MIDI map (and whatever else names map entries) read them.
void cvxInstallPanelCaptions();
