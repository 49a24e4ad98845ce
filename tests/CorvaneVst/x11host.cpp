// x11host: a VST 2 host on plain Xlib, for the editor's tests and for a
// person who wants to see the plug-in's editor without a music host. Its
// usage text (USAGE below, and -h) says what each option does.
//
// Prints what it saw, one "key value" line each: flags, editor, rect, xid
// (the host's window), open, paint (ms), shot, children, window (1 while
// the host's window exists), done; and, as they come, what the effect told
// its host (automate, begin-edit, end-edit, update-display, size-window,
// io-changed). --gtk2 loads a library into the global scope first (as a
// GTK 2 host has GTK 2 there). --destroy-first destroys the host's window
// while the editor is open, runs the loop and only then closes the editor;
// --open-twice opens the editor again without closing it (again, twice:
// the window's children then); --close-under-dialog clicks the rack at
// (X, Y), and once the dialog that opens is up a GLib timer of the host
// closes the editor from inside the dialog's loop (GLib loop implied);
// then the editor opens again (closed, dialogs, reopen, repaint, opened).
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <thread>

#include "tests/CorvaneVst/x11HostSession.h"

namespace {

struct Options {
    std::string plugin;
    std::string gtk2;
    std::string shot;
    x11host::Loop loop = x11host::Loop::Idle;
    int offsetX = 0, offsetY = 0;
    int atX = 20, atY = 20;
    unsigned long fill = 0xff00ff;
    int cycles = 0;
    bool destroyFirst = false;
    bool openTwice = false;
    bool keepOpen = false;
    int clickX = -1, clickY = -1;   // --close-under-dialog: where the button is
};

// Top-level windows the server shows: the baseline, and more while a dialog is up.
int viewableTopLevels(Display* display)
{
    Window root = 0, parent = 0, *list = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &list, &n))
        return -1;
    int viewable = 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, list[i], &a) && a.map_state == IsViewable)
            ++viewable;
    }
    if (list)
        XFree(list);
    return viewable;
}

// A click through the server's XTEST extension (libXtst, reached at run time).
bool click(Display* display, int x, int y)
{
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xtst)
        return false;
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, int, unsigned long);
    auto motion = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
    auto button = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
    if (!motion || !button)
        return false;
    motion(display, DefaultScreen(display), x, y, 0);
    button(display, 1, True, 0);
    button(display, 1, False, 20);
    XFlush(display);
    return true;
}

// What the host's GLib timer sees and does: once a dialog is up, the host
// closes the editor (from inside the dialog's loop, which dispatches the
// host's sources too).
struct UnderDialog {
    x11host::Session* session = nullptr;
    int baseline = 0;
    bool closed = false;
    int ticks = 0;
};

int closeWhenDialogShows(void* data)
{
    auto* u = static_cast<UnderDialog*>(data);
    if (++u->ticks > 300)
        return 0;   // 30 s: given up
    if (viewableTopLevels(u->session->display()) <= u->baseline)
        return 1;
    u->session->closeEditor();
    u->closed = true;
    return 0;
}

// The whole text must be read: "3,4x" is no pair.
bool pair(const char* text, int& a, int& b)
{
    int used = 0;
    return std::sscanf(text, "%d,%d%n", &a, &b, &used) == 2 && text[used] == '\0';
}

template <typename Number>
bool wholeNumber(const char* text, int base, Number& value)
{
    char* end = nullptr;
    const unsigned long long read = std::strtoull(text, &end, base);
    if (end == text || *end != '\0' || text[0] == '-')
        return false;
    value = static_cast<Number>(read);
    return true;
}

int windowExists(Display* display, Window window)
{
    XWindowAttributes attributes;
    auto old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int ok = window && XGetWindowAttributes(display, window, &attributes) != 0;
    XSync(display, False);
    XSetErrorHandler(old);
    return ok;
}

// A person's Ctrl-C (or a kill) closes the editor as the close box does.
volatile std::sig_atomic_t g_stopAsked = 0;

