// The module chooser's files in the skins folder: the category buttons
// (push-button types 8 to 14, one pictogram each) and every registered
// kind's "<kind>.ini" with its name and description.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

#include <wx/string.h>

// Pictures go through save (the generator's writer, which reports its own
// failures); the ini files are written into folder. False when a registered
// kind has no text or a file could not be written.
bool qvxSkinChooser(const wxString& folder, void (*save)(const qvxBitmap& image, const wxString& name));
