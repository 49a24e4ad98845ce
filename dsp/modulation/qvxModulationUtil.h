#pragma once
// What the modulation blocks (vibrato, reverb channel, phaser, tremolo) share:
// the oscillator phase wraps and the range of sample rates they accept.
//
// An oscillator moves its phase by far less than a period per sample, so one
// add or subtract brings it back. A corrupt record can still carry a rate of
// 1e30 Hz (it passes the sanitising rule), and then "add or subtract as often
// as needed" would run for ever and "once" would leave an index outside the
// table; these wraps fall back to a reduction by the period, so their cost and
// their result stay bounded whatever the rate.

#include <cmath>

// Sample rates a block prepares for. Above the top no engine runs (a 768 kHz
// host at four times is 3.072 MHz); there, lengths in samples would no longer
// fit a 32-bit count. Rates below 1 Hz, zero, negative, infinite or NaN would
// divide by zero or give empty buffers.
inline constexpr double qvxMinBlockSampleRate = 1.0;
inline constexpr double qvxMaxBlockSampleRate = 3072000.0;

template <typename T>
bool qvxIsUsableSampleRate(T sampleRate)
{
    return sampleRate >= T(qvxMinBlockSampleRate) && sampleRate <= T(qvxMaxBlockSampleRate);
}

// p brought into [0, period): one add or subtract, then a reduction for what
// that leaves outside (huge values); infinity and NaN give 0.
template <typename T>
T qvxWrapPhase(T p, T period)
{
    if (p < T(0))
        p += period;
    else if (p >= period)
        p -= period;
    if (p >= T(0) && p < period)
        return p;
    p -= period * std::floor(p / period);
    // rounding can land on the period itself; inf - inf and NaN land here too
    return p >= T(0) && p < period ? p : T(0);
}

// A table index from floor(p) of a phase: brought into 0 .. n - 1 before it
// becomes an int, so no value of p can index outside the table.
template <typename T>
int qvxWrapIndex(T i, int n)
{
    if (i < T(0))
        i += T(n);
    else if (i >= T(n))
        i -= T(n);
    if (!(i >= T(0) && i < T(n))) {
        i -= T(n) * std::floor(i / T(n));
        if (!(i >= T(0) && i < T(n)))
            return 0;
    }
    return int(i);
}

// A per-sample phase step of at most one period either way: a faster
// oscillator only aliases, and the bound keeps the phase sums finite.
template <typename T>
T qvxBoundedIncrement(T step, T period)
{
    if (step > period)
        return period;
    if (step < -period)
        return -period;
    return std::isnan(step) ? T(0) : step; // NaN stands still
}