const char* const USAGE =
    "usage: vst_x11host --plugin P [--keep-open] [--loop idle|glib] [--gtk2 STUB]\n"
    "                   [--offset X,Y] [--at X,Y] [--fill RRGGBB] [--shot FILE]\n"
    "                   [--cycles N] [--destroy-first] [--open-twice]\n"
    "                   [--close-under-dialog X,Y]\n"
    "Loads the VST 2 plug-in library P, makes one effect and opens its editor in\n"
    "a window of its own on the X display; prints what it saw, one \"key value\"\n"
    "line each, and what the effect told it (automate, begin-edit, end-edit,\n"
    "update-display, size-window, io-changed).\n"
    "  --keep-open      a window the window manager frames: the editor stays\n"
    "                   open until the window is closed (or Ctrl-C); without it\n"
    "                   the editor closes once its picture has held still\n"
    "  --loop idle|glib run the editor's events by effEditIdle (the default) or\n"
    "                   by a GLib loop that never calls it\n"
    "  --shot FILE      the editor's picture once painted: PNG when FILE ends in\n"
    "                   .png, else binary PPM (P6)\n"
    "  --at X,Y         the window's place (20,20); --offset X,Y the editor's\n"
    "                   place in it, as the RTAS shell sends it\n"
    "  --fill RRGGBB    the window's own colour (ff00ff)\n"
    "  --gtk2 STUB      load STUB globally first, as a host linking GTK 2\n"
    "  --cycles N       close and open the editor N more times\n"
    "  --destroy-first, --open-twice, --close-under-dialog X,Y: hosts that\n"
    "                   destroy their window first, open twice, or close the\n"
    "                   editor while its dialog at X,Y is up\n";

