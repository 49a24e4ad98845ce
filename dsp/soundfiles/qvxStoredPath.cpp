#include "dsp/soundfiles/qvxStoredPath.h"

#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/tokenzr.h>

namespace
{
bool isWindowsAbsolute(const wxString& name)
{
  if (name.length() >= 2 && name[1] == ':')
  {
    const wxUniChar drive = name[0];
    if ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))
      return true;
  }
  return name.StartsWith("//");
}

wxString baseName(const wxString& name) { return name.AfterLast('/'); }

bool exists(const wxString& path) { return wxFileExists(path) || wxDirExists(path); }

// Walks `components` below `base` (which is empty or ends in '/'), taking the
// exact entry where it exists and otherwise the first entry, in sorted order,
// whose name matches without regard to case. Empty when some component has no
// match at all.
wxString matchWithoutCase(const wxString& base, const wxArrayString& components)
{
  wxString current = base;
  for (size_t i = 0; i < components.size(); ++i)
  {
    const wxString& wanted = components[i];
    wxString next = current + wanted;
    if (!exists(next))
    {
      wxDir dir;
      const wxString listed = current.empty() ? wxString(".") : current;
      if (!wxDirExists(listed) || !dir.Open(listed))
        return wxString();
      wxArrayString names;
      wxString entry;
      for (bool more = dir.GetFirst(&entry); more; more = dir.GetNext(&entry))
        if (entry.CmpNoCase(wanted) == 0)
          names.push_back(entry);
      if (names.empty())
        return wxString();
      names.Sort();
      next = current + names[0];
    }
    current = next;
    if (i + 1 < components.size())
      current += '/';
  }
  return current;
}
} // namespace

wxString qvxResolveStoredPath(const wxString& folder, const wxString& storedName,
                              bool relativeToFolder)
{
  wxString name = storedName;
  name.Replace("\\", "/");
  if (isWindowsAbsolute(name))
  {
    name = baseName(name);
    relativeToFolder = true;
  }

  wxString full;
  if (relativeToFolder)
  {
    wxArrayString parts = wxStringTokenize(name, "/", wxTOKEN_STRTOK);
    wxString inside;
    bool climbs = false;
    for (const wxString& part : parts)
    {
      if (part == "..")
        climbs = true;
      else if (part != ".")
        inside += (inside.empty() ? "" : "/") + part;
    }
    if (climbs)
      inside = baseName(name);
    // A base name of "." or ".." names the folder or its parent: no file.
    if (inside.empty() || inside == ".." || inside == ".")
      return wxString();
    full = folder + inside;
  }
  else
  {
    if (name.empty())
      return wxString();
    full = name;
  }

  if (exists(full))
    return full;

  // Start the case-insensitive walk at the last '/' of the part that must exist
  // as given: the folder for names inside it, the root for absolute paths.
  const size_t fixedLength = relativeToFolder ? folder.length() : (full.StartsWith("/") ? 1 : 0);
  const size_t cut = fixedLength == 0 ? wxString::npos : full.rfind('/', fixedLength - 1);
  const wxString base = cut == wxString::npos ? wxString() : full.substr(0, cut + 1);
  const wxArrayString components =
      wxStringTokenize(full.substr(base.length()), "/", wxTOKEN_STRTOK);
  const wxString matched = matchWithoutCase(base, components);
  return matched.empty() ? full : matched;
}
