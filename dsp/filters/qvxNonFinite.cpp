/*
 * Kernels add to a running total and leave a name; a later report logs the growth since the
 * previous one.
 */
#include "dsp/filters/qvxNonFinite.h"

#include <atomic>

#include "base/message/qvxLog.h"

namespace {

std::atomic<int64_t> resets{0};
std::atomic<int64_t> reported{0};
std::atomic<const char*> firstWhat{nullptr};

}

void qvxCountNonFiniteReset(const char* what)
{
    const char* none = nullptr;
    firstWhat.compare_exchange_strong(none, what, std::memory_order_relaxed);
    resets.fetch_add(1, std::memory_order_relaxed);
}

int64_t qvxNonFiniteResets()
{
    return resets.load(std::memory_order_relaxed);
}

int64_t qvxNonFiniteResetsReported()
{
    return reported.load(std::memory_order_relaxed);
}

int64_t qvxReportNonFiniteResets()
{
    const int64_t now = resets.load(std::memory_order_relaxed);
    // With 5 counted and 3 already reported, this stores 5 and yields 2.
    const int64_t fresh = now - reported.exchange(now, std::memory_order_relaxed);
    if (fresh > 0) {
        // Emptying the slot lets the next reset name itself; one counted since the load above may
        // be reported later as "?".
        const char* what = firstWhat.exchange(nullptr, std::memory_order_relaxed);
        QVX_LOG(QVX_LOG_WARNING, "%lld state(s) held NaN or infinity and returned to rest (first: %s)",
                static_cast<long long>(fresh), what ? what : "?");
    }
    return fresh;
}
