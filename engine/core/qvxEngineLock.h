// Holds an engine's lock for a scope. While it is held no message box on this
// thread waits for the user: the audio thread may be waiting for the lock.
// An edit that holds it for long skips processing around it
// (qvxSkippingEdit, made first; qvxModuleLock through a module), so that the
// audio thread does not wait. This is the one way code outside the engine
// takes the lock.
#pragma once

#include <mutex>
#include <optional>

#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "base/message/qvxMessage.h"

class qvxEngineLock {
public:
    // No engine, or one without a lock (a stand-in), holds nothing.
    explicit qvxEngineLock(Xi_miscNativeAccess* engine) : m_lock(unlocked(engine ? engine->getLock() : nullptr))
    {
        take(false);
    }
    // The lock of the engine that owns the module; no module holds nothing.
    explicit qvxEngineLock(Xi_miscCoreAccess* module) : m_lock(unlocked(module ? module->getLock() : nullptr))
    {
        take(false);
    }
    explicit qvxEngineLock(std::recursive_mutex& lock) : m_lock(lock, std::defer_lock) { take(false); }
    // Takes the lock only when no other thread holds it now (owns() tells):
    // for a thread that must not wait, the audio thread above all.
    qvxEngineLock(Xi_miscNativeAccess* engine, std::try_to_lock_t)
        : m_lock(unlocked(engine ? engine->getLock() : nullptr))
    {
        take(true);
    }
    qvxEngineLock(std::recursive_mutex& lock, std::try_to_lock_t) : m_lock(lock, std::defer_lock) { take(true); }
    qvxEngineLock(const qvxEngineLock&) = delete;
    qvxEngineLock& operator=(const qvxEngineLock&) = delete;

    bool owns() const { return m_lock.owns_lock(); }

    // How many engine locks this thread holds through this class. A thread that holds none is never the one an audio
    // thread waits for, whatever that thread's waiting flag still says.
    static int heldOnThisThread() { return t_held; }
    // A lock taken and let go, counted.
    static void noteTaken() { ++t_held; }
    static void noteReleased() { --t_held; }

private:
    // Counts itself and keeps message boxes from waiting, exactly while the
    // lock is owned.
    class Holding {
    public:
        Holding() { noteTaken(); }
        ~Holding() { noteReleased(); }
        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;

    private:
        qvxMessageNoWaitZone m_noWait;
    };

    using Lock = std::unique_lock<std::recursive_mutex>;
    static Lock unlocked(std::recursive_mutex* lock) { return lock ? Lock(*lock, std::defer_lock) : Lock(); }
    void take(bool onlyIfFree)
    {
        if (!m_lock.mutex())
            return;
        if (onlyIfFree && !m_lock.try_lock())
            return;
        if (!onlyIfFree)
            m_lock.lock();
        m_holding.emplace();
    }

    static inline thread_local int t_held = 0;
    Lock m_lock;                        // taken first, released last
    std::optional<Holding> m_holding;   // exactly while the lock is owned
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

// A module's engine skipping its processing for a scope; finish() resumes it
// early (a measurement page, after its curves are drawn). No module skips
// nothing.
class qvxModuleSkip {
public:
    explicit qvxModuleSkip(Xi_miscCoreAccess* module) : m_pModule(module)
    {
        if (m_pModule)
            m_pModule->doSkipProcessing();
    }
    ~qvxModuleSkip() { finish(); }
    qvxModuleSkip(const qvxModuleSkip&) = delete;
    qvxModuleSkip& operator=(const qvxModuleSkip&) = delete;
    void finish()
    {
        if (m_pModule)
            m_pModule->dontSkipProcessing();
        m_pModule = nullptr;
    }

private:
    Xi_miscCoreAccess* m_pModule;   // not owned; null once resumed
};

// The engine lock taken through a module, for an edit from outside the
// engine (a tweak page's store, a measurement run, a stage prepared again).
// With skipFirst the processing is skipped before the lock is taken and
// resumed after it was left, also when the edit throws: a block that starts
// in between sees the skip and stays silent instead of waiting. A short
// store takes the lock alone, since a first skip waits for the sound to fade.
class qvxModuleLock {
public:
    enum Skipping { lockOnly, skipFirst };
    explicit qvxModuleLock(Xi_miscCoreAccess* module, Skipping skipping = lockOnly)
        : m_skip(skipping == skipFirst ? module : nullptr), m_lock(module)
    {
    }
    qvxModuleLock(const qvxModuleLock&) = delete;
    qvxModuleLock& operator=(const qvxModuleLock&) = delete;

    bool owns() const { return m_lock.owns(); }

private:
    qvxModuleSkip m_skip;   // made first, gone last
    qvxEngineLock m_lock;
};
