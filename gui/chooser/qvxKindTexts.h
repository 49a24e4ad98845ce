// What a player reads about a module kind, from the kind's "skins/<kind>.ini"
// of the data folder: its display name ("Module name") and its description.
// The one source of a kind's name wherever the player reads it: the module
// chooser, the MIDI map and (drawn from the same table at build time) the
// panel titles, name plates and logos. GUI thread.
#pragma once

#include <wx/string.h>

#include <string>

struct qvxKindTexts {
    enum class Source { File, Missing, Unreadable };
    Source source = Source::Missing;
    wxString name;          // the kind name itself when the file gives none
    wxString description;   // "No description available" when the file gives none
};

// The texts of the kind, with the marks the file writes as "(TM)", "(R)"
// and "(C)" turned into their signs.
qvxKindTexts qvxReadKindTexts(const std::string& kind);
// The kind's display name; for a name that is no kind (or a kind without
// its file) the name as given.
wxString qvxKindDisplayName(const std::string& kind);
