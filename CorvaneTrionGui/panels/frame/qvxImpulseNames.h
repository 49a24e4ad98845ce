// What the panels that list impulse files share: the file dialog's pattern
// for an extension in every case, a folder's name without trailing
// separators, and how a file's path under the list's folder is shown.
#pragma once

#include <wx/string.h>

#include <string>

// "*.wav;*.waV;...": every case of the extension, for the file dialog (its
// own pattern match is case-sensitive here).
wxString qvxEveryCasePattern(const wxString& extension);

// The folder with its trailing '/' and '\' taken off.
wxString qvxFolderWithoutSeparator(const std::string& folder);

// A path under the list's folder as the list shows it: " | " between
// folders, ".ewav" cut.
wxString qvxImpulseShownName(const wxString& relative);
