// GTK 3, GDK on X11 and GLib as a plug-in library reaches them inside a host:
// through the copies already in the process (wx's GUI library brings them
// along), never loading one. Each call does nothing, or answers its default,
// where they are absent. The handles are GTK's objects, opaque here.
#pragma once

#include <X11/Xlib.h>

namespace qvxGtkX11 {

// GDK may open X11 displays only; call before GTK starts.
void allowX11Only();
// GDK's default display when it is an X11 one, else null.
void* defaultDisplay();
Display* xDisplay(void* gdkDisplay);
// X errors on the display from here to the matching pop are kept from GDK
// (which ends the process on one); pop waits for the server and answers
// the first error's code, 0 for none.
void errorTrapPush(void* gdkDisplay);
int errorTrapPop(void* gdkDisplay);
// The GdkWindow of a realised GtkWidget, or null.
void* widgetWindow(void* gtkWidget);
// Moves a GdkWindow under the root window of its screen, at (0, 0).
void reparentToRoot(void* gdkWindow);
void displaySync(void* gdkDisplay);
// GLib's g_main_depth: how many dispatches of any context are running.
int mainDepth();
// One non-blocking iteration of the default context; whether it dispatched.
bool iterateDefaultContext();

}  // namespace qvxGtkX11
