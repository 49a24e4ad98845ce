/*
 * Deals out piece numbers from one shared atomic counter; the caller and its helpers run the same
 * loop on it.
 */
#include "engine/core/qvxSideBySide.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <xmmintrin.h>

#include "base/message/qvxMessage.h"

void qvxRunSideBySide(size_t count, const std::function<void(size_t)>& piece)
{
    std::atomic<size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&] {
        // Each index goes to one thread: with count 3, whoever draws 3 or more stops.
        for (size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                piece(i);
            } catch (...) {
                // An exception leaving a helper's thread function would end the process, so it is
                // kept here and the loop goes on.
                std::lock_guard<std::mutex> hold(failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };

    const unsigned int control = _mm_getcsr();
    const bool mayWait = qvxMessageMayWait();
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    try {
        // Starts at 1 because the caller works too: 8 pieces on 4 processors start 3 helpers.
        for (size_t h = 1; h < std::min(count, processors); ++h)
            helpers.emplace_back([&] {
                _mm_setcsr(control);
                if (!mayWait)
                    qvxMessageEnterNoWait();
                work();
                if (!mayWait)
                    qvxMessageLeaveNoWait();
            });
    } catch (...) {
        // No more threads (or room for one) to be had: those started and
        // this one do it all.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    // Read without the mutex, as every helper has been joined.
    if (failure)
        std::rethrow_exception(failure);
}
