// What the real-time benches share: how their audio thread is scheduled,
// and the figures they take of its blocks.
//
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
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

inline std::string benchAudioThreadScheduling(int priority = 70)
{
    sched_param p{};
    p.sched_priority = priority;   // 70: below the kernel's interrupt threads, above every normal one
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0)
        return "SCHED_FIFO priority " + std::to_string(priority);
    return "normal scheduling (SCHED_FIFO refused)";
}

// The calling thread's CPU time: what a block cost, without the time the
// machine gave to other threads meanwhile.
inline std::chrono::steady_clock::duration threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Block times in microseconds, and what the benches print of them.
struct Figures {
    std::vector<double> times;
    void add(std::chrono::steady_clock::duration d)
    {
        times.push_back(std::chrono::duration<double, std::micro>(d).count());
    }
    double worst() const { return times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()); }
    double percentile(double p) const
    {
        if (times.empty())
            return 0.0;
        std::vector<double> t(times);
        const size_t k = std::min(t.size() - 1, size_t(p * double(t.size())));
        std::nth_element(t.begin(), t.begin() + long(k), t.end());
        return t[k];
    }
    size_t above(double us) const
    {
        return size_t(std::count_if(times.begin(), times.end(), [us](double t) { return t > us; }));
    }
};
