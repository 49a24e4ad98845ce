// Loads a skin's XRC file into a resource object after checking what the
// toolkit's reader cannot take. A skin file is outside input: a property of
// one of the toolkit's own objects (a menu item's label, say) that ends in a
// lone backslash makes the toolkit's text reader step past its end, so such
// a file is refused whole, like one that does not parse.
#pragma once

#include <wx/string.h>

class wxXmlResource;

// True when the file parsed, passed the check and loaded; Unload(path)
// takes it out again. Logs nothing of its own and shows no box.
bool qvxLoadSkinResource(wxXmlResource& resources, const wxString& path);
