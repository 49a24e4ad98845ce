/*
 * Keeps one shared manager with a reference count, both guarded by one lock, so that creation,
 * counting and deletion cannot interleave between threads.
 */
#include "primitives/qvxAudioPlugin/qvxPresetManager.h"

#include <mutex>

#include "primitives/qvxMessage/qvxLog.h"

namespace {

std::recursive_mutex& managerLock()
{
    // Built on first use, so the lock is ready even for a caller that runs during static
    // initialisation.
    static std::recursive_mutex lock;
    return lock;
}

qvxPresetManager* g_manager = nullptr;
int32_t g_references = 0;

}

qvxPresetManager* createPresetManager(int32_t)
{
    QVX_SCOPE("createPresetManager");
    std::lock_guard<std::recursive_mutex> lock(managerLock());
    if (!g_manager) {
        QVX_LOG(QVX_LOG_VERBOSE, "Creating new manager");
        g_manager = new qvxPresetManager();
    } else {
        QVX_LOG(QVX_LOG_VERBOSE, "Returning existing manager");
    }
    ++g_references;
    return g_manager;
}

void releasePresetManager(qvxPresetManager* manager)
{
    QVX_SCOPE("releasePresetManager");
    std::lock_guard<std::recursive_mutex> lock(managerLock());
    // A pointer that is not the current manager is ignored, so it cannot take a reference from the
    // present holders.
    if (!manager || manager != g_manager || g_references <= 0)
        return;
    if (--g_references == 0) {
        QVX_LOG(QVX_LOG_VERBOSE, "Deleting preset manager");
        delete g_manager;
        g_manager = nullptr;
    }
}

int32_t qvxPresetManagerReferences()
{
    std::lock_guard<std::recursive_mutex> lock(managerLock());
    return g_references;
}
