#pragma once
// The generator behind an engine's anti-denormal noise, one per owner. The
// noise was drawn from the C library's rand(), whose one sequence every
// caller in the process shares: an effect's noise, and so its output over
// silence, then depended on how many values other effects in the host (or a
// panel's tint) had drawn before it. This is the same sequence as glibc's
// rand() after srand(seed) (its additive feedback generator of 31 words,
// seeded through the 16807 multiplier and run 310 steps ahead), so an owner
// alone in a process draws exactly what rand() gave it, whoever else draws.

#include <cstdint>

class qvxDenormalNoise {
public:
    explicit qvxDenormalNoise(uint32_t seed = 1) { reseed(seed); }

    void reseed(uint32_t seed);
    // The next value, 0 .. 2^31 - 1, as rand() would answer it.
    int32_t next();
    // count samples of ((r & 0x3ff) - 512) * scale, one fresh value each.
    template <typename T>
    void fill(T* samples, int32_t count, T scale)
    {
        for (int32_t i = 0; i < count; ++i)
            samples[i] = T((next() & 0x3ff) - 512) * scale;
    }

private:
    static constexpr int kWords = 34;   // the last 34 words: the step reads 31 and 3 back
    uint32_t m_words[kWords];           // ring of the sequence's words
    int m_at = 0;                       // where the next word goes
};
