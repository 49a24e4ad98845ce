// The chain header's skin images: its two-unit face, the limit lamp, the
// buttons of its bank, program, help, about and options rows and the look
// of its two lists.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"

#include <wx/string.h>

// Every picture goes through save (the generator's writer, which reports its
// own failures).
void qvxSkinChainHeader(void (*save)(const qvxBitmap& image, const wxString& name));
