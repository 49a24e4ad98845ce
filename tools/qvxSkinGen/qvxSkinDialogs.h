// The file selector's pictures in the skins folder: the list icons
// "generic_folder.png", "generic_file.png" and "filtered_file.png" (16 x 16)
// and its two navigation buttons, push-button types 300 (up one level) and
// 301 (back to the root).
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

#include <wx/string.h>

void qvxSkinDialogs(void (*save)(const qvxBitmap& image, const wxString& name));
