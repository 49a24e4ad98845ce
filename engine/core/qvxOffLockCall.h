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

// Calls call(module) unless gone is set (the module left the chain, as its
// panel was told); answers whether it was called.
template <typename F>
bool qvxCallModuleOffLock(Xi_miscNativeAccess* engine, Xi_miscCoreAccess* module, const std::atomic<bool>& gone,
                          F&& call)
{
    if (!module)
        return false;
    if (engine && !engine->beginOffLockCall()) {
        qvxEngineLock lock(engine);
        if (gone.load())
            return false;
        call(module);
        return true;
    }
    struct End {
        Xi_miscNativeAccess* engine;
        ~End()
        {
            if (engine)
                engine->endOffLockCall();
        }
    } end{engine};
    if (gone.load())
        return false;
    call(module);
    return true;
}
