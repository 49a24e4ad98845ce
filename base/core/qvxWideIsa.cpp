#include "base/core/qvxWideIsa.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

bool environmentAllowsWide()
{
    const char* isa = std::getenv("QVX_ISA");
    return !(isa && std::strcmp(isa, "baseline") == 0);
}

// Decided once at load, before any audio thread runs; read by every block.
std::atomic<bool> g_wide{qvxProcessorHasWideIsa() && environmentAllowsWide()};

} // namespace

bool qvxProcessorHasWideIsa()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool qvxWideIsa()
{
    return g_wide.load(std::memory_order_relaxed);
}

bool qvxSetWideIsa(bool wide)
{
    return g_wide.exchange(wide && qvxProcessorHasWideIsa(), std::memory_order_relaxed);
}
