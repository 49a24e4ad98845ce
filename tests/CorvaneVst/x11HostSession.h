// A small VST 2 host on plain Xlib: it loads a plug-in library, makes one
// effect, gives the editor a window of its own (filled with one colour) and
// runs its events in one of two ways: calling effEditIdle as most hosts do,
// or running the default GLib context as a GLib host does, never calling it.
// What the effect tells its host it takes as a small host does: automation
// and edits are told as notes, a new editor size resizes the window, and a
// display update reads the program again. One session at a time in a
// process. The x11host program and the editor benchmark run it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

#include "platform/qvxGtkX11.h"
#include "platform/vst2/qvxVst2Loader.h"
#include "platform/vst2/qvxVstPrivateChannel.h"
#include "tests/CorvaneVst/pngFile.h"

namespace x11host {

enum class Loop { Idle, GLib };

// RGB rows of a screen rectangle.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    bool operator==(const Image& o) const { return width == o.width && height == o.height && rgb == o.rgb; }
    const uint8_t* at(int x, int y) const { return &rgb[size_t(3 * (y * width + x))]; }
    // PNG when the name ends in ".png", else binary PPM.
    bool write(const std::string& path) const
    {
        const bool png = path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".png") == 0;
        return png ? writePng(path, width, height, rgb) : writePpm(path);
    }
    bool writePpm(const std::string& path) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        std::fprintf(f, "P6\n%d %d\n255\n", width, height);
        const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
        return std::fclose(f) == 0 && ok;
    }
};

inline unsigned channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1ul))
        ++shift;
    return unsigned(((pixel & mask) >> shift) * 255ul / (mask >> shift));
}

class Session {
public:
    using Clock = std::chrono::steady_clock;

    // What the host hears, one line each (see hostCallback); told from the
    // thread the effect calls on.
    using Tell = std::function<void(const std::string&)>;

