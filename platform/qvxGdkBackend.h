// The GUI runs on X11 only (the VST editor embeds into an X11 window).
#pragma once

// Sets GDK_BACKEND=x11 unless the user set GDK_BACKEND; call before wx starts.
void qvxUseX11Backend();
