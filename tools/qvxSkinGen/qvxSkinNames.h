// The names a player reads on the skin's pictures, from the one place each
// comes from: a kind's display name is its chooser text's "Module name"
// (qvxModuleTexts), its category is the registry's, named as the chooser's
// tab. Panel titles, name plates and logos letter these and nothing else.
#pragma once

#include <wx/string.h>

#include <string>

namespace qvxSkin {

// The kind's display name; the kind itself when it has no chooser text.
wxString kindTitle(const std::string& kind);
// The name of the kind's category as the chooser's tab shows it; empty for
// a kind the registry does not know.
wxString kindCategory(const std::string& kind);

// Every name lettered on a picture is noted, so that a check can hold them
// against what the chooser shows.
void noteLettering(const std::string& kind, const wxString& picture, const wxString& title, const wxString& category);
// Writes the notes, one "kind<TAB>picture<TAB>title<TAB>category" line each.
bool writeLettering(const wxString& path);

}  // namespace qvxSkin
