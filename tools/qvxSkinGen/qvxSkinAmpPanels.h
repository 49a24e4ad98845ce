// The complete amplifiers' panel pictures: a face per amplifier kind
// ("<kind>_background.jpg", 750 wide, 128 or 192 high, in place of its name
// plate), the channel lamps, the toggle (image set 86) and momentary
// (87) push buttons and the lever switch strips (110: two positions, 111:
// three).
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

namespace qvxSkin {

// Draws the pictures and hands each to save with its file name.
void ampPanelSkins(void (*save)(const qvxBitmap& picture, const wxString& name));

}  // namespace qvxSkin
