/*
 * Holds the installed maker in one atomic pointer, through which main panels are made.
 */
#include "engine/core/qvxGUISink.h"

#include <atomic>

namespace {
std::atomic<qvxMainPanelMaker> g_maker{nullptr};
}

void qvxSetMainPanelMaker(qvxMainPanelMaker maker)
{
    g_maker.store(maker);
}

qvxGUISink* qvxMakeMainPanel(Xi_miscNativeAccess* engine, qvxWindowHandle parent)
{
    // Loaded once, so the pointer tested is the one called.
    const qvxMainPanelMaker maker = g_maker.load();
    return maker ? maker(engine, parent) : nullptr;
}
