// Our plug-in's editor in a host's X11 window, its rack holding a Plug-in
// host: PLUG-INS clicked there opens the plug-in manager, which scans its
// folder while the host's audio thread goes on playing through the rack; a
// click on its disabled row puts the question in a box, once, which closes
// as No with the manager still open; the manager closes when the window
// manager asks it to, handing the host's thread back. The pointer is the X
// server's (XTest, found in the process at run time, as the build has no
// XTest headers); the places clicked are those of the skin's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/CorvaneVst/engineStore.h"
#include "tests/CorvaneVst/x11HostSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace vstTest;

constexpr unsigned long FILL = 0x203040;

// The pointer moved and clicked at a point of the screen, through XTest.
bool clickAt(int x, int y)
{
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned int, Bool, unsigned long);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    auto motion = xtst ? reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent")) : nullptr;
    auto button = xtst ? reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!motion || !button || !display)
        return false;
    motion(display, -1, x, y, 0);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    button(display, 1, True, 0);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    button(display, 1, False, 0);
    XFlush(display);
    XCloseDisplay(display);
    return true;
}

// The top-level window whose title is the given one, or 0.
Window windowTitled(Display* display, const char* title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int k = 0; k < count && !found; ++k) {
        char* name = nullptr;
        if (XFetchName(display, children[k], &name) && name) {
            if (std::string(name) == title)
                found = children[k];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// A shown top-level window with a title other than those given, or 0.
Window otherTitled(Display* display, const std::vector<std::string>& known)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int k = 0; k < count && !found; ++k) {
        XWindowAttributes a{};
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[k], &a) && a.map_state == IsViewable &&
            XFetchName(display, children[k], &name) && name) {
            if (std::find(known.begin(), known.end(), std::string(name)) == known.end())
                found = children[k];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// What a window manager sends when the player closes a window.
void askToClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Where a window's top left corner is on the screen.
void originOf(Display* display, Window window, int* x, int* y)
{
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
}

// The screen's picture, for a look by hand.
void screenshot(Display* display, const std::string& path)
{
    XWindowAttributes root{};
    XGetWindowAttributes(display, DefaultRootWindow(display), &root);
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(root.width),
                              unsigned(root.height), AllPlanes, ZPixmap);
    if (!image)
        return;
    x11host::Image out;
    out.width = root.width;
    out.height = root.height;
    out.rgb.resize(size_t(3 * root.width * root.height));
    uint8_t* p = out.rgb.data();
    for (int row = 0; row < root.height; ++row)
        for (int col = 0; col < root.width; ++col) {
            const unsigned long pixel = XGetPixel(image, col, row);
            *p++ = uint8_t(x11host::channel(pixel, image->red_mask));
            *p++ = uint8_t(x11host::channel(pixel, image->green_mask));
            *p++ = uint8_t(x11host::channel(pixel, image->blue_mask));
        }
    XDestroyImage(image);
    out.write(path);
}

// The host's audio thread: a sine through the effect in blocks paced as a
// sound card asks for them, each block's output peak kept.
class Playing {
public:
    explicit Playing(AEffect* effect) : m_thread([this, effect] { run(effect); }) {}
    ~Playing()
    {
        m_stop = true;
        m_thread.join();
    }
    size_t blocks()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_peaks.size();
    }
    std::vector<float> peaksSince(size_t from)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return std::vector<float>(m_peaks.begin() + long(std::min(from, m_peaks.size())), m_peaks.end());
    }

private:
    void run(AEffect* effect)
    {
        constexpr int32_t frames = 256;
        std::vector<float> left(frames), right(frames), outLeft(frames), outRight(frames);
        float* ins[2] = {left.data(), right.data()};
        float* outs[2] = {outLeft.data(), outRight.data()};
        auto next = std::chrono::steady_clock::now();
        for (int64_t at = 0; !m_stop; at += frames) {
            for (int32_t i = 0; i < frames; ++i)
                left[size_t(i)] = right[size_t(i)] = 0.25f * float(std::sin(6.283185307 * 375.0 * double(at + i) / 48000.0));
            effect->processReplacing(effect, ins, outs, frames);
            float peak = 0.0f;
            for (float v : outLeft)
                peak = std::max(peak, std::fabs(v));
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_peaks.push_back(peak);
            }
            next += std::chrono::microseconds(5333);
            std::this_thread::sleep_until(next);
        }
    }
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<float> m_peaks;
    std::thread m_thread;
};

}  // namespace