    // Loads the library and makes and starts one effect; error() when not.
    explicit Session(const std::string& plugin, Loop loop, Tell tell = Tell()) : m_loop(loop), m_tell(std::move(tell))
    {
        current() = this;
        if (!m_loader.open(plugin)) {
            m_error = "load: " + m_loader.error();
            return;
        }
        m_effect = m_loader.createEffect(&hostCallback);
        if (!m_effect) {
            m_error = "no effect: " + m_loader.error();
            return;
        }
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch(effSetBlockSize, 0, 256);
        dispatch(effMainsChanged, 0, 1);
    }
    ~Session()
    {
        if (m_effect) {
            dispatch(effEditClose);
            pumpFor(50);
            dispatch(effClose);
        }
        if (m_display) {
            if (m_window)
                XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
        current() = nullptr;
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& error() const { return m_error; }
    AEffect* effect() const { return m_effect; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const
    {
        return qvxVst2Dispatch(m_effect, opcode, index, value, ptr, opt);
    }
    bool hasEditor() const { return m_effect && (m_effect->flags & effFlagsHasEditor); }
    // The editor's rectangle; all 0 when it answers none.
    ERect rect() const
    {
        ERect* r = nullptr;
        dispatch(effEditGetRect, 0, 0, &r);
        return r ? *r : ERect{0, 0, 0, 0};
    }
    // As the RTAS shell does: the editor's place in the host's window.
    void sendOffset(int x, int y)
    {
        m_offsetX = x;
        m_offsetY = y;
        dispatch(effVendorSpecific, QVX_VST_PRIVATE_CODE, QVX_VST_PRIVATE_GUI_OFFSET_X, nullptr, float(x));
        dispatch(effVendorSpecific, QVX_VST_PRIVATE_CODE, QVX_VST_PRIVATE_GUI_OFFSET_Y, nullptr, float(y));
    }

    // The host's window at (x, y) on the root, filled with rgb, mapped.
    // Unmanaged it is placed where asked and has no frame; managed, the
    // window manager frames it with the title and its close box asks the
    // host to close (closeAsked()).
    bool makeWindow(int x, int y, int width, int height, unsigned long rgb, bool managed = false,
                    const std::string& title = "x11host")
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return false;
        m_x = x;
        m_y = y;
        m_width = width;
        m_height = height;
        const int screen = DefaultScreen(m_display);
        XColor colour{};
        colour.red = uint16_t(((rgb >> 16) & 0xff) * 257);
        colour.green = uint16_t(((rgb >> 8) & 0xff) * 257);
        colour.blue = uint16_t((rgb & 0xff) * 257);
        XAllocColor(m_display, DefaultColormap(m_display, screen), &colour);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = colour.pixel;
        attributes.override_redirect = managed ? False : True;
        attributes.event_mask = StructureNotifyMask;
        m_window = XCreateWindow(m_display, RootWindow(m_display, screen), x, y, unsigned(width), unsigned(height),
                                 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
        if (managed) {
            XStoreName(m_display, m_window, title.c_str());
            m_deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
            XSetWMProtocols(m_display, m_window, &m_deleteWindow, 1);
            fixSize(width, height);
        }
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
        return m_window != 0;
    }
    Window window() const { return m_window; }
    Display* display() const { return m_display; }
    // The window manager asked to close the window, or it was destroyed.
    bool closeAsked() const { return m_closeAsked; }
    void destroyWindow()
    {
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
        m_window = 0;
    }

    intptr_t openEditor() { return dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(m_window))); }
    void closeEditor() { dispatch(effEditClose); }

    // One round of the host's loop.
    void pumpOnce()
    {
        if (m_display)
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == ClientMessage && m_deleteWindow && event.xclient.window == m_window &&
                    Atom(event.xclient.data.l[0]) == m_deleteWindow)
                    m_closeAsked = true;
                if (event.type == DestroyNotify && event.xdestroywindow.window == m_window && m_window) {
                    m_closeAsked = true;
                    m_window = 0;
                }
            }
        takeRequests();
        if (m_loop == Loop::Idle) {
            dispatch(effEditIdle);
        } else {
            for (int i = 0; i < 64 && qvxGtkX11::iterateDefaultContext(); ++i) {
            }
        }
    }
    void pumpFor(int milliseconds)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < end) {
            pumpOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Runs the loop until done() holds or the deadline passes.
    bool pumpUntil(const std::function<bool()>& done, int milliseconds)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            if (Clock::now() >= end)
                return false;
            pumpOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // What the screen shows in the window's rectangle (x, y, w, h inside it).
    Image grab(int x, int y, int w, int h) const
    {
        Image out;
        // Where the window is now: a window manager may have moved it.
        int atX = m_x, atY = m_y;
        Window child = 0;
        if (m_window)
            XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), 0, 0, &atX, &atY, &child);
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), atX + x, atY + y, unsigned(w),
                                  unsigned(h), AllPlanes, ZPixmap);
        if (!image)
            return out;
        out.width = w;
        out.height = h;
        out.rgb.resize(size_t(3 * w * h));
        uint8_t* p = out.rgb.data();
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const unsigned long pixel = XGetPixel(image, col, row);
                *p++ = uint8_t(channel(pixel, image->red_mask));
                *p++ = uint8_t(channel(pixel, image->green_mask));
                *p++ = uint8_t(channel(pixel, image->blue_mask));
            }
        XDestroyImage(image);
        return out;
    }
    Image grabWindow() const { return grab(0, 0, m_width, m_height); }

    // Pixels of the rectangle that differ from rgb.
    static size_t countOther(const Image& image, unsigned long rgb)
    {
        size_t n = 0;
        for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
            n += image.rgb[i] != ((rgb >> 16) & 0xff) || image.rgb[i + 1] != ((rgb >> 8) & 0xff) ||
                 image.rgb[i + 2] != (rgb & 0xff);
        return n;
    }
    // Waits until the rectangle shows something other than the host's fill
    // over most of it and then holds still for a while; the time from call
    // to the first such picture in milliseconds, -1 when it never came.
    double waitPainted(int x, int y, int w, int h, unsigned long fill, int deadline = 30000)
    {
        const auto start = Clock::now();
        double firstPaint = -1;
        Image last;
        int still = 0;
        const bool ok = pumpUntil(
            [&] {
                Image now = grab(x, y, w, h);
                if (countOther(now, fill) < size_t(w) * size_t(h) * 9 / 10) {
                    still = 0;
                    return false;
                }
                if (firstPaint < 0)
                    firstPaint = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                still = now == last ? still + 1 : 0;
                last = std::move(now);
                return still >= 10;
            },
            deadline);
        return ok ? firstPaint : -1;
    }

    // The window's children on the server; -1 when the window is gone.
    int children() const
    {
        Window root = 0, parent = 0, *list = nullptr;
        unsigned n = 0;
        if (!m_window || !XQueryTree(m_display, m_window, &root, &parent, &list, &n))
            return -1;
        if (list)
            XFree(list);
        return int(n);
    }

    // The host's answers and what it does on the effect's notes.
    static intptr_t hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
    {
        Session* s = current();
        switch (opcode) {
        case audioMasterVersion:
            return kVstVersion;
        case audioMasterGetSampleRate:
            return 48000;
        case audioMasterGetVendorString:
            if (ptr)
                std::strcpy(static_cast<char*>(ptr), "Corvane test host");
            return 1;
        case audioMasterGetProductString:
            if (ptr)
                std::strcpy(static_cast<char*>(ptr), "x11host");
            return 1;
        case audioMasterGetVendorVersion:
            return 1;
        case audioMasterCanDo:
            return ptr && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0;
        case audioMasterAutomate:
            if (s) {
                char text[64];
                std::snprintf(text, sizeof text, "automate %d %.6g", index, double(opt));
                s->tell(text);
            }
            return 0;
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
            if (s)
                s->tell((opcode == audioMasterBeginEdit ? "begin-edit " : "end-edit ") + std::to_string(index));
            return 1;
        case audioMasterIOChanged:
            // Read again when the loop next runs, off the effect's call.
            if (s)
                s->m_ioChanged.store(true);
            return 1;
        case audioMasterUpdateDisplay:
            if (s)
                s->m_displayUpdate.store(true);
            return 1;
        case audioMasterSizeWindow:
            if (!s || index <= 0 || value <= 0 || value > 0x7fff || index > 0x7fff)
                return 0;
            s->m_askedSize.store(uint32_t(index) << 16 | uint32_t(value));
            return 1;
        default:
            return 0;
        }
    }

