// The tube-stage page's pictures: the three configurations as schematics
// (plate follower, single ended, push-pull; 200 x 200 pixels), and the
// plain graph of skin type 0 (its sheen and the ring that marks a point)
// that the analysis windows draw in.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

namespace qvxSkin {

void tubeSkin(void (*save)(const qvxBitmap& picture, const wxString& name));

}  // namespace qvxSkin
