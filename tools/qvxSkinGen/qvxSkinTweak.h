// The tweak dialog's own pictures: the circuit board the entries stand on,
// the speakers picture for four speakers, one picture per microphone model
// and the 24-pixel horizontal slider cap of skin type 0 the pages use.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

namespace qvxSkin {

void tweakSkin(void (*save)(const qvxBitmap& picture, const wxString& name));

}  // namespace qvxSkin
