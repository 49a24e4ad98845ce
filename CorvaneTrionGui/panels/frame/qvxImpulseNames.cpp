/*
 * Plain string helpers without shared state, for listing impulse files and choosing them in a
 * dialog.
 */
#include "CorvaneTrionGui/panels/frame/qvxImpulseNames.h"

wxString qvxEveryCasePattern(const wxString& extension)
{
    wxString patterns;
    const size_t n = extension.length();
    // Each bit of mask picks the case of one letter, so "wav" gives 2^3 = 8 patterns: mask 0
    // "*.wav", mask 1 "*.Wav". The count doubles with every character.
    for (size_t mask = 0; mask < (size_t(1) << n); ++mask) {
        wxString e;
        for (size_t i = 0; i < n; ++i)
            e += (mask >> i & 1) ? wxString(extension[i]).Upper() : wxString(extension[i]).Lower();
        patterns += (patterns.empty() ? "*." : ";*.") + e;
    }
    return patterns;
}

wxString qvxFolderWithoutSeparator(const std::string& folder)
{
    wxString name = wxString::FromUTF8(folder);
    // A folder of separators alone ends up empty.
    while (!name.empty() && (name.Last() == '/' || name.Last() == '\\'))
        name.RemoveLast();
    return name;
}

wxString qvxImpulseShownName(const wxString& relative)
{
    wxString shown = relative;
    shown.Replace("/", " | ");
    shown.Replace("\\", " | ");
    shown.Replace(".ewav", "");
    return shown;
}
