// The log lock: one recursive lock for the log's shared state and every
// write to the session file. It lives as long as the process (never
// destroyed), so that logging from static destructors stays safe.
#pragma once

#include "platform/qvxThread.h"

inline qvxRecursiveLock& qvxLogLock()
{
    static qvxRecursiveLock* lock = new qvxRecursiveLock;
    return *lock;
}
