// The pictures the tool panels draw their read-outs into: the tuner's dial
// and strobe window, the six-string tuner's strobe strip, and the level
// meters' vertical bars.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

namespace qvxSkin {

void toolPictures(void (*save)(const qvxBitmap& picture, const wxString& name));

}  // namespace qvxSkin
