// Holds an engine's lock for a scope. While it is held no message box on this
// thread waits for the user: the audio thread may be waiting for the lock.
// An edit that holds it for long skips processing around it
// (qvxSkippingEdit, made first), so that the audio thread does not wait.
#pragma once

#include <mutex>

#include "engine/core/Xi_miscNativeAccess.h"
#include "base/message/qvxMessage.h"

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

// Processing skipped for a scope: made before the edit takes the engine lock
// and gone after it left it, so the audio thread never waits for the edit.
class qvxSkippingEdit {
public:
    explicit qvxSkippingEdit(Xi_miscNativeAccess* engine) : m_pEngine(engine) { engine->doSkipProcessing(false, false); }
    ~qvxSkippingEdit() { m_pEngine->dontSkipProcessing(); }
    qvxSkippingEdit(const qvxSkippingEdit&) = delete;
    qvxSkippingEdit& operator=(const qvxSkippingEdit&) = delete;

private:
    Xi_miscNativeAccess* m_pEngine;   // not owned
};
