/*
 * Answers screen queries through an installable function pointer, with fixed metrics as the
 * fallback.
 */
#include "engine/core/qvxDisplayMetrics.h"

#include <atomic>

namespace {
std::atomic<qvxDisplayMetricsProbe> g_probe{nullptr};
constexpr int32_t QVX_ASSUMED_SCREEN_HEIGHT = 1024;
}

void qvxSetDisplayMetricsProbe(qvxDisplayMetricsProbe probe)
{
    g_probe.store(probe);
}

qvxDisplayMetrics qvxGetDisplayMetrics()
{
    qvxDisplayMetrics metrics;
    // Loaded once, so that the null test and the call use the same pointer.
    const qvxDisplayMetricsProbe probe = g_probe.load();
    if (probe && probe(&metrics))
        return metrics;
    return qvxDisplayMetrics{QVX_ASSUMED_SCREEN_HEIGHT, 0};
}
