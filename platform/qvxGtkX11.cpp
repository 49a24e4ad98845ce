/*
 * Calls GDK, GTK, GLib and GObject functions without linking to them. Each Function object finds
 * its address on first use in a library the process has already loaded, and the qvxGtkX11
 * functions wrap these objects. When a library or symbol is absent, a wrapper does nothing or
 * returns null, 0 or false.
 */
#include "platform/qvxGtkX11.h"

#include <atomic>
#include <dlfcn.h>

namespace {

constexpr const char* GDK = "libgdk-3.so.0";
constexpr const char* GTK = "libgtk-3.so.0";
constexpr const char* GLIB = "libglib-2.0.so.0";
constexpr const char* GOBJECT = "libgobject-2.0.so.0";

// A function of a library already in the process, found at its first use
// after the library came; null while the library is absent.
template <typename F>
class Function {
public:
    // Being constexpr, it lets the globals below be initialised before any dynamic initialisation
    // runs.
    constexpr Function(const char* library, const char* name) : m_library(library), m_name(name) {}
    F get()
    {
        // Pairs with the release store below. Two threads may both do the first look-up, but they
        // store the same address.
        void* f = m_address.load(std::memory_order_acquire);
        if (!f) {
            // RTLD_NOLOAD only finds a library that is already loaded. When it is absent nothing
            // is stored, so a later call tries again.
            void* handle = dlopen(m_library, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
            if (!handle)
                return nullptr;
            f = dlsym(handle, m_name);
            // The process keeps the library (it was there before, and GTK
            // and GLib are never unloaded): the function stays.
            dlclose(handle);
            m_address.store(f, std::memory_order_release);
        }
        return reinterpret_cast<F>(f);
    }

private:
    const char* m_library;
    const char* m_name;
    std::atomic<void*> m_address{nullptr};
};

Function<void (*)(const char*)> setAllowedBackends(GDK, "gdk_set_allowed_backends");
Function<void* (*)()> displayGetDefault(GDK, "gdk_display_get_default");
Function<unsigned long (*)()> x11DisplayType(GDK, "gdk_x11_display_get_type");
Function<int (*)(void*, unsigned long)> instanceIsA(GOBJECT, "g_type_check_instance_is_a");
Function<Display* (*)(void*)> x11GetXDisplay(GDK, "gdk_x11_display_get_xdisplay");
Function<void (*)(void*)> trapPush(GDK, "gdk_x11_display_error_trap_push");
Function<int (*)(void*)> trapPop(GDK, "gdk_x11_display_error_trap_pop");
Function<void* (*)(void*)> widgetGetWindow(GTK, "gtk_widget_get_window");
Function<void* (*)(void*)> windowGetScreen(GDK, "gdk_window_get_screen");
Function<void* (*)(void*)> screenRootWindow(GDK, "gdk_screen_get_root_window");
Function<void (*)(void*, void*, int, int)> windowReparent(GDK, "gdk_window_reparent");
Function<void (*)(void*)> displaySyncFn(GDK, "gdk_display_sync");
Function<int (*)()> gMainDepth(GLIB, "g_main_depth");
Function<int (*)(void*, int)> contextIteration(GLIB, "g_main_context_iteration");

}  // namespace

namespace qvxGtkX11 {

void allowX11Only()
{
    // GDK heeds this only if it comes before the display is opened.
    if (auto f = setAllowedBackends.get())
        f("x11");
}

void* defaultDisplay()
{
    auto get = displayGetDefault.get();
    auto type = x11DisplayType.get();
    auto isA = instanceIsA.get();
    void* display = get ? get() : nullptr;
    // The default display may belong to another backend, such as Wayland, and the gdk_x11 calls
    // must not be given one of those. The type check lets only an X11 display through.
    if (!display || !type || !isA || !isA(display, type()))
        return nullptr;
    return display;
}

Display* xDisplay(void* gdkDisplay)
{
    auto f = x11GetXDisplay.get();
    return f && gdkDisplay ? f(gdkDisplay) : nullptr;
}

void errorTrapPush(void* gdkDisplay)
{
    if (auto f = trapPush.get(); f && gdkDisplay)
        f(gdkDisplay);
}

int errorTrapPop(void* gdkDisplay)
{
    auto f = trapPop.get();
    // The result is the X error code caught since the matching push. 0 means no error, and is also
    // the answer when there was nothing to call.
    return f && gdkDisplay ? f(gdkDisplay) : 0;
}

void* widgetWindow(void* gtkWidget)
{
    auto f = widgetGetWindow.get();
    return f && gtkWidget ? f(gtkWidget) : nullptr;
}

void reparentToRoot(void* gdkWindow)
{
    auto screen = windowGetScreen.get();
    auto root = screenRootWindow.get();
    auto reparent = windowReparent.get();
    if (!gdkWindow || !screen || !root || !reparent)
        return;
    // The root comes from the window's own screen, and the window lands at its top left corner, 0,
    // 0.
    if (void* r = root(screen(gdkWindow)))
        reparent(gdkWindow, r, 0, 0);
}

void displaySync(void* gdkDisplay)
{
    if (auto f = displaySyncFn.get(); f && gdkDisplay)
        f(gdkDisplay);
}

int mainDepth()
{
    auto f = gMainDepth.get();
    // GLib counts nested dispatches: 0 means that no main loop callback is running on this thread.
    return f ? f() : 0;
}

bool iterateDefaultContext()
{
    auto f = contextIteration.get();
    // Null names the default context and 0 forbids blocking. True means something was dispatched,
    // so a caller can repeat the call until it returns false.
    return f && f(nullptr, 0) != 0;
}

}  // namespace qvxGtkX11
