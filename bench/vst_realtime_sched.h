// The calling thread as a host's audio thread runs: first-in-first-out
// real-time scheduling, so that on a busy machine a block is not taken off
// the processor for other work and its time on the clock is its own.
// Answers how the thread is scheduled, for the bench to print; where the
// system refuses (no privilege) the thread stays as it was. A lower
// priority serves a thread that must not be taken off the processor by
// normal work either, but must give way to the audio thread.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <string>

inline std::string benchAudioThreadScheduling(int priority = 70)
{
    sched_param p{};
    p.sched_priority = priority;   // 70: below the kernel's interrupt threads, above every normal one
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0)
        return "SCHED_FIFO priority " + std::to_string(priority);
    return "normal scheduling (SCHED_FIFO refused)";
}
