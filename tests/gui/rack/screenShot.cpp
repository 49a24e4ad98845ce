// Reads what the X server shows through a connection of its own: the
// toolkit's screen device context is not used, so reading never disturbs
// how the program's windows are drawn.
#include "tests/gui/rack/screenShot.h"

#include <wx/window.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace qvxRackTest {

qvxBitmap screenShot(wxWindow* window, int width, int height)
{
    qvxBitmap shot(width, height);
    shot.fillColour(wxColour(0, 0, 0), true);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return shot;
    const wxPoint at = window->GetScreenPosition();
    XImage* image = XGetImage(display, DefaultRootWindow(display), at.x, at.y, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (image) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                uint8_t* q = shot.pixel(x, y);
                q[0] = uint8_t(p & 0xff);
                q[1] = uint8_t((p >> 8) & 0xff);
                q[2] = uint8_t((p >> 16) & 0xff);
                q[3] = 255;
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return shot;
}

}  // namespace qvxRackTest
