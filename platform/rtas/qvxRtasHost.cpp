#include "platform/rtas/qvxRtasHost.h"

#include <X11/Xlib.h>

namespace {

qvxRtasHostHooks g_hooks{nullptr, nullptr, nullptr};   // set by the entry, on the host's main thread

// A window that is gone raises an X error; the default handler would end
// the process.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

void qvxRtasSetHostHooks(const qvxRtasHostHooks* host)
{
    g_hooks = host ? *host : qvxRtasHostHooks{nullptr, nullptr, nullptr};
}

qvxNativeWindow qvxRtasHostPortToWindow(GrafPtr port)
{
    return g_hooks.portToWindow ? g_hooks.portToWindow(g_hooks.user, port) : 0;
}

uint32_t qvxRtasHostTickCount() { return g_hooks.tickCount ? g_hooks.tickCount(g_hooks.user) : 0; }

bool qvxRtasClientRect(qvxNativeWindow window, Rect* client)
{
    if (!window || !client)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    XWindowAttributes a{};
    const bool found = XGetWindowAttributes(display, Window(window), &a) != 0;
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    if (!found)
        return false;
    client->top = 0;
    client->left = 0;
    client->bottom = int16_t(a.height > 32767 ? 32767 : a.height);
    client->right = int16_t(a.width > 32767 ? 32767 : a.width);
    return true;
}
