/*
 * Keeps one process-wide maker in an atomic pointer and falls back to the headless selector when
 * that pointer is null or the maker returns null.
 */
#include "storage/fileselector/qvxFileSelectorInterface.h"

#include <atomic>

#include "storage/fileselector/qvxHeadlessFileSelector.h"

namespace {
std::atomic<qvxFileSelectorMaker> g_maker{nullptr};
}

void qvxSetFileSelectorMaker(qvxFileSelectorMaker maker)
{
    g_maker.store(maker);
}

std::unique_ptr<qvxFileSelectorInterface> qvxMakeFileSelector(qvxGUISink* mainPanel, const std::string& title)
{
    // Loaded once, so the pointer tested is the one called even if another thread replaces it.
    const qvxFileSelectorMaker maker = g_maker.load();
    if (maker)
        if (qvxFileSelectorInterface* made = maker(mainPanel, title))
            return std::unique_ptr<qvxFileSelectorInterface>(made);
    return std::make_unique<qvxHeadlessFileSelector>(title);
}
