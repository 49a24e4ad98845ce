// Locks and thread ids. Every lock of the engine and its modules is
// recursive: setters re-enter it.
#pragma once

#include <cstdint>
#include <mutex>

using qvxRecursiveLock = std::recursive_mutex;
using qvxLockGuard = std::lock_guard<std::recursive_mutex>;

// The operating system's id of the calling thread (what the log shows and
// the engine compares to recognise its audio thread).
uint32_t qvxCurrentThreadId();
