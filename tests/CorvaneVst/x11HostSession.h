// A small VST 2 host on plain Xlib: it loads a plug-in library, makes one
// effect, gives the editor a window of its own (filled with one colour) and
// runs its events in one of two ways: calling effEditIdle as most hosts do,
// or running the default GLib context as a GLib host does, never calling it.
// The x11host program and the editor benchmark run it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/qvxGtkX11.h"
#include "platform/vst2/qvxVst2Loader.h"
#include "platform/vst2/qvxVstPrivateChannel.h"

namespace x11host {

enum class Loop { Idle, GLib };

inline intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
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
    default:
        return 0;
    }
}

// RGB rows of a screen rectangle.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    bool operator==(const Image& o) const { return width == o.width && height == o.height && rgb == o.rgb; }
    const uint8_t* at(int x, int y) const { return &rgb[size_t(3 * (y * width + x))]; }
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

    // Loads the library and makes and starts one effect; error() when not.
    explicit Session(const std::string& plugin, Loop loop) : m_loop(loop)
    {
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
    void sendOffset(int x, int y) const
    {
        dispatch(effVendorSpecific, QVX_VST_PRIVATE_CODE, QVX_VST_PRIVATE_GUI_OFFSET_X, nullptr, float(x));
        dispatch(effVendorSpecific, QVX_VST_PRIVATE_CODE, QVX_VST_PRIVATE_GUI_OFFSET_Y, nullptr, float(y));
    }

    // The host's window at (x, y) on the root, filled with rgb, mapped.
    bool makeWindow(int x, int y, int width, int height, unsigned long rgb)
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
        attributes.override_redirect = True;   // placed where asked, with or without a window manager
        m_window = XCreateWindow(m_display, RootWindow(m_display, screen), x, y, unsigned(width), unsigned(height),
                                 0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect,
                                 &attributes);
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
        return m_window != 0;
    }
    Window window() const { return m_window; }
    Display* display() const { return m_display; }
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
            }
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
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), m_x + x, m_y + y, unsigned(w),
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

    // The window's children on the server.
    int children() const
    {
        Window root = 0, parent = 0, *list = nullptr;
        unsigned n = 0;
        if (!XQueryTree(m_display, m_window, &root, &parent, &list, &n))
            return -1;
        if (list)
            XFree(list);
        return int(n);
    }

private:
    Loop m_loop;
    qvxVst2Loader m_loader;
    AEffect* m_effect = nullptr;
    std::string m_error;
    Display* m_display = nullptr;
    Window m_window = 0;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

}  // namespace x11host
