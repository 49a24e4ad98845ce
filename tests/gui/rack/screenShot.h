// What the X server shows of a window's area (24-bit TrueColor displays,
// as Xvfb's).
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

class wxWindow;

namespace qvxRackTest {

qvxBitmap screenShot(wxWindow* window, int width, int height);

}  // namespace qvxRackTest
