#pragma once
// Resolution of file names that come from stored data (impulse names kept in
// programs and module records), which may have been written on another system.
//
// '\' becomes '/'. A name meant to lie inside a folder stays inside it: "." and
// empty components are dropped, and a name that would climb out with ".."
// falls back to its base name in that folder. A Windows absolute name
// ("C:\...", "\\server\...") cannot exist here and also falls back to its base
// name in the folder. When the exact file is missing, each component is
// matched without regard to case.

#include <wx/string.h>

// relativeToFolder true: the name lies inside `folder`, which is put in front of
// it unchanged (callers pass folders that end in '/'). False: the name is a
// path of its own (absolute, or relative to the working folder) unless it is a
// Windows absolute name. Returns an empty text when nothing usable remains.
wxString qvxResolveStoredPath(const wxString& folder, const wxString& storedName,
                              bool relativeToFolder);
