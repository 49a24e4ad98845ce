#include "gui/hooks/qvxGuiMessageBox.h"

#include "gui/hooks/qvxProgramEnding.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/tracker.h>

#include <dlfcn.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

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

// A box as the GUI thread knows it: what it says, its dialog while it shows,
// the window to take away before it shows while it waits.
struct Box {
    int32_t flags;
    std::string text;
    wxMessageDialog* dialog;
    wxWindow* allergicWindow;
};

// GUI thread only. The boxes showing, innermost last: each runs its own
// nested loop, in which a box posted meanwhile would otherwise open on top.
std::vector<Box> g_showing;
// Posted boxes wait here until no box shows, so they come one after the
// other; a box already waiting or showing with the same text is not added.
std::deque<Box> g_waiting;
bool g_drainPosted = false;
// The hooks were removed: a box posted before shows no more (qvxForgetWaitingBoxes).
bool g_displayGone = false;

bool sameBox(const Box& a, int32_t flags, const std::string& text)
{
    return a.flags == flags && a.text == text;
}

void showWaitingBox();
int32_t showModalBox(int32_t flags, const char* text, const char* caption);

// Brings the next waiting box back a little later. A timer, not a posted
// call: the pending calls run in one go, so one that posted itself again
// would spin the loop it runs in.
class DrainRetry : public wxTimer {
public:
    void Notify() override { showWaitingBox(); }
};

DrainRetry& drainRetry()
{
    static DrainRetry timer;
    return timer;
}

constexpr int DRAIN_RETRY_MS = 50;

void scheduleWaitingBox()
{
    if (g_drainPosted || g_waiting.empty() || !wxTheApp)
        return;
    g_drainPosted = true;
    wxTheApp->CallAfter(&showWaitingBox);
}

void showWaitingBox()
{
    g_drainPosted = false;
    if (qvxProgramIsEnding()) {
        g_waiting.clear();
        return;
    }
    if (!g_showing.empty() || g_waiting.empty())
        return;   // the showing box schedules the next when it ends
    // Its turn came while this thread still must not wait for a player (a
    // window's own loop runs under the engine lock): it waits for the end of
    // that. Asked again now, it would only be posted again, and again.
    if (!qvxMessageMayWait()) {
        g_drainPosted = true;
        drainRetry().StartOnce(DRAIN_RETRY_MS);
        return;
    }
    const Box next = g_waiting.front();
    g_waiting.pop_front();
    destroyAllergicWindow(next.allergicWindow);
    {
        // Asked, answered with the default and logged once already, when it
        // was posted; counted as showing, so the splash stays behind it.
        const qvxMessageShowing showing;
        showModalBox(next.flags, next.text.c_str(), qvxMessageCaption());
    }
    scheduleWaitingBox();
}

// GTK runs a message box in a loop of its own that the dialog's EndModal
// cannot end; its response can. Looked up at run time: the build has no
// GTK headers, and GTK is loaded with wxWidgets.
void respondAsClosed(wxMessageDialog* dialog)
{
    using Response = void (*)(void*, int);
    static const auto respond = reinterpret_cast<Response>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    constexpr int GTK_RESPONSE_DELETE_EVENT = -4;   // as the window's close box
    if (respond && dialog->GetHandle())
        respond(dialog->GetHandle(), GTK_RESPONSE_DELETE_EVENT);
}

// A window a box may stand over: one of wx's top-level windows still (the
// pointer is looked up before it is touched), shown, not on its way out and
// with its native window made.
bool liveTopLevel(wxWindow* window)
{
    return window && wxTopLevelWindows.Find(window) && window->IsShown() && !window->IsBeingDeleted() &&
           !wxPendingDelete.Member(window) && window->GetHandle();
}

// Makes the box forget the window it stands over the moment that window is
// destroyed. The box holds its parent as a bare pointer, and its destructor
// reads it; a window that goes while the box's loop runs (destroyed windows
// are deleted at idle time, which comes inside that loop too) would leave
// the box reading freed memory as it ends.
class ParentWatch : public wxTrackerNode {
public:
    explicit ParentWatch(wxDialog& box) : m_box(box), m_pParent(box.GetParent())
    {
        if (m_pParent)
            m_pParent->AddNode(this);
    }
    ~ParentWatch() override
    {
        if (m_pParent)
            m_pParent->RemoveNode(this);
    }
    ParentWatch(const ParentWatch&) = delete;
    ParentWatch& operator=(const ParentWatch&) = delete;
    void OnObjectDestroy() override
    {
        m_pParent = nullptr;
        m_box.SetParent(nullptr);
    }

private:
    wxDialog& m_box;
    wxWindow* m_pParent;   // null once destroyed
};

