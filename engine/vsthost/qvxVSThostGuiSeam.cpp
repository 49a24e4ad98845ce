/*
 * Keeps one process-wide maker pointer in an atomic, so any thread may read it.
 */
#include "engine/vsthost/qvxVSThostGuiSeam.h"

#include <atomic>

namespace {
std::atomic<qvxVSThostGuiMaker*> g_maker{nullptr};
}

void qvxSetVSThostGuiMaker(qvxVSThostGuiMaker* maker)
{
    g_maker.store(maker);
}

qvxVSThostGuiMaker* qvxVSThostGui()
{
    return g_maker.load();
}
