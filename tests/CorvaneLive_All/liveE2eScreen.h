// What the end-to-end test reads off the X server: top-level windows by
// title (from Xlib, as a window manager would) and the colours of a screen
// rectangle in a root screenshot that `xwd` wrote.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace liveE2e {

struct ScreenWindow {
    unsigned long id = 0;
    std::string title;
    int x = 0, y = 0;            // on the root window
    int width = 0, height = 0;
    bool viewable = false;
};

// A window may go away while the test reads or asks it (the program makes
// and destroys its dialogs meanwhile): that window is then merely not found,
// where Xlib's own handler would end the whole test process.
class IgnoredXErrors {
public:
    explicit IgnoredXErrors(Display* display) : m_display(display), m_previous(XSetErrorHandler(ignore)) {}
    ~IgnoredXErrors()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    IgnoredXErrors(const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

private:
    static int ignore(Display*, XErrorEvent*) { return 0; }
    Display* m_display;
    XErrorHandler m_previous;
};

// The title as a window manager shows it: _NET_WM_NAME, else WM_NAME.
inline std::string windowTitle(Display* display, Window window)
{
    std::string title;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

inline void collectWindows(Display* display, Window window, std::vector<ScreenWindow>& found)
{
    const std::string title = windowTitle(display, window);
    if (!title.empty()) {
        ScreenWindow w;
        w.id = window;
        w.title = title;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes)) {
            w.width = attributes.width;
            w.height = attributes.height;
            w.viewable = attributes.map_state == IsViewable;
            Window child;
            XTranslateCoordinates(display, window, attributes.root, 0, 0, &w.x, &w.y, &child);
        }
        found.push_back(w);
    }
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned int k = 0; k < count; ++k)
            collectWindows(display, children[k], found);
        if (children)
            XFree(children);
    }
}

// Every window with a title on the display of DISPLAY; empty without one.
inline std::vector<ScreenWindow> titledWindows()
{
    std::vector<ScreenWindow> found;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return found;
    {
        IgnoredXErrors ignored(display);
        collectWindows(display, DefaultRootWindow(display), found);
    }
    XCloseDisplay(display);
    return found;
}

// Asks the window to close as its close box does (the window manager's
// WM_DELETE_WINDOW message); false without a display.
inline bool closeAsByCloseBox(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    bool sent = false;
    {
        IgnoredXErrors ignored(display);
        sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    }
    XCloseDisplay(display);
    return sent;
}

// The distinct colours in a rectangle of an XWD file of a TrueColor screen
// (the layout xwd writes: a big-endian header, the window name, the colour
// map, then the rows); nullopt when the file is not one we can read. The
// pixel size is the recorded bits per pixel, not the row length: on a
// depth-24 Xvfb screen xwd writes 3-byte pixels in rows padded well past
// three bytes a pixel.
inline std::optional<size_t> xwdColoursIn(const std::string& bytes, int x, int y, int width, int height)
{
    const auto word = [&bytes](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    if (bytes.size() < 100 || word(4) != 7)   // file version 7
        return std::nullopt;
    const uint32_t headerSize = word(0), format = word(8), imageWidth = word(16), imageHeight = word(20);
    const uint32_t byteOrder = word(28), bitsPerPixel = word(44), bytesPerLine = word(48), colours = word(76);
    const uint32_t mask = word(60) | word(64) | word(68);
    const uint32_t pixelBytes = bitsPerPixel / 8;
    const uint64_t imageAt = uint64_t(headerSize) + uint64_t(colours) * 12;
    if (format != 2 || (pixelBytes != 3 && pixelBytes != 4) || uint64_t(bytesPerLine) < uint64_t(imageWidth) * pixelBytes ||
        imageAt + uint64_t(bytesPerLine) * imageHeight > bytes.size())
        return std::nullopt;
    std::set<uint32_t> seen;
    for (int row = std::max(0, y); row < std::min<int>(y + height, int(imageHeight)); ++row)
        for (int column = std::max(0, x); column < std::min<int>(x + width, int(imageWidth)); ++column) {
            const size_t at = size_t(imageAt + uint64_t(row) * bytesPerLine + uint64_t(column) * pixelBytes);
            uint32_t pixel = 0;
            for (uint32_t k = 0; k < pixelBytes; ++k) {
                const uint32_t byte = uint8_t(bytes[at + k]);
                pixel |= byteOrder == 0 ? byte << (8 * k) : byte << (8 * (pixelBytes - 1 - k));   // 0: LSBFirst
            }
            seen.insert(pixel & mask);
        }
    return seen.size();
}

}  // namespace liveE2e
