/*
 * Steps a 32-bit linear congruential sequence that wraps on overflow. Scoped objects save and
 * restore the thread's pointer, so they nest and must end in reverse order.
 */
#include "base/core/qvxPreparationDraws.h"

#include <atomic>

namespace {

std::atomic<uint32_t> sharedState{1};
thread_local uint32_t* t_own = nullptr;

uint32_t step(uint32_t s)
{
    return s * 1103515245u + 12345u;
}

}  // namespace

uint32_t qvxDrawForPreparation()
{
    if (t_own)
        return *t_own = step(*t_own);
    uint32_t s = sharedState.load(std::memory_order_relaxed);
    uint32_t next;
    // A failed exchange reloads s, so two threads never take the same step.
    do
        next = step(s);
    while (!sharedState.compare_exchange_weak(s, next, std::memory_order_relaxed));
    return next;
}

void qvxSeedPreparationDraws(uint32_t seed)
{
    sharedState.store(seed, std::memory_order_relaxed);
}

qvxPreparationDraws::qvxPreparationDraws(uint32_t seed) : m_state(seed), m_outer(t_own)
{
    t_own = &m_state;
}

qvxPreparationDraws::~qvxPreparationDraws()
{
    t_own = m_outer;
}
