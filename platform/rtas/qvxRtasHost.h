// What the host gives a plug-in module besides its calls: the extension
// calls a plug-in imports by ordinal (7: the native window behind a view
// port; 521: the host's tick count), here hooks a driver hands to the entry,
// and the client rectangle of a native window.
#pragma once

#include <cstdint>

#include "platform/rtas/qvxRtasTypes.h"

struct qvxRtasHostHooks {
    void* user;                                               // the driver's, passed back
    qvxNativeWindow (*portToWindow)(void* user, GrafPtr port);   // ordinal 7
    uint32_t (*tickCount)(void* user);                        // ordinal 521
};

// Inside the plug-in module: the host's calls by ordinal. Without hooks (no
// entry call yet) both answer 0.
qvxNativeWindow qvxRtasHostPortToWindow(GrafPtr port);
uint32_t qvxRtasHostTickCount();
// Set by the entry.
void qvxRtasSetHostHooks(const qvxRtasHostHooks* host);

// The client rectangle of an X11 window (top and left 0); false, with the
// rectangle untouched, when there is no display or no such window.
bool qvxRtasClientRect(qvxNativeWindow window, Rect* client);
