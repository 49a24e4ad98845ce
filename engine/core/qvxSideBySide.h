// Runs count independent pieces of work side by side: the calling thread and
// up to one helper thread per further processor take the next piece until
// none is left, and the call returns when all are done.
//
// For the work of building a rack: each piece must touch only what is its
// own or what is guarded. The helpers start as the caller stands on the
// things that change what arithmetic gives or what a thread may do, so that
// a piece computes the same wherever it runs: the floating-point control word
// (denormals flushed or not, rounding) and whether a message box may wait.
// A helper that cannot be started leaves its pieces to the others. The first
// exception a piece throws is thrown again here, once all have ended.
#pragma once

#include <cstddef>
#include <functional>

void qvxRunSideBySide(size_t count, const std::function<void(size_t)>& piece);
