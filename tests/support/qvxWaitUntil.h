// Polls until done() holds, for at most twenty seconds: long enough for a
// loaded machine, short enough that a test that never gets there fails
// rather than hangs.
#pragma once

#include <chrono>
#include <thread>

namespace qvxTest {

template <typename F>
bool waitUntil(F done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace qvxTest
