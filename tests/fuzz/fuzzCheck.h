// The rules a fuzz entry checks after each input, and how a broken one is
// reported. Under libFuzzer it aborts, so the input lands as a crash-* file.
// A replay test calls qvxFuzzReplaying() first: a broken rule then throws
// qvxFuzzBroken, which the replay's feed turns into a test failure naming
// the rule and the input, and the replay goes on with the next input.
//
// Each entry also says what became of the input (accepted by the reader, or
// refused), so a replay can assert that its valid inputs are taken and its
// damaged ones exercise the refusals, not merely that nothing crashed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

struct qvxFuzzBroken {
    const char* file;
    int line;
    const char* condition;
};

struct qvxFuzzTally {
    size_t accepted = 0;
    size_t refused = 0;
};

inline bool& qvxFuzzThrowsWhenBroken()
{
    static bool throws = false;
    return throws;
}

inline void qvxFuzzReplaying()
{
    qvxFuzzThrowsWhenBroken() = true;
}

inline qvxFuzzTally& qvxFuzzOutcomes()
{
    static qvxFuzzTally tally;
    return tally;
}

// What the reader made of the input (an entry that reads it more than once,
// e.g. in both engines, notes each).
inline void qvxFuzzNote(bool accepted)
{
    ++(accepted ? qvxFuzzOutcomes().accepted : qvxFuzzOutcomes().refused);
}

[[noreturn]] inline void qvxFuzzBreak(const char* file, int line, const char* condition)
{
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, condition);
    if (qvxFuzzThrowsWhenBroken())
        throw qvxFuzzBroken{file, line, condition};
    std::abort();
}

#define FUZZ_CHECK(condition)                                     \
    do {                                                          \
        if (!(condition))                                         \
            qvxFuzzBreak(__FILE__, __LINE__, #condition);         \
    } while (0)
