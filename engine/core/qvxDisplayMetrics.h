// What the engine needs to know of the screen: its height (for the rack's
// default number of module rows) and the width of a vertical scroll bar
// (for the GUI window's width). The engine builds and runs with no display:
// the GUI layer installs the probe when a display exists.
#pragma once

#include <cstdint>

struct qvxDisplayMetrics {
    int32_t screenHeight = 0;       // pixels
    int32_t verticalScrollbar = 0;  // width in pixels
};

// Fills the metrics and answers true when a display could be asked.
using qvxDisplayMetricsProbe = bool (*)(qvxDisplayMetrics* metrics);
void qvxSetDisplayMetricsProbe(qvxDisplayMetricsProbe probe);

// The screen seen through the probe. With no probe, or when it finds no
// display, a screen of 1024 pixels without scroll bars is assumed: the rack
// then opens 12 module rows high.
qvxDisplayMetrics qvxGetDisplayMetrics();
