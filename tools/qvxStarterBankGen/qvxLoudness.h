// Integrated loudness in LUFS (ITU-R BS.1770-4, as EBU R 128 uses it): each
// channel through the K-weighting (a high shelf of about +4 dB above 1.5 kHz,
// the head's effect, then the revised low-frequency B-weighting high pass),
// the mean square of 400 ms blocks that overlap by 75 %, the blocks below
// -70 LUFS left out, then those more than 10 LU below the loudness of the rest,
// and the loudness of what remains. The starter bank's generator levels its
// programs with it and their test measures them with the same code.
#pragma once

#include <span>
#include <vector>

namespace qvxLoudness {

// b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2.
struct Biquad {
    double b0, b1, b2, a1, a2;
};

// The two stages designed for `rate` from their analogue prototypes by the
// bilinear transform (at 48 kHz they are the standard's tabled coefficients).
Biquad shelf(double rate);
Biquad highPass(double rate);

// The loudness of the channels (all of one length, weighted 1 each, as left
// and right are) in LUFS; minus infinity when no block is loud enough to
// count or the signal is shorter than one block.
double integrated(const std::vector<std::span<const float>>& channels, double rate);

}  // namespace qvxLoudness
