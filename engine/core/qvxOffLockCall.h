// A module's setter called from a GUI thread the way the host's typed
// setters are called: off the engine lock, so that the module derives what
// is heavy for the new value without holding it and takes the lock only for
// its short swap, and a block never waits for the derivation. The engine
// keeps a module it takes out of its chain meanwhile until the call ends. An
// engine that keeps none has the call made under its lock, through
// qvxEngineLock so that no message box waits meanwhile.
#pragma once

#include <atomic>

#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "engine/core/qvxEngineLock.h"

// While it lives, a module the engine takes out of its chain is kept, so
// that modules reached off the lock stay whole; keeps() is false for an
// engine that keeps none (or no engine).
class qvxOffLockScope {
public:
    explicit qvxOffLockScope(Xi_miscNativeAccess* engine)
        : m_pEngine(engine && engine->beginOffLockCall() ? engine : nullptr)
    {
    }
    ~qvxOffLockScope()
    {
        if (m_pEngine)
            m_pEngine->endOffLockCall();
    }
    qvxOffLockScope(const qvxOffLockScope&) = delete;
    qvxOffLockScope& operator=(const qvxOffLockScope&) = delete;

    bool keeps() const { return m_pEngine != nullptr; }

private:
    Xi_miscNativeAccess* m_pEngine;   // not owned; null when nothing is kept
};

// Calls call(module) unless gone is set (the module left the chain, as its
// panel was told); answers whether it was called.
template <typename F>
bool qvxCallModuleOffLock(Xi_miscNativeAccess* engine, Xi_miscCoreAccess* module, const std::atomic<bool>& gone,
                          F&& call)
{
    if (!module)
        return false;
    qvxOffLockScope scope(engine);
    if (engine && !scope.keeps()) {
        qvxEngineLock lock(engine);
        if (gone.load())
            return false;
        call(module);
        return true;
    }
    if (gone.load())
        return false;
    call(module);
    return true;
}