private:
    static Session*& current()
    {
        static Session* session = nullptr;
        return session;
    }
    void tell(const std::string& line) const
    {
        if (m_tell)
            m_tell(line);
    }
    // Min and max sizes alike: the editor's size is the effect's to choose.
    void fixSize(int width, int height)
    {
        XSizeHints* hints = XAllocSizeHints();
        if (!hints)
            return;
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(m_display, m_window, hints);
        XFree(hints);
    }
    // Notes the effect left for the host's own thread.
    void takeRequests()
    {
        if (m_ioChanged.exchange(false))
            tell("io-changed latency " + std::to_string(m_effect ? m_effect->initialDelay : 0));
        if (m_displayUpdate.exchange(false) && m_effect) {
            // Room past the interface's 24 bytes, as careful hosts give.
            char name[256] = {};
            dispatch(effGetProgramName, 0, 0, name);
            name[sizeof name - 1] = '\0';
            tell("update-display " + std::to_string(dispatch(effGetProgram)) + " " + name);
        }
        if (const uint32_t size = m_askedSize.exchange(0)) {
            const int width = int(size >> 16), height = int(size & 0xffff);
            tell("size-window " + std::to_string(width) + " " + std::to_string(height));
            if (m_display && m_window) {
                m_width = width + m_offsetX;
                m_height = height + m_offsetY;
                if (m_deleteWindow)
                    fixSize(m_width, m_height);
                XResizeWindow(m_display, m_window, unsigned(m_width), unsigned(m_height));
                XFlush(m_display);
            }
        }
    }

    Loop m_loop;
    Tell m_tell;
    std::atomic<bool> m_ioChanged{false};
    std::atomic<bool> m_displayUpdate{false};
    std::atomic<uint32_t> m_askedSize{0};   // width << 16 | height; 0 for none
    int m_offsetX = 0, m_offsetY = 0;
    Atom m_deleteWindow = 0;                // set for a managed window
    bool m_closeAsked = false;
    qvxVst2Loader m_loader;
    AEffect* m_effect = nullptr;
    std::string m_error;
    Display* m_display = nullptr;
    Window m_window = 0;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

}  // namespace x11host
