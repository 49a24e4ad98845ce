#include "gui/chooser/qvxKindTexts.h"

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxLog.h"
#include "base/textfile/qvxTextFile.h"

#include <wx/filename.h>

namespace {

// The ini files write the marks as letters in brackets.
wxString withMarks(wxString text)
{
    text.Replace("(R)", wxString(wxUniChar(0x00AE)));
    text.Replace("(C)", wxString(wxUniChar(0x00A9)));
    text.Replace("(TM)", wxString(wxUniChar(0x2122)));
    return text;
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
    texts.name = withMarks(wxString::FromUTF8(file.getValue("Module name", kind).c_str()));
    texts.description = withMarks(wxString::FromUTF8(file.getValue("Description", "No description available").c_str()));
    return texts;
}

wxString qvxKindDisplayName(const std::string& kind)
{
    return qvxReadKindTexts(kind).name;
}
