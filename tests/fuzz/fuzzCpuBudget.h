// How long one input may take, judged by CPU time. libFuzzer's own -timeout
// counts wall time, which a busy machine (or a sanitizer build sharing it
// with other jobs) stretches many times over, so slow inputs were reported
// that take a few hundredths of a second of CPU. Each libFuzzer entry holds a
// qvxFuzzCpuBudget while it runs one input: when QVX_FUZZ_CPU_SECONDS is set
// (the run scripts set it from QVX_FUZZ_TIMEOUT), the process (all its
// threads) may spend that much CPU time on the input; past it the target says
// so and aborts, and libFuzzer keeps the input as a crash-* file. The scripts
// leave libFuzzer's wall-clock -timeout as a generous guard against hangs
// that spend no CPU at all. Without the variable (the replay tests) nothing
// is armed.
#pragma once

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <sys/time.h>
#include <unistd.h>

class qvxFuzzCpuBudget {
public:
    qvxFuzzCpuBudget() : m_armed(seconds() > 0.0)
    {
        if (m_armed)
            arm(seconds());
    }
    ~qvxFuzzCpuBudget()
    {
        if (m_armed)
            arm(0.0);
    }
    qvxFuzzCpuBudget(const qvxFuzzCpuBudget&) = delete;
    qvxFuzzCpuBudget& operator=(const qvxFuzzCpuBudget&) = delete;

    // The budget per input from the environment, read once; 0 when unset.
    static double seconds()
    {
        static const double budget = [] {
            const char* text = std::getenv("QVX_FUZZ_CPU_SECONDS");
            const double s = text ? std::atof(text) : 0.0;
            if (!(s > 0.0))
                return 0.0;
            std::signal(SIGPROF, &overrun);
            return s;
        }();
        return budget;
    }

private:
    // Counts down while any thread of the process runs (user and system
    // time); 0 disarms it.
    static void arm(double s)
    {
        itimerval t{};
        t.it_value.tv_sec = time_t(s);
        t.it_value.tv_usec = suseconds_t((s - std::floor(s)) * 1e6);
        setitimer(ITIMER_PROF, &t, nullptr);
    }
    static void overrun(int)
    {
        static const char text[] = "==qvx fuzz== the input took more CPU time than QVX_FUZZ_CPU_SECONDS\n";
        const ssize_t written = write(2, text, sizeof text - 1);
        (void)written;
        std::abort();
    }

    bool m_armed;
};
