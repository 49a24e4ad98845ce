// x11host: a VST 2 host on plain Xlib for the editor's tests.
//
//   x11host --plugin P [--loop idle|glib] [--gtk2 STUB] [--offset X,Y]
//           [--at X,Y] [--fill RRGGBB] [--shot FILE] [--cycles N]
//           [--destroy-first] [--open-twice]
//
// Prints what it saw, one "key value" line each: flags, editor, rect,
// open, paint (ms), shot, children, window (1 while the host's window
// exists), done. --gtk2 loads a library into the global scope first (as a
// GTK 2 host has GTK 2 there). --destroy-first destroys the host's window
// while the editor is open, runs the loop and only then closes the editor;
// --open-twice opens the editor again without closing it (again, twice:
// the window's children then).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include "tests/CorvaneVst/x11host/x11HostSession.h"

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
};

bool pair(const char* text, int& a, int& b)
{
    return std::sscanf(text, "%d,%d", &a, &b) == 2;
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

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--destroy-first" || a == "--open-twice") {
            (a == "--destroy-first" ? o.destroyFirst : o.openTwice) = true;
            continue;
        }
        if (!next) {
            std::fprintf(stderr, "x11host: %s needs a value\n", a.c_str());
            return 2;
        }
        ++i;
        if (a == "--plugin")
            o.plugin = next;
        else if (a == "--gtk2")
            o.gtk2 = next;
        else if (a == "--shot")
            o.shot = next;
        else if (a == "--loop")
            o.loop = std::strcmp(next, "glib") == 0 ? x11host::Loop::GLib : x11host::Loop::Idle;
        else if (a == "--offset" && pair(next, o.offsetX, o.offsetY)) {
        } else if (a == "--at" && pair(next, o.atX, o.atY)) {
        } else if (a == "--fill")
            o.fill = std::strtoul(next, nullptr, 16);
        else if (a == "--cycles")
            o.cycles = std::atoi(next);
        else {
            std::fprintf(stderr, "x11host: unknown %s\n", a.c_str());
            return 2;
        }
    }
    if (!o.gtk2.empty() && !dlopen(o.gtk2.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
        std::fprintf(stderr, "x11host: %s\n", dlerror());
        return 2;
    }

    x11host::Session s(o.plugin, o.loop);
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
    if (!s.makeWindow(o.atX, o.atY, width + o.offsetX, height + o.offsetY, o.fill)) {
        std::printf("error no display\n");
        return 1;
    }
    std::printf("open %ld\n", long(s.openEditor()));
    const double paint = s.waitPainted(o.offsetX, o.offsetY, width, height, o.fill);
    std::printf("paint %.1f\n", paint);
    if (!o.shot.empty() && s.grabWindow().writePpm(o.shot))
        std::printf("shot %s\n", o.shot.c_str());
    std::fflush(stdout);

    if (o.openTwice) {
        // A second open without a close: the window's children then.
        std::printf("again %ld\n", long(s.openEditor()));
        s.pumpFor(200);
        std::printf("twice %d\n", s.children());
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
