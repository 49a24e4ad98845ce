// The rack's own skin pictures beyond the common rack images: the message
// box's ground, whose light upper part carries the black text and whose dark
// band at the bottom carries the white captions, and the buttons of the
// splitter merge panel (image sets 190 and 191).
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

namespace qvxSkin {

// Draws the pictures and hands each to save with its file name.
void rackSkin(void (*save)(const qvxBitmap& picture, const wxString& name));

}  // namespace qvxSkin
