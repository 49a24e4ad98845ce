#include "dsp/filters/qvxDenormalNoise.h"

void qvxDenormalNoise::reseed(uint32_t seed)
{
    // The C library takes a seed of 0 as 1.
    int32_t word = seed == 0 ? 1 : int32_t(seed);
    m_words[0] = uint32_t(word);
    for (int i = 1; i < 31; ++i) {
        // 16807 * word mod (2^31 - 1) by Schrage's method, as the library does.
        const int32_t hi = word / 127773;
        const int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        m_words[i] = uint32_t(word);
    }
    for (int i = 31; i < kWords; ++i)
        m_words[i] = m_words[i - 31];
    m_at = 0;
    // The first 310 words after the seed's 34 are never answered.
    for (int i = 0; i < 310; ++i)
        next();
}

int32_t qvxDenormalNoise::next()
{
    // word[i] = word[i - 31] + word[i - 3], modulo 2^32; the answer drops its lowest bit.
    const uint32_t word = m_words[(m_at + kWords - 31) % kWords] + m_words[(m_at + kWords - 3) % kWords];
    m_words[m_at] = word;
    m_at = (m_at + 1) % kWords;
    return int32_t(word >> 1);
}
