#include "gui/hooks/qvxGuiMessageBox.h"

#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <string>

namespace {

wxString boxText(const char* text)
{
    if (!text || !*text)
        return wxString();
    wxString converted = wxString::FromUTF8(text);
    // Paths from older files may be Latin-1; an empty box would say nothing.
    if (converted.empty())
        converted = wxString(text, wxConvISO8859_1);
    return converted;
}

// GUI thread only. The window may be gone since it was registered, so it is
// looked up among the live top-level windows before it is touched.
void destroyAllergicWindow(wxWindow* window)
{
    if (!window)
        return;
    if (wxTopLevelWindows.Find(window)) {
        QVX_LOG(QVX_LOG_STATUS, "Found allergic window. Destroying it...");
        window->Hide();
        window->Destroy();
    } else {
        QVX_LOG(QVX_LOG_STATUS, "Allergic window not found. Already removed?");
    }
}

int32_t buttonFlag(int id)
{
    switch (id) {
    case wxID_OK: return QVX_MSG_OK;
    case wxID_CANCEL: return QVX_MSG_CANCEL;
    case wxID_YES: return QVX_MSG_YES;
    case wxID_NO: return QVX_MSG_NO;
    default: return QVX_MSG_NONE;
    }
}

}  // namespace

long qvxMessageDialogStyle(int32_t flags)
{
    long style = 0;
    // The dialog refuses Yes without No, and OK beside them; a lone Yes or No
    // still asks a question, so both are shown.
    if (flags & (QVX_MSG_YES | QVX_MSG_NO))
        style |= wxYES_NO;
    else
        style |= wxOK;   // also when no button was asked for: the box must close
    if (flags & QVX_MSG_CANCEL)
        style |= wxCANCEL;

    if (flags & QVX_MSG_ICON_ERROR)
        style |= wxICON_ERROR;
    else if (flags & QVX_MSG_ICON_EXCLAMATION)
        style |= wxICON_EXCLAMATION;
    else if (flags & QVX_MSG_ICON_QUESTION)
        style |= wxICON_QUESTION;
    else
        style |= wxICON_INFORMATION;
    return style;
}

int32_t qvxGuiMessageBox(int32_t flags, const char* text, const char* caption, bool mayWait,
                         wxWindow* allergicWindow)
{
    if (mayWait && wxTheApp && wxIsMainThread()) {
        destroyAllergicWindow(allergicWindow);
        wxMessageDialog dialog(nullptr, boxText(text), boxText(caption), qvxMessageDialogStyle(flags));
        return buttonFlag(dialog.ShowModal());
    }

    const int32_t answer = qvxMessageDefaultAnswer(flags);
    if (!wxTheApp) {
        fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        return answer;
    }
    // The box shows when the GUI thread next goes idle. It goes through
    // qvxMessage again there so that it counts as showing while it shows
    // (the splash stays behind it) and the button pressed is logged.
    wxTheApp->CallAfter([flags, posted = std::string(text ? text : ""), allergicWindow] {
        destroyAllergicWindow(allergicWindow);
        qvxMessage(flags, "%s", posted.c_str());
    });
    return answer;
}
