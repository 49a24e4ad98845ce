/*
 * Asks the kernel for the id once per thread, then reuses it.
 */
#include "platform/qvxThread.h"

#include <sys/syscall.h>
#include <unistd.h>

uint32_t qvxCurrentThreadId()
{
    thread_local const uint32_t id = uint32_t(syscall(SYS_gettid));
    return id;
}
