// Holds an engine's lock for a scope. While it is held no message box on this
// thread waits for the user: the audio thread may be waiting for the lock.
#pragma once

#include <mutex>

#include "primitives/qvxAudioPlugin/Xi_miscNativeAccess.h"
#include "primitives/qvxMessage/qvxMessage.h"

class qvxEngineLock {
public:
    explicit qvxEngineLock(Xi_miscNativeAccess* engine) : m_lock(*engine->getLock()) {}
    explicit qvxEngineLock(std::recursive_mutex& lock) : m_lock(lock) {}
    qvxEngineLock(const qvxEngineLock&) = delete;
    qvxEngineLock& operator=(const qvxEngineLock&) = delete;

private:
    std::lock_guard<std::recursive_mutex> m_lock;   // taken first, released last
    qvxMessageNoWaitZone m_noWait;
};