// Bad use: what was wrong, then the usage, and exit status 2.
int badUse(const std::string& what)
{
    std::fprintf(stderr, "vst_x11host: %s\n%s", what.c_str(), USAGE);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return badUse("no plug-in given");
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "-h" || a == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (a == "--close-under-dialog") {
            if (!next || !pair(next, o.clickX, o.clickY))
                return badUse(a + " needs X,Y");
            ++i;
            o.loop = x11host::Loop::GLib;
            continue;
        }
        if (a == "--destroy-first" || a == "--open-twice" || a == "--keep-open") {
            (a == "--destroy-first" ? o.destroyFirst : a == "--open-twice" ? o.openTwice : o.keepOpen) = true;
            continue;
        }
        if (!next)
            return badUse(a + " needs a value");
        ++i;
        if (a == "--plugin")
            o.plugin = next;
        else if (a == "--gtk2")
            o.gtk2 = next;
        else if (a == "--shot")
            o.shot = next;
        else if (a == "--loop" && (std::strcmp(next, "glib") == 0 || std::strcmp(next, "idle") == 0))
            o.loop = std::strcmp(next, "glib") == 0 ? x11host::Loop::GLib : x11host::Loop::Idle;
        else if ((a == "--offset" && pair(next, o.offsetX, o.offsetY)) || (a == "--at" && pair(next, o.atX, o.atY))) {
        } else if (a == "--fill" && wholeNumber(next, 16, o.fill)) {
        } else if (a == "--cycles" && wholeNumber(next, 10, o.cycles)) {
        } else if (a == "--loop" || a == "--offset" || a == "--at" || a == "--fill" || a == "--cycles")
            return badUse("bad value for " + a + ": " + next);
        else
            return badUse("unknown " + a);
    }
    if (o.plugin.empty())
        return badUse("no plug-in given");
    if (!o.gtk2.empty() && !dlopen(o.gtk2.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
        std::fprintf(stderr, "x11host: %s\n", dlerror());
        return 2;
    }

    x11host::Session s(o.plugin, o.loop, [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    if (!s.error().empty()) {
        std::printf("error %s\n", s.error().c_str());
        return 1;
    }
    std::printf("flags %d\n", s.effect()->flags);
    std::printf("editor %d\n", s.hasEditor() ? 1 : 0);
    if (o.offsetX || o.offsetY)
        s.sendOffset(o.offsetX, o.offsetY);
    const ERect r = s.rect();
    std::printf("rect %d %d %d %d\n", r.top, r.left, r.bottom, r.right);
    const int width = r.right - r.left, height = r.bottom - r.top;

    if (!s.hasEditor() || width <= 0 || height <= 0) {
        // No editor offered: requests for one change nothing.
        int dummy = 0;
        std::printf("open %ld\n", long(s.dispatch(effEditOpen, 0, 0, &dummy)));
        s.dispatch(effEditIdle);
        s.dispatch(effEditClose);
        std::printf("done 1\n");
        return 0;
    }
    char name[256] = {};
    s.dispatch(effGetEffectName, 0, 0, name);
    name[sizeof name - 1] = '\0';
    if (!s.makeWindow(o.atX, o.atY, width + o.offsetX, height + o.offsetY, o.fill, o.keepOpen,
                      std::string("vst_x11host: ") + name)) {
        std::printf("error no display\n");
        return 1;
    }
    std::printf("xid %lu\n", s.window());
    std::printf("open %ld\n", long(s.openEditor()));
    const double paint = s.waitPainted(o.offsetX, o.offsetY, width, height, o.fill);
    std::printf("paint %.1f\n", paint);
    if (!o.shot.empty() && s.grabWindow().write(o.shot))
        std::printf("shot %s\n", o.shot.c_str());
    std::fflush(stdout);

    if (o.keepOpen) {
        std::signal(SIGINT, [](int) { g_stopAsked = 1; });
        std::signal(SIGTERM, [](int) { g_stopAsked = 1; });
        while (!s.closeAsked() && !g_stopAsked) {
            s.pumpOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::printf("window-closed %d\n", s.closeAsked() ? 1 : 0);
    }

    if (o.openTwice) {
        // A second open without a close: the window's children then.
        std::printf("again %ld\n", long(s.openEditor()));
        s.pumpFor(200);
        std::printf("twice %d\n", s.children());
    }
    if (o.clickX >= 0) {
        UnderDialog u;
        u.session = &s;
        u.baseline = viewableTopLevels(s.display());
        void* glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        using TimeoutAdd = unsigned (*)(unsigned, int (*)(void*), void*);
        auto timeoutAdd = glib ? reinterpret_cast<TimeoutAdd>(dlsym(glib, "g_timeout_add")) : nullptr;
        if (!timeoutAdd || !click(s.display(), o.atX + o.offsetX + o.clickX, o.atY + o.offsetY + o.clickY)) {
            std::printf("error no GLib or no XTEST\n");
            return 1;
        }
        timeoutAdd(100, &closeWhenDialogShows, &u);
        s.pumpUntil([&] { return u.closed || u.ticks > 300; }, 40000);
        std::printf("closed %d\n", u.closed ? 1 : 0);
        s.pumpUntil([&] { return viewableTopLevels(s.display()) <= u.baseline; }, 10000);
        s.pumpFor(300);
        std::printf("dialogs %d\n", viewableTopLevels(s.display()) - u.baseline);
        // A new rack in the window, not the old one under a dead window.
        std::printf("reopen %ld\n", long(s.openEditor()));
        std::printf("repaint %.1f\n", s.waitPainted(o.offsetX, o.offsetY, width, height, o.fill));
        std::printf("opened %d\n", s.children());
    }
    if (o.destroyFirst) {
        s.destroyWindow();
        s.pumpFor(500);
        s.closeEditor();
        s.pumpFor(200);
        std::printf("window %d\n", 0);
        std::printf("done 1\n");
        return 0;
    }
    for (int i = 0; i < o.cycles; ++i) {
        s.closeEditor();
        s.pumpFor(20);
        s.openEditor();
        s.pumpFor(20);
    }
    s.closeEditor();
    s.pumpFor(100);
    std::printf("children %d\n", s.children());
    std::printf("window %d\n", windowExists(s.display(), s.window()));
    std::printf("done 1\n");
    return 0;
}
