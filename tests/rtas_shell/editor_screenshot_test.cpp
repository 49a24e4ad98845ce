// CorvaneVst's editor inside the shell's view, under Xvfb: the host's X11
// window is 28 pixels taller than the view, so the shell places the editor
// 28 pixels down (its lower edge on the window's); the test, as the host,
// runs the default GLib loop. What the server shows there must be the host's
// fill above and, below it, the rack exactly as the plug-in shows it in
// x11host's window. The picture is kept beside the test in the build tree.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/qvxGtkX11.h"
#include "tests/CorvaneVst/x11HostSession.h"
#include "tests/rtas_shell/rtasShellHarness.h"

using namespace rtasTest;

namespace {

constexpr GrafPtr PORT = 7;
constexpr int kTaller = 28;
constexpr unsigned long kFill = 0xff00ff;

// The shell with CorvaneVst as its ".bin", a data folder with the build's
// skins and a rack of four units, named by a registry file beside the .bin.
struct VstShell {
    ShellFolder folder{QVX_VST_LIBRARY, shippedBax()};
    VstShell()
    {
        unsetenv("QVX_REGISTRY");
        setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
        const std::string data = folder.file("data");
        std::filesystem::create_directory(data);
        for (const char* sub : {"skins", "impulses", "reverbs", "speakers"})
            std::filesystem::create_directory_symlink(std::string(QVX_TEST_INSTALL_DIR) + "/" + sub, data + "/" + sub);
        qvxTest::writeFile(data + "/options.ini", "[options]\nunit_height = 4\n");
        qvxTest::writeFile(folder.file("registry.ini"),
                           "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" + data + "\n");
    }
};

x11host::Image grab(Display* display, int x, int y, int w, int h)
{
    x11host::Image out;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.width = w;
    out.height = h;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const unsigned long pixel = XGetPixel(image, col, row);
            out.rgb.push_back(uint8_t(x11host::channel(pixel, image->red_mask)));
            out.rgb.push_back(uint8_t(x11host::channel(pixel, image->green_mask)));
            out.rgb.push_back(uint8_t(x11host::channel(pixel, image->blue_mask)));
        }
    XDestroyImage(image);
    return out;
}

x11host::Image readPpm(const std::string& path)
{
    x11host::Image out;
    const std::string bytes = qvxTest::readFile(path);
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255)
        return out;
    const size_t at = size_t(used) + 1, n = size_t(3 * w * h);
    if (bytes.size() < at + n)
        return out;
    out.width = w;
    out.height = h;
    out.rgb.assign(bytes.begin() + long(at), bytes.begin() + long(at + n));
    return out;
}

// Mean absolute difference of b's rows from dy on against a, largest channel.
double meanDifference(const x11host::Image& a, const x11host::Image& b, int dy)
{
    if (a.width != b.width || b.height < a.height + dy || a.rgb.empty())
        return 1e9;
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y + dy)[c]));
    const double n = double(a.width) * a.height;
    return std::max({sum[0], sum[1], sum[2]}) / n;
}

}  // namespace

TEST(RtasShellEditorScreenshot, RackBottomAlignedInATallerWindow)
{
    VstShell s;
    // The plug-in as x11host shows it (its own test holds that picture to
    // the rack the engine builds): the reference.
    const std::string reference = s.folder.file("reference.ppm");
    const std::string hostRun = qvxTest::run("'" QVX_X11HOST "' --plugin '" + s.folder.shell() + ".bin' --shot '" +
                                             reference + "' 2>&1");
    const x11host::Image rack = readPpm(reference);
    ASSERT_GT(rack.width, 750) << hostRun;
    ASSERT_EQ(rack.height, 256) << hostRun;

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    const int x = 40, y = 60, w = rack.width, h = rack.height + kTaller;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = kFill;
    attributes.override_redirect = True;
    const Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(w), unsigned(h), 0,
                                        CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect,
                                        &attributes);
    XMapWindow(display, window);
    XSync(display, False);

    qvxRtasHostDriver driver;
    ASSERT_TRUE(driver.open(s.folder.shell())) << driver.error();
    CEffectProcessRTAS* process = driver.createProcess(2, 48000);
    ASSERT_NE(process, nullptr);
    driver.setPortWindow(PORT, window);
    Rect view{};
    process->GetViewRect(&view);
    EXPECT_EQ(view.bottom - view.top, rack.height);
    EXPECT_EQ(view.right - view.left, rack.width);
    CPlugInView* plugInView = process->CreateCPlugInView();
    ASSERT_NE(plugInView, nullptr);
    process->SetViewPort(PORT);

    // The host's loop: the default GLib context, until the window shows the
    // rack and holds still.
    x11host::Image shown, last;
    int still = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (still < 10 && std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 64 && qvxGtkX11::iterateDefaultContext(); ++i) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        shown = grab(display, x, y, w, h);
        still = shown == last && x11host::Session::countOther(shown, kFill) > size_t(w) * size_t(rack.height) / 2
                    ? still + 1
                    : 0;
        last = shown;
    }
    ASSERT_EQ(still, 10) << "the rack never settled in the window";
    EXPECT_TRUE(shown.writePpm("rtas-editor.ppm"));

    x11host::Image fill;
    fill.width = w;
    fill.height = kTaller;
    for (int i = 0; i < w * kTaller; ++i)
        fill.rgb.insert(fill.rgb.end(), {0xff, 0x00, 0xff});
    EXPECT_EQ(meanDifference(fill, shown, 0), 0.0);
    EXPECT_LT(meanDifference(rack, shown, kTaller), 0.5);

    process->SetViewPort(0);
    for (int i = 0; i < 64 && qvxGtkX11::iterateDefaultContext(); ++i) {
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 99;
    XQueryTree(display, window, &root, &parent, &children, &n);
    if (children)
        XFree(children);
    EXPECT_EQ(n, 0u);   // the editor and its offset window are gone
    delete plugInView;
    driver.destroyProcess(process);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}
