// The log lock: one recursive lock for the log's shared state and every
// write to the session file. It is never destroyed, so that logging from
// static destructors stays safe.
#pragma once

#include "base/core/qvxLifelong.h"
#include "platform/qvxThread.h"

inline qvxRecursiveLock& qvxLogLock()
{
    static qvxLifelong<qvxRecursiveLock> lock;
    return lock.get();
}