// GUI thread: the box, over the window qvxMessageBoxParent picks, counted as
// showing while it shows; the button pressed as a flag.
int32_t showModalBox(int32_t flags, const char* text, const char* caption)
{
    wxWindow* parent = qvxMessageBoxParent();
    // No parent said explicitly: left to itself, wx would pick one.
    const long noParent = parent ? 0 : wxDIALOG_NO_PARENT;
    wxMessageDialog dialog(parent, boxText(text), boxText(caption), qvxMessageDialogStyle(flags) | noParent);
    // wx may have put another window in its place: the one it kept is watched.
    const ParentWatch watch(dialog);
    g_showing.push_back(Box{flags, text ? text : "", &dialog, nullptr});
    const int pressed = dialog.ShowModal();
    g_showing.pop_back();
    scheduleWaitingBox();
    return buttonFlag(pressed);
}

}  // namespace

int32_t qvxGuiFinalBox(int32_t flags, const char* text)
{
    QVX_LOG(QVX_LOG_STATUS, "\"%s\"", text ? text : "");
    if (!wxTheApp || !wxIsMainThread()) {
        std::fprintf(stderr, "%s: %s\n", qvxMessageCaption(), text ? text : "");
        return qvxMessageDefaultAnswer(flags);
    }
    const int32_t pressed = showModalBox(flags, text, qvxMessageCaption());
    return pressed == QVX_MSG_NONE ? qvxMessageDefaultAnswer(flags) : pressed;
}

wxWindow* qvxMessageBoxParent()
{
    if (!wxIsMainThread())
        return nullptr;
    // A modal dialog that shows runs its loop below the box's, on this
    // thread's stack: it cannot end before the box has. The innermost is
    // the one the player answers in.
    for (auto window = wxTopLevelWindows.rbegin(); window != wxTopLevelWindows.rend(); ++window) {
        auto* dialog = dynamic_cast<wxDialog*>(*window);
        if (dialog && dialog->IsModal() && liveTopLevel(dialog))
            return dialog;
    }
    // The application's own window, which the program closes only once no
    // box shows. A top-level window with a parent of its own (the splash, a
    // busy window, a plug-in's editor) closes by itself whenever it likes.
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (liveTopLevel(top) && !top->GetParent())
        return top;
    return nullptr;
}

void qvxEndMessageBoxes()
{
    if (!wxIsMainThread())
        return;
    qvxBeginEnding();
    g_waiting.clear();
    for (const Box& box : g_showing)
        respondAsClosed(box.dialog);
}

void qvxAllowMessageBoxes()
{
    if (!wxIsMainThread())
        return;
    qvxForgetEnding();
    g_displayGone = false;
}

void qvxForgetWaitingBoxes()
{
    if (!wxIsMainThread())
        return;
    g_displayGone = true;
    drainRetry().Stop();
    g_drainPosted = false;
    for (const Box& box : g_waiting)
        std::fprintf(stderr, "%s: %s\n", qvxMessageCaption(), box.text.c_str());
    g_waiting.clear();
}

size_t qvxMessageBoxesShowing()
{
    return wxIsMainThread() ? g_showing.size() : 0;
}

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
    if ((flags & QVX_MSG_NO_DEFAULT) && (flags & QVX_MSG_NO))
        style |= wxNO_DEFAULT;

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
    const int32_t answer = qvxMessageDefaultAnswer(flags);
    if (mayWait && wxTheApp && wxIsMainThread()) {
        if (qvxProgramIsEnding())
            return answer;   // logged by qvxMessage; nobody is there to answer
        destroyAllergicWindow(allergicWindow);
        return showModalBox(flags, text, caption);
    }

    if (!wxTheApp) {
        fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        return answer;
    }
    // The box shows when the GUI thread next goes idle and no other box shows.
    wxTheApp->CallAfter([flags, posted = std::string(text ? text : ""), allergicWindow] {
        if (qvxProgramIsEnding())
            return;
        if (g_displayGone) {
            std::fprintf(stderr, "%s: %s\n", qvxMessageCaption(), posted.c_str());
            return;
        }
        for (const Box& box : g_waiting)
            if (sameBox(box, flags, posted))
                return;
        for (const Box& box : g_showing)
            if (sameBox(box, flags, posted))
                return;
        g_waiting.push_back(Box{flags, posted, nullptr, allergicWindow});
        scheduleWaitingBox();
    });
    return answer;
}
