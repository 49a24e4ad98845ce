// The checks Help makes before it opens the user guide or the web site: what
// is missing is told in a message box, by name and place, so that a click
// never ends in nothing.
#pragma once

#include <string>

#include <wx/string.h>

// True when the guide file at path exists; otherwise tells the player which
// file is missing.
bool qvxUserGuideIsThere(const wxString& path);

// Tells the player that no program on the system opened the guide at path,
// naming the file so that it can be opened by hand.
void qvxTellNoGuideReader(const wxString& path);

// True when an address is set; otherwise tells the player that the option
// "website" is empty.
bool qvxWebSiteIsSet(const std::string& address);
