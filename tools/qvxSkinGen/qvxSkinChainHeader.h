// The chain header's skin images: its two-unit face, the limit lamp, the
// buttons of its bank, program, help, about and options rows and the look
// of its two lists.
#pragma once

#include <wx/string.h>

// Writes them into folder; false when any could not be written (the others
// are written all the same).
bool qvxSkinChainHeader(const wxString& folder);
