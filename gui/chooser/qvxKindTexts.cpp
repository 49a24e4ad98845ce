#include "gui/chooser/qvxKindTexts.h"

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxLog.h"
#include "base/textfile/qvxTextFile.h"

#include <wx/filename.h>

#include <algorithm>

namespace {

// The ini files write the marks as letters in brackets.
wxString withMarks(wxString text)
{
    text.Replace("(R)", wxString(wxUniChar(0x00AE)));
    text.Replace("(C)", wxString(wxUniChar(0x00A9)));
    text.Replace("(TM)", wxString(wxUniChar(0x2122)));
    return text;
}

// A value of the file as text, up to its first NUL. Empty text (the value
// empty or starting with NUL) gives the fallback: the name a player sees is
// never blank.
wxString valueText(const std::string& value, const wxString& fallback)
{
    const wxString text = wxString::FromUTF8(value.data(), std::min(value.find('\0'), value.size()));
    return text.empty() ? fallback : withMarks(text);
}

}  // namespace

qvxKindTexts qvxReadKindTexts(const std::string& kind)
{
    qvxKindTexts texts;
    texts.name = wxString::FromUTF8(kind.c_str());
    if (kind.empty())
        return texts;
    const std::string path = qvxDataFilePath("skins/" + kind + ".ini");
    if (path.empty() || !wxFileName::FileExists(wxString::FromUTF8(path.c_str())))
        return texts;
    qvxTextFile file(path);
    if (!file.Open()) {
        QVX_LOG(QVX_LOG_ERROR, "Could not open %s", path.c_str());
        texts.source = qvxKindTexts::Source::Unreadable;
        return texts;
    }
    texts.source = qvxKindTexts::Source::File;
    texts.name = valueText(file.getValue("Module name", kind), texts.name);
    texts.description = valueText(file.getValue("Description", ""), "No description available");
    return texts;
}

wxString qvxKindDisplayName(const std::string& kind)
{
    return qvxReadKindTexts(kind).name;
}