TEST(VstHostManagerInOurEditor, TheRackPlaysWhileTheManagerAsksAndItClosesOnRequest)
{
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "the editor needs an X display (the test runs under Xvfb)";
    const std::string shown = display;
    PluginCopy copy(Registry::Beside, "unit_height = 4");
    for (const char* folder : {"skins", "impulses", "reverbs", "speakers"})
        std::filesystem::create_directory_symlink(std::string(QVX_TEST_INSTALL_DIR) + "/" + folder,
                                                  copy.data() + "/" + folder);
    // The scan's helper beside the plug-in, as it is installed.
    std::filesystem::create_symlink(QVX_SCAN_PROGRAM, copy.file("qvxVstScan"));
    const std::string plugins = copy.file("plug-ins");
    std::filesystem::create_directories(plugins);
    std::filesystem::create_symlink(QVX_RECORDER_PLUGIN, plugins + "/Recorder.so");
    std::filesystem::create_symlink(QVX_CRASH_IN_ENTRY_PLUGIN, plugins + "/broken.so");
    qvxTest::writeFile(copy.data() + "/vst_paths.ini", "[Paths]\r\n0 = " + plugins + "\r\n");
    std::vector<uint8_t> rack;
    withEngine(copy, [&](Xi_miscNativeAccess& engine) {
        engine.insertModuleLast(engine.findModuleCore("vsthost"));
        ASSERT_EQ(engine.getModuleCount(), 1);
        uint8_t* data = nullptr;
        int32_t length = 0;
        ASSERT_TRUE(engine.getPreset(&data, &length));
        rack.assign(data, data + length);
        delete[] data;
    });
    ASSERT_FALSE(rack.empty());
    setenv("DISPLAY", shown.c_str(), 1);

    x11host::Session session(copy.library(), x11host::Loop::Idle);
    ASSERT_EQ(session.error(), "");
    session.dispatch(effSetChunk, 1, intptr_t(rack.size()), rack.data());
    const ERect r = session.rect();
    const int width = r.right - r.left, height = r.bottom - r.top;
    ASSERT_TRUE(session.makeWindow(0, 0, width, height, FILL));
    ASSERT_EQ(session.openEditor(), 1);
    ASSERT_GE(session.waitPainted(0, 0, width, height, FILL), 0.0) << "the editor never painted";
    session.pumpFor(500);
    if (const char* shot = std::getenv("QVX_EDITOR_SCREENSHOT"))
        session.grabWindow().write(shot);

    Playing playing(session.effect());
    ASSERT_TRUE(session.pumpUntil([&] { return playing.blocks() > 100; }, 20000));
    std::atomic<bool> seen{false}, closed{false}, asked{false}, askedAgain{false}, stillOpen{false};
    std::vector<float> whileOpen;
    std::thread player([&] {
        ASSERT_TRUE(clickAt(QVX_PLUGINS_X, QVX_PLUGINS_Y));
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        Window manager = 0;
        for (int k = 0; k < 300 && !manager; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            manager = windowTitled(x, "VST plug-ins");
        }
        seen = manager != 0;
        if (manager) {
            // The scan, then a second of the open manager.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            if (const char* shot = std::getenv("QVX_MANAGER_SCREENSHOT")) {
                int mx = 0, my = 0;
                originOf(x, manager, &mx, &my);
                std::fprintf(stderr, "manager at %d,%d\n", mx, my);
                screenshot(x, shot);
            }
            const size_t from = playing.blocks();
            // The disabled row, second in the list: its question comes up
            // in a box of its own, which the player closes (No); it does
            // not come back.
            int mx = 0, my = 0;
            originOf(x, manager, &mx, &my);
            const std::vector<std::string> known = {"VST plug-ins", ""};
            clickAt(mx + QVX_DISABLED_ROW_X, my + QVX_DISABLED_ROW_Y);
            Window box = 0;
            for (int k = 0; k < 100 && !box; ++k) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                box = otherTitled(x, known);
            }
            asked = box != 0;
            if (box && std::getenv("QVX_BOX_SCREENSHOT"))
                screenshot(x, std::getenv("QVX_BOX_SCREENSHOT"));
            if (box) {
                askToClose(x, box);
                for (int k = 0; k < 100 && otherTitled(x, known); ++k)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                askedAgain = otherTitled(x, known) != 0;
                stillOpen = windowTitled(x, "VST plug-ins") != 0;
            }
            whileOpen = playing.peaksSince(from);
            askToClose(x, manager);
            for (int k = 0; k < 200 && windowTitled(x, "VST plug-ins"); ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            closed = !windowTitled(x, "VST plug-ins");
        }
        XCloseDisplay(x);
    });
    // The host's thread runs the editor's events; while the manager is open
    // it is inside the editor's idle call.
    const bool returned = session.pumpUntil([&] { return closed.load() || (!seen && !player.joinable()); }, 60000);
    player.join();
    ASSERT_TRUE(seen) << "no manager opened";
    EXPECT_TRUE(asked) << "the disabled row's question was not shown";
    EXPECT_FALSE(askedAgain) << "the question came back after its answer";
    EXPECT_TRUE(stillOpen) << "the manager closed on the answer No";
    EXPECT_TRUE(closed) << "the manager did not close";
    EXPECT_TRUE(returned) << "the host's thread did not come back";
    ASSERT_GT(whileOpen.size(), 100u) << "the host's audio thread stopped while the manager was open";
    EXPECT_GT(*std::min_element(whileOpen.begin(), whileOpen.end()), 0.1f) << "the rack is silent while the manager is open";
}
