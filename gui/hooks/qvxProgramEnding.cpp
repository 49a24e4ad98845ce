#include "gui/hooks/qvxProgramEnding.h"

#include "gui/hooks/qvxGuiMessageBox.h"

#include <wx/dialog.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

#include <dlfcn.h>

#include <atomic>
#include <vector>

namespace {

std::atomic<bool> g_ending{false};

// The few GTK and GLib calls that find GTK's own dialogs and end them,
// looked up at run time: the build has no GTK headers, and GTK is loaded
// with wxWidgets.
struct GList {
    void* data;
    GList* next;
    GList* prev;
};

struct Gtk {
    GList* (*listToplevels)() = nullptr;
    void (*listFree)(GList*) = nullptr;
    unsigned long (*dialogType)() = nullptr;
    int (*instanceIsA)(void*, unsigned long) = nullptr;
    int (*visible)(void*) = nullptr;
    void (*response)(void*, int) = nullptr;
    void* (*ref)(void*) = nullptr;
    void (*unref)(void*) = nullptr;

    Gtk()
    {
        listToplevels = reinterpret_cast<decltype(listToplevels)>(dlsym(RTLD_DEFAULT, "gtk_window_list_toplevels"));
        listFree = reinterpret_cast<decltype(listFree)>(dlsym(RTLD_DEFAULT, "g_list_free"));
        dialogType = reinterpret_cast<decltype(dialogType)>(dlsym(RTLD_DEFAULT, "gtk_dialog_get_type"));
        instanceIsA = reinterpret_cast<decltype(instanceIsA)>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
        visible = reinterpret_cast<decltype(visible)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
        response = reinterpret_cast<decltype(response)>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
        ref = reinterpret_cast<decltype(ref)>(dlsym(RTLD_DEFAULT, "g_object_ref"));
        unref = reinterpret_cast<decltype(unref)>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    }
    bool usable() const
    {
        return listToplevels && listFree && dialogType && instanceIsA && visible && response && ref && unref;
    }
};

const Gtk& gtk()
{
    static const Gtk calls;
    return calls;
}

// GTK's dialogs on screen, each held by a reference of its own: ending one
// may destroy it, or others, while the rest are still to be ended.
std::vector<void*> shownGtkDialogs()
{
    std::vector<void*> found;
    const Gtk& g = gtk();
    if (!g.usable())
        return found;
    GList* windows = g.listToplevels();
    const unsigned long dialog = g.dialogType();
    for (GList* w = windows; w; w = w->next)
        if (w->data && g.instanceIsA(w->data, dialog) && g.visible(w->data))
            found.push_back(g.ref(w->data));
    g.listFree(windows);
    return found;
}

}  // namespace

void qvxBeginEnding()
{
    g_ending = true;
}

bool qvxProgramIsEnding()
{
    return g_ending;
}

void qvxForgetEnding()
{
    g_ending = false;
}

void qvxEndDialogs()
{
    if (!wxIsMainThread())
        return;
    qvxBeginEnding();
    qvxEndMessageBoxes();
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }
    // wx's own message dialogs and the file choosers run GTK's loop, which
    // only their response ends.
    constexpr int GTK_RESPONSE_DELETE_EVENT = -4;   // as the window's close box
    for (void* dialog : shownGtkDialogs()) {
        gtk().response(dialog, GTK_RESPONSE_DELETE_EVENT);
        gtk().unref(dialog);
    }
}

bool qvxDialogOpen()
{
    if (!wxIsMainThread())
        return false;
    if (qvxMessageBoxesShowing() > 0)
        return true;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal())
            return true;
    }
    const std::vector<void*> shown = shownGtkDialogs();
    for (void* dialog : shown)
        gtk().unref(dialog);
    return !shown.empty();
}
