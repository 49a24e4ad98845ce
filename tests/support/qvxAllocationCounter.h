// A counting allocator for tests that check a real-time path allocates
// nothing: every ::operator new of the process passes through it. It replaces
// the global operator new, so include it in exactly one source file of a
// test executable.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};
// The calling thread's share: what an audio thread allocates while other
// threads (a program load) allocate too.
inline thread_local long t_allocations = 0;

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// The replacement pair is malloc/free underneath, which GCC cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
