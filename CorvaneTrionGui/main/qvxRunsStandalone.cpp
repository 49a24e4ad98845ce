#include "CorvaneTrionGui/main/qvxRunsStandalone.h"

#include <atomic>

namespace {

std::atomic<bool> g_runsStandalone{false};  // a plug-in until told otherwise

}  // namespace

void qvxSetRunsStandalone(bool standalone)
{
    g_runsStandalone = standalone;
}

bool qvxRunsStandalone()
{
    return g_runsStandalone;
}
